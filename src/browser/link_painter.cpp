#include "browser/link_painter.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>
#include <string_view>

#include "base/canvas.h"
#include "base/list_geometry.h"
#include "links/fav_record.h"
#include "settings/file_colors.h"
#include "text/text.h"
#include "text/text_out.h"

namespace {

using canvas::fillBox;
using canvas::hLine;
using canvas::roundDiv;
using canvas::textOut;
using canvas::vLine;

// The same, cut at the right end of its column (and at the row's bottom), so a field too long
// for its column never shows in the next one.
void columnText(QPainter& p, int x, int right, int y, int rowHeight, std::string_view s,
                Rgb color) {
    if (s.empty() || right <= x) return;
    p.setClipRect(QRect(x, y, right - x, rowHeight));
    textOut(p, x, y, s, color);
    p.setClipping(false);
}

struct TreeParts {
    std::string_view parent;  // up to and including the last "/"
    std::string_view name;
    std::string_view ext;  // from the last "." of the name, dot included
};

TreeParts splitTreePath(std::string_view path) {
    std::string_view p = path;
    if (!p.empty() && p.back() == '/') p.remove_suffix(1);
    const size_t slash = p.rfind('/');
    TreeParts t;
    t.parent = slash == std::string_view::npos ? std::string_view{} : p.substr(0, slash + 1);
    t.name = slash == std::string_view::npos ? p : p.substr(slash + 1);
    if (t.name.empty()) t.name = p;
    // The root folder strips down to nothing; show it as written rather than as a blank row.
    if (t.name.empty()) t.name = path;
    const std::string_view last = slash == std::string_view::npos ? p : p.substr(slash + 1);
    const size_t dot = last.rfind('.');
    if (dot != std::string_view::npos) t.ext = last.substr(dot);
    return t;
}

}  // namespace

LinkPaintOutput paintLinkList(QImage& image, const LinkPaintInput& in) {
    LinkPaintOutput out{in.previousRowHeight, in.previousVisibleRows, in.topRow};
    static const Settings defaults;
    const Settings& s = in.settings ? *in.settings : defaults;

    QPainter p(&image);
    p.fillRect(image.rect(), QColor::fromRgb(s.colorMain));

    const int count = in.results ? static_cast<int>(in.results->size()) : 0;
    if (count == 0) return out;

    const int U = in.widthUnit;
    const int H = in.heightUnit;
    const int W = in.width;
    const int HI = in.height;
    const int T = in.titleBarHeight;

    const int xNumber = U / 4;
    const int xPath = static_cast<int>(roundDiv(18LL * U, 10));
    const int xTag = 21 * U + 8;
    const int xCount = static_cast<int>(roundDiv(303LL * U, 10));
    const int xDateA = 32 * U;
    const int xDateM = 37 * U;
    const int clearLeft = 21 * U;
    const int clearRight = W - 2 * U - 8;
    const int listRight = W - T;  // the scroll track
    const int indentBase = U / 4;

    QFont regular = in.font;
    regular.setBold(false);
    QFont bold = in.font;
    bold.setBold(true);
    p.setFont(regular);

    ListGeometryInput gi;
    gi.count = count;
    gi.top = in.topRow;
    gi.height = HI;
    // Measured once per paint from a fixed sample, never per row.
    gi.textHeight = QFontMetrics(regular, &image).height();
    gi.sizeRow = s.sizeRow;
    gi.heightUnit = H;
    gi.fitGap = s.sizeRow;  // this list counts SizeRow twice for the rows that fit
    gi.thumbHeight = s.sizeLine;
    const ListGeometry g = listGeometry(gi);
    const int rowHeight = g.rowHeight;
    const int top = g.top;
    out.rowHeight = g.rowHeight;
    out.visibleRows = g.visibleRows;
    out.topRow = g.top;

    // All row text is opaque on ColorMain, so each later text hides the overflow before it.
    p.setBackgroundMode(Qt::OpaqueMode);
    p.setBackground(QColor::fromRgb(s.colorMain));

    for (int i = top; i <= g.last; ++i) {
        const int k = i - top;
        const int y = k * rowHeight;
        const std::string_view line = (*in.results)[i];
        const std::string_view tag = fieldOf(line, 1);
        const std::string_view path = fieldOf(line, 0);
        p.setFont(i == in.selectedRow ? bold : regular);

        if (tag != ".dir") {
            columnText(p, xNumber, xPath, y, rowHeight, std::to_string(i + 1), s.colorNumber);
            columnText(p, xPath, clearLeft, y, rowHeight, path, s.colorMainText);
            fillBox(p, clearLeft, y, clearRight, y + rowHeight - 2, s.colorMain);
            columnText(p, xTag, xCount, y, rowHeight, tag, s.colorTag);
            columnText(p, xCount, xDateA, y, rowHeight, fieldOf(line, 2), s.colorTag);
            columnText(p, xDateA, xDateM, y, rowHeight, fieldOf(line, 3), s.colorTag);
            // Left of the scroll track there is room for less than a date: the last one may
            // pass under the track, to the list's edge.
            columnText(p, xDateM, W, y, rowHeight, fieldOf(line, 4), s.colorTag);
        } else {
            fillBox(p, indentBase, y, clearRight, y + rowHeight - 2, s.colorMain);
            const TreeParts t = splitTreePath(path);
            const std::string parent =
                t.parent.empty() ? std::string("/")
                                 : std::string(text::utf8Prefix(t.parent, text::kShownBytes));
            const int indent = p.fontMetrics().horizontalAdvance(text::qs(parent)) / 3 + indentBase;
            columnText(p, indent, listRight, y, rowHeight, t.name, treeNameColor(t.ext, s));
            vLine(p, indent - 4, y, y + rowHeight, s.colorNumber);
        }

        if (s.colorMain != s.colorRow) {
            const int yb = (k + 1) * rowHeight - g.separatorLift;
            hLine(p, 0, W - 2 * U - 2, yb, s.colorRow);
        }
        if (i == in.selectedRow) {
            const int ys = (k + 1) * rowHeight - g.underlineLift;
            hLine(p, 0, W - T, ys, s.colorLine);
        }
    }

    vLine(p, listRight, 0, HI, s.colorLine);
    fillBox(p, listRight + 1, g.thumbTop, W, g.thumbBottom, s.colorMainText);
    return out;
}

