/*
 * Lists the lines a search has found, reading from the source only the rows on screen. Painting
 * starts at the top row that moving keeps in step with the current one, so the page size given to
 * a move should match the rows that fit the painted height.
 */
#include "viewers/match_list.h"

#include <QFontMetrics>
#include <algorithm>

#include "viewers/text_decode.h"

namespace {

// Enough of a line to fill a wide screen; the full view shows the rest.
constexpr size_t kRowBytes = 1024;

}  // namespace

std::vector<MatchList::Row> MatchList::rows(const TextSearch& search, TextView& view, size_t from,
                                            size_t n) {
    std::vector<Row> out;
    const size_t count = search.progress().lines;
    // The count is taken once above, so lines found meanwhile wait for the next call; a from past
    // the end gives no rows.
    for (size_t i = from; i < count && i < from + n; ++i) {
        Row r;
        r.lineStart = search.lineStart(i);
        // Zero stands for a number not known yet, as real ones start at 1; paint shows it as an
        // ellipsis.
        r.lineNumber = view.lineNumberAt(r.lineStart).value_or(0);
        const TextSource& source = *view.source();
        std::string bytes = source.read(std::max(r.lineStart, source.textStart()), kRowBytes);
        const size_t end = firstLineEnd(bytes, source.encoding());
        // With no line end among the bytes read, all of them are kept.
        if (end != std::string::npos) bytes.resize(end);
        r.text = showBytes(bytes, source.encoding()).text;
        out.push_back(std::move(r));
    }
    return out;
}

void MatchList::move(int64_t delta, size_t count, int pageRows) {
    if (count == 0) {
        top_ = current_ = 0;
        return;
    }
    const int64_t last = static_cast<int64_t>(count) - 1;
    current_ =
        static_cast<size_t>(std::clamp<int64_t>(static_cast<int64_t>(current_) + delta, 0, last));
    const size_t page = static_cast<size_t>(std::max(1, pageRows));
    if (current_ < top_) top_ = current_;
    // Scrolls just enough to make the current row the last: with 10 rows a page, top 0 and current
    // 10, top becomes 1.
    if (current_ >= top_ + page) top_ = current_ + 1 - page;
}

void MatchList::paint(QPainter& p, const TextSearch& search, TextView& view,
                      const TextViewLook& look, int width, int height, int rowHeight) {
    p.fillRect(0, 0, width, height, look.background);
    const int page = std::max(1, height / std::max(1, rowHeight));
    const std::vector<Row> shown = rows(search, view, top_, static_cast<size_t>(page));
    const QFontMetrics fm(p.font());
    // The numbers column fits the largest number on screen.
    uint64_t widest = 1;
    for (const Row& r : shown) widest = std::max(widest, r.lineNumber);
    const int numbers =
        fm.horizontalAdvance(QString::number(widest)) + fm.horizontalAdvance(QLatin1Char(' ')) * 2;
    for (size_t k = 0; k < shown.size(); ++k) {
        const Row& r = shown[k];
        const QRect row(0, static_cast<int>(k) * rowHeight, width, rowHeight);
        const bool current = top_ + k == current_;
        if (current) p.fillRect(row, look.selection);
        p.setPen(current ? look.selectionText : look.text);
        // The right edge lands one space short of the column: width 800, numbers 60 and a space of
        // 5 give 55.
        p.drawText(
            row.adjusted(0, 0, -(width - numbers) - fm.horizontalAdvance(QLatin1Char(' ')), 0),
            Qt::AlignRight | Qt::AlignVCenter,
            r.lineNumber ? QString::number(r.lineNumber) : QStringLiteral("…"));
        p.drawText(row.adjusted(numbers, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                   fm.elidedText(r.text, Qt::ElideRight, width - numbers));
    }
}