QStringList noticeLines(const QString& message, const QFont& font, int maxWidth,
                        QPaintDevice* device) {
    QTextLayout layout(message, font, device);
    QTextOption option;
    // A path has no spaces to break at: it breaks where it must.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::max(1, maxWidth));
        // The space a line breaks at ends it and is not drawn.
        QString piece = message.mid(line.textStart(), line.textLength());
        while (piece.endsWith(' ') && piece.size() > 1) piece.chop(1);
        lines << piece;
    }
    layout.endLayout();
    if (lines.isEmpty()) lines << message;
    return lines;
}

void paintNoticeBanner(QImage& image, int width, int height, const std::string& message,
                       int rowHeight, const QFont& mainFont, const Settings& settings) {
    QFont font = mainFont;
    // The main font is normally pixel-sized; a point-sized one is converted first.
    font.setPixelSize(
        (mainFont.pixelSize() > 0 ? mainFont.pixelSize() : QFontInfo(mainFont).pixelSize()) + 2);

    QPainter p(&image);
    p.setFont(font);
    const QString msg = text::qs(message);
    int tw = p.fontMetrics().horizontalAdvance(msg);
    QStringList lines{msg};
    // Too wide for its box within the list: lines as wide as the box allows.
    if (settings.wrapNoticesOn() && roundDiv(14LL * tw, 10) > width) {
        lines = noticeLines(msg, font, static_cast<int>(10LL * width / 14), &image);
        tw = 0;
        for (const QString& l : lines) tw = std::max(tw, p.fontMetrics().horizontalAdvance(l));
    }
    const int step = lines.size() > 1 ? std::max(rowHeight, p.fontMetrics().height()) : rowHeight;
    const int bw = static_cast<int>(roundDiv(14LL * tw, 10));
    const int left = (width - bw) / 2;
    const int right = (width + bw) / 2;
    const int boxHeight = 2 * rowHeight + step * static_cast<int>(lines.size());
    int top = height / 2;
    // Lines that would hang below the list go up with their box.
    if (lines.size() > 1 && top + boxHeight > height) top = std::max(0, height - boxHeight);
    const int bottom = top + boxHeight;

    fillBox(p, left, top, right, bottom, settings.colorMain);
    if (right > left && bottom > top) {
        // One-pixel outline inside the box's exclusive right and bottom edges.
        hLine(p, left, right, top, settings.colorLine);
        hLine(p, left, right, bottom - 1, settings.colorLine);
        vLine(p, left, top, bottom, settings.colorLine);
        vLine(p, right - 1, top, bottom, settings.colorLine);
    }

    p.setBackgroundMode(Qt::TransparentMode);
    if (lines.size() == 1) {
        textOut(p, (bw - tw) / 2 + left, top + rowHeight, message, settings.colorTopText);
        return;
    }
    for (qsizetype k = 0; k < lines.size(); ++k)
        textOut(p, (bw - p.fontMetrics().horizontalAdvance(lines[k])) / 2 + left,
                top + rowHeight + static_cast<int>(k) * step, lines[k], settings.colorTopText);
}
