/*
 * Shows a text file from an index of blocks, each a line or a piece of a long one. block() reads,
 * decodes and lays out a block when it is first needed and caches it; scrolling, hit tests and
 * painting build on these layouts and count in rows of rowHeight_. The view works from progress_,
 * its own copy of the index's progress, so the block count does not shift within a call while the
 * worker runs. A position is a block and a row in it, and clampTop() brings top_ back into range
 * after a change.
 */
#include "viewers/text_view.h"

#include <QFontMetrics>
#include <QTextOption>
#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Layouts kept around the screen: enough for a few pages back and forth, few enough that a
// file of long lines does not pile up glyphs.
constexpr size_t kCacheBytes = size_t{4} << 20;
// The second limit is for short lines: thousands of them hold few bytes, yet each has a layout of
// its own.
constexpr size_t kCacheBlocks = 2048;

// The pictures showBytes puts for control bytes: U+2400 to U+241F, and U+2421 for DEL.
bool isControlPicture(char16_t u) { return (u >= 0x2400 && u <= 0x241F) || u == 0x2421; }

// What each picture stands for, drawn small in its cell.
QString controlName(char16_t u) {
    // Ordered by control code, so the distance from U+2400 is the index: U+241B gives 27, "ESC".
    // Only characters that pass isControlPicture() may come here, or the index leaves the table.
    static const char* const kNames[] = {"NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL",
                                         "BS",  "HT",  "LF",  "VT",  "FF",  "CR",  "SO",  "SI",
                                         "DLE", "DC1", "DC2", "DC3", "DC4", "NAK", "SYN", "ETB",
                                         "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US"};
    return u == 0x2421 ? QStringLiteral("DEL") : QString::fromLatin1(kNames[u - 0x2400]);
}

}  // namespace

// setFont() also gives rowHeight_ its value, by which pageRows() and offsetAt() divide.
TextView::TextView(LineIndexSizes sizes) : sizes_(sizes) { setFont(QFont()); }

TextView::~TextView() { close(); }

void TextView::open(const std::string& path, uint64_t firstBytes) {
    openSource(path, std::make_shared<TextSource>(path), firstBytes);
}

void TextView::openSource(const std::string& path, std::shared_ptr<TextSource> source,
                          uint64_t firstBytes) {
    close();
    path_ = path;
    source_ = std::move(source);
    error_ = source_->error();
    index_ =
        std::make_unique<LineIndex>(source_, sizes_.blockBytes, sizes_.readBytes, sizes_.splitFrom);
    // The progress is copied right after this first scan, so there can be blocks to show before
    // startIndexing() is called.
    index_->scanFirst(firstBytes);
    progress_ = index_->progress();
}

void TextView::startIndexing() {
    if (index_) index_->startWorker();
}

void TextView::close() {
    index_.reset();  // stops and joins the worker before the file goes
    source_.reset();
    cache_.clear();
    progress_ = {};
    top_ = {};
    followEnd_ = false;
    removed_ = false;
    anchor_ = caret_ = 0;
    error_.clear();
    path_.clear();
}

void TextView::waitForIndex() {
    if (!index_) return;
    index_->startWorker();
    index_->wait();
    refresh();
}

void TextView::setFont(const QFont& font) {
    font_ = font;
    const QFontMetrics fm(font_);
    // At least 1, as the height is a divisor. The cell sizes and the cached layouts were measured
    // with the old font, so both are dropped before clampTop() asks for rows again.
    rowHeight_ = std::max(1, fm.lineSpacing());
    pictures_.reset();
    cache_.clear();
    clampTop();
}

const TextView::Pictures& TextView::pictures() const {
    if (pictures_) return *pictures_;
    // Measured when first needed: the picture font is a second font at another size, and the
    // viewer stays closed in most runs of the program.
    const QFontMetrics fm(font_);
    Pictures p;
    // Few fonts have the control pictures, and a missing glyph is an empty box that tells a
    // NUL from an escape no better than from nothing: without them the view draws its own,
    // the name in small letters in a framed cell.
    p.drawn = !fm.inFont(QChar(0x2400)) || !fm.inFont(QChar(0x241B));
    p.font = font_;
    // A font 20 pixels high gives names of 11 pixels; 6 is the floor for small fonts.
    p.font.setPixelSize(std::max(6, fm.height() * 11 / 20));
    p.font.setBold(false);
    const QFontMetrics small(p.font);
    p.cell = small.horizontalAdvance(QStringLiteral("DC1")) + 4;
    // One width serves all cells, the widest of the sampled names plus 4 pixels, so that the frame
    // does not touch the letters.
    for (const char* name : {"NUL", "SOH", "ENQ", "ESC", "DEL"})
        p.cell = std::max(p.cell, small.horizontalAdvance(QLatin1String(name)) + 4);
    return pictures_.emplace(std::move(p));
}

void TextView::setSize(int width, int height) {
    width = std::max(1, width);
    height = std::max(1, height);
    // At the end it stays there: the last row at the bottom, whatever the new height.
    const bool wasAtEnd = (width != width_ || height != height_) && atEnd();
    // Wrapping depends on the width alone; a new height keeps the layouts.
    if (width != width_) cache_.clear();
    width_ = width;
    height_ = height;
    clampTop();
    if (wasAtEnd) top_ = endPos();
}

// Counts whole rows only: a height of 105 with rows of 20 gives 5, and a view lower than one row
// still counts as 1.
int TextView::pageRows() const { return std::max(1, height_ / rowHeight_); }

LineIndex::Progress TextView::progress() const { return progress_; }

bool TextView::refresh() {
    if (!index_) return false;
    const LineIndex::Progress p = index_->progress();
    if (p.count == progress_.count && p.scanned == progress_.scanned &&
        p.complete == progress_.complete)
        return false;
    progress_ = p;
    // Provisional blocks end where the scan had got to, possibly in the middle of a line, so they
    // are laid out again from the newer progress.
    std::erase_if(cache_, [](const auto& kv) { return kv.second->provisional; });
    // Completes a toEnd() that was asked for while the index was still running: only now is the
    // last row known.
    if (followEnd_ && p.complete) {
        followEnd_ = false;
        top_ = endPos();
    }
    clampTop();
    return true;
}

TextView::Block& TextView::block(size_t i) {
    // The cache holds pointers, so a reference returned here survives the adding of other blocks,
    // but not the erasing of its own.
    if (auto it = cache_.find(i); it != cache_.end()) return *it->second;
    auto b = std::make_unique<Block>();
    const bool last = i + 1 >= progress_.count;
    b->start = index_->startOf(i);
    if (i == 0) b->start = std::max(b->start, source_->textStart());  // past a byte-order mark
    // The last block has no successor to mark its end, so it reaches as far as the file has been
    // scanned.
    const uint64_t end = last ? progress_.scanned : index_->startOf(i + 1);
    b->provisional = last && !progress_.complete;
    // A block is at most the block size plus its line's end; more means the file changed.
    const uint64_t most = index_->blockBytes() + 8;
    // Moving the start past a byte-order mark can bring it level with the end or beyond; the test
    // gives length 0 there instead of an unsigned difference that wraps round.
    const size_t len = static_cast<size_t>(std::min(end > b->start ? end - b->start : 0, most));
    std::string bytes = source_->read(b->start, len);
    const TextEncoding enc = source_->encoding();
    // Only a block that finishes its line has a line end to cut. If the next block continues the
    // line, all its bytes are text.
    if (last || !index_->continues(i + 1))
        bytes.resize(bytes.size() - terminatorLength(bytes, enc));
    b->shown = showBytes(bytes, enc);
    if (marker_) b->marks = findMarks(i, bytes, b->start);

    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTabStopDistance(QFontMetrics(font_).horizontalAdvance(QLatin1Char(' ')) * 8);
    b->layout.setText(b->shown.text);
    b->layout.setFont(font_);
    b->layout.setTextOption(option);
    if (const Pictures& pics = pictures(); pics.drawn) {
        // Each picture gets a cell wide enough for its name: its own advance is widened by
        // letter spacing, so positions, wrapping and hit tests stay the layout's own.
        QList<QTextLayout::FormatRange> cells;
        const QString& t = b->shown.text;
        for (int k = 0; k < t.size(); ++k) {
            if (!isControlPicture(t[k].unicode())) continue;
            b->pictures.push_back(k);
            // With a cell of 24 pixels and a glyph 9 wide, the spacing adds 15. A glyph that is
            // already wide enough needs no format, but stays in pictures so that drawPictures()
            // still paints it.
            const int extra = pics.cell - QFontMetrics(font_).horizontalAdvance(t[k]);
            if (extra <= 0) continue;
            QTextLayout::FormatRange r;
            r.start = k;
            r.length = 1;
            r.format.setFontLetterSpacingType(QFont::AbsoluteSpacing);
            r.format.setFontLetterSpacing(extra);
            cells.append(r);
        }
        b->layout.setFormats(cells);
    }
    b->layout.setCacheEnabled(true);
    b->layout.beginLayout();
    int y = 0;
    for (;;) {
        QTextLine line = b->layout.createLine();
        if (!line.isValid()) break;
        // Rows are placed at multiples of rowHeight_, not at each line's own height, so that
        // offsetAt() can turn a y coordinate into a row by division.
        line.setLineWidth(width_);
        line.setPosition(QPointF(0, y));
        y += rowHeight_;
    }
    b->layout.endLayout();
    return *cache_.emplace(i, std::move(b)).first->second;
}

std::vector<MatchFound> TextView::findMarks(size_t i, const std::string& bytes, uint64_t start) {
    const uint64_t end = start + bytes.size();
    // The block is a complete line when it does not continue the one before and the next does not
    // continue it; its own bytes are then enough to find the matches.
    const bool whole =
        !index_->continues(i) && (i + 1 >= progress_.count || !index_->continues(i + 1));
    if (whole) {
        std::vector<MatchFound> out;
        // The matcher gives ranges within the bytes; adding start turns them into file offsets, as
        // paint() expects.
        for (const auto& [a, b] : marker_->matches(bytes, source_->encoding()))
            out.push_back({start + a, start + b});
        return out;
    }
    // A piece of a long line: the line is read around it, so a match across a row break
    // is marked on both rows.
    size_t first = i;
    while (first > 0 && index_->continues(first)) --first;
    constexpr uint64_t kReach = 4096;
    // Looks back up to 4096 bytes for a match that runs into this piece, but not past the start of
    // the line: a piece at 10000 is searched from 5904 if its line began earlier than that.
    const uint64_t from = std::max(index_->startOf(first), start > kReach ? start - kReach : 0);
    std::vector<MatchFound> out =
        matchesInLine(*source_, *marker_, index_->startOf(first), from, end);
    // Matches that end at or before this piece belong to earlier rows. For those left, paint() can
    // subtract the block's start from m.to without going below zero.
    std::erase_if(out, [&](const MatchFound& m) { return m.to <= start; });
    return out;
}

void TextView::setMarks(std::shared_ptr<const TextMatcher> matcher) {
    marker_ = std::move(matcher);
    // Marks are worked out when a block is built, so blocks already cached would keep the old
    // ones. A null matcher leaves new blocks unmarked.
    cache_.clear();
}

uint64_t TextView::lineNumberOf(size_t block) const {
    return index_ ? index_->lineNumberOf(block) : 0;
}

std::optional<uint64_t> TextView::lineNumberAt(uint64_t offset) const {
    if (!index_ || progress_.count == 0) return std::nullopt;
    // Beyond the scanned part the block is not known yet, so there is no answer until the index
    // gets there; once it is complete, this test no longer applies.
    if (!progress_.complete && offset >= progress_.scanned) return std::nullopt;
    return index_->lineNumberOf(index_->blockAt(offset, progress_.count));
}

void TextView::toLine(uint64_t line) {
    if (!index_ || progress_.count == 0) return;
    scrollToBlock(index_->blockOfLine(line, progress_.count));
}

std::optional<TextView::Pos> TextView::posOf(uint64_t offset) {
    if (!index_ || progress_.count == 0) return std::nullopt;
    if (!progress_.complete && offset >= progress_.scanned) return std::nullopt;
    const size_t b = index_->blockAt(offset, progress_.count);
    Block& bl = block(b);
    const int at = bl.shown.positionOf(
        static_cast<uint32_t>(std::min<uint64_t>(offset - bl.start, UINT32_MAX)));
    // Holding the position to the text's length puts an offset in the cut-off line end on the
    // block's last row.
    const QTextLine line =
        bl.layout.lineForTextPosition(std::min(at, static_cast<int>(bl.shown.text.size())));
    return Pos{b, line.isValid() ? line.lineNumber() : 0};
}

bool TextView::reveal(uint64_t offset) {
    const std::optional<Pos> at = posOf(offset);
    if (!at) return false;
    trimCache();
    followEnd_ = false;
    // On screen already when it lies within a page of rows from the top.
    Pos p = top_;
    // Walks down from the top one row at a time, for at most a page, and stops early once it has
    // passed the target.
    for (int r = 0; r < pageRows() && p <= *at; ++r) {
        if (p == *at) return true;
        if (p.row + 1 < rows(p.block)) {
            ++p.row;
        } else {
            if (p.block + 1 >= progress_.count) break;
            p = {p.block + 1, 0};
        }
    }
    top_ = *at;
    // Leaves about a third of a page of context above the target: with 30 rows on a page it goes
    // 10 rows down from the top, unless the start or end of the file is nearer.
    scrollRows(-(pageRows() / 3));
    return true;
}

bool TextView::atEnd() {
    // While the index is running the end is unknown, so even the last block found so far does not
    // count as the end.
    if (!index_ || !progress_.complete) return false;
    return top_ >= endPos();
}

TextView::Change TextView::checkFile() {
    if (!source_) return Change::None;
    const TextSource::Named named = source_->named(path_);
    if (!source_->ok()) {
        // Nothing could be read under the name: a file that can be takes its place.
        if (named == TextSource::Named::Nothing) return Change::None;
        auto fresh = std::make_shared<TextSource>(path_);
        if (!fresh->ok()) return Change::None;
        reopen(std::move(fresh));
        return Change::Replaced;
    }
    const uint64_t now = source_->currentSize();
    if (named == TextSource::Named::Nothing) {
        // Removed, perhaps to be written anew: what it held stays shown until then, and what
        // a writer that still has it open adds shows too.
        if (!removed_) {
            // Makes the removal reported once; later checks look for growth instead. close()
            // clears the flag when a file is opened again.
            removed_ = true;
            return Change::Removed;
        }
        return takeUpGrowth(now) ? Change::Grew : Change::None;
    }
    const bool sameFile = named == TextSource::Named::ThisFile;
    // An index that ended short of the size at the open met a file cut while it read.
    const bool cut = progress_.complete && progress_.scanned < progress_.total;
    // Growth is taken up only if none of these hold. With 5000 bytes indexed and 3000 now in the
    // file, the line starts past 3000 point at nothing, so the index is built anew.
    if (!sameFile || now < progress_.total || cut) {
        // Rotated or truncated: what the index holds no longer describes the file.
        reopen(std::make_shared<TextSource>(path_));
        return sameFile ? Change::Truncated : Change::Replaced;
    }
    return takeUpGrowth(now) ? Change::Grew : Change::None;
}

bool TextView::takeUpGrowth(uint64_t now) {
    // Asked before progress_ is replaced, since atEnd() is false as long as the extended index is
    // not complete.
    const bool wasAtEnd = atEnd();
    // Growth during a running index is left for a later check: the total stays as it was, so the
    // difference is still there once the index is complete.
    if (now > progress_.total && progress_.complete && index_->extend(now)) {
        // The last block was laid out up to the old end.
        std::erase_if(cache_, [&](const auto& kv) { return kv.first + 1 >= progress_.count; });
        progress_ = index_->progress();
        index_->startWorker();
        // If the new part is not indexed yet, this only sets followEnd_, and refresh() moves to
        // the new last row when it is.
        if (wasAtEnd) toEnd();
        return true;
    }
    return false;
}

void TextView::reopen(std::shared_ptr<TextSource> source) {
    // Both this and the path are taken before openSource(), whose close() resets the position and
    // followEnd_ and clears path_.
    const bool wasAtEnd = atEnd() || followEnd_;
    const std::string path = path_;
    const auto marker = marker_;
    openSource(path, std::move(source), LineIndex::kFirstBytes);
    marker_ = marker;
    startIndexing();
    if (wasAtEnd) toEnd();
}

void TextView::trimCache() {
    size_t bytes = 0;
    for (const auto& kv : cache_) bytes += kv.second->shown.byteOf.size();
    if (bytes <= kCacheBytes && cache_.size() <= kCacheBlocks) return;
    // Drop the blocks farthest from the top until the rest fits.
    std::vector<std::pair<size_t, size_t>> byDistance;  // distance, block
    for (const auto& kv : cache_) {
        const size_t d = kv.first > top_.block ? kv.first - top_.block : top_.block - kv.first;
        byDistance.emplace_back(d, kv.first);
    }
    // Farthest first, so the block at the top, at distance 0, would be the last to go.
    std::sort(byDistance.begin(), byDistance.end(), std::greater<>());
    for (const auto& [d, i] : byDistance) {
        // Goes down to half of both limits rather than just below them, so that the next few
        // scroll steps do not have to trim again.
        if (bytes <= kCacheBytes / 2 && cache_.size() <= kCacheBlocks / 2) break;
        bytes -= cache_[i]->shown.byteOf.size();
        // Ends any reference to this block, which is why callers trim before they take one from
        // block().
        cache_.erase(i);
    }
}

TextView::Pos TextView::endPos() {
    if (progress_.count == 0) return {};
    Pos p{progress_.count - 1, std::max(1, rows(progress_.count - 1)) - 1};
    // Walks back from the last row until a page is filled. With a page of 10 rows and a last block
    // of 4, 9 rows are needed above the last one; after that block 5 remain, and if the block
    // before has 8 rows the page starts at its row 2. A text shorter than a page gives the very
    // first row.
    int need = pageRows() - 1;  // rows above the last one on a full page
    while (need > 0) {
        if (p.row >= need) {
            p.row -= need;
            break;
        }
        need -= p.row + 1;
        if (p.block == 0) return {};
        --p.block;
        p.row = std::max(1, rows(p.block)) - 1;
    }
    return p;
}

void TextView::clampTop() {
    if (!index_ || progress_.count == 0) {
        top_ = {};
        return;
    }
    if (top_.block >= progress_.count) top_ = {progress_.count - 1, 0};
    top_.row = std::clamp(top_.row, 0, std::max(1, rows(top_.block)) - 1);
    // Before the index is complete the end is still moving, so the top is held only to the blocks
    // found so far.
    if (progress_.complete) top_ = std::min(top_, endPos());
}

uint64_t TextView::lastTopBlock() {
    if (progress_.complete) return endPos().block;
    // Nothing scanned means no ratio to estimate from, and this also avoids a division by zero.
    if (progress_.scanned == 0) return progress_.count;
    // Assumes that the rest of the file has blocks of the same average size: 1000 blocks in the
    // first million of 4 million bytes give 4000.
    const long double share = static_cast<long double>(progress_.total) / progress_.scanned;
    return static_cast<uint64_t>(progress_.count * share);
}

void TextView::scrollRows(int64_t n) {
    if (progress_.count == 0) return;
    trimCache();
    // Scrolling up gives up the wait for the end; otherwise refresh() would pull the view back
    // down when the index completes.
    if (n < 0) followEnd_ = false;
    int64_t r = top_.row + n;
    size_t b = top_.block;
    // Each step back adds the rows of the block entered. From row 2 of block 5, going up 4 gives
    // -2; if block 4 has 3 rows, the result is its row 1.
    while (r < 0 && b > 0) {
        --b;
        r += std::max(1, rows(b));
    }
    // Stops at the last known block even if rows are left over; the clamp below then settles on
    // its last row.
    while (r > 0 && r >= rows(b) && b + 1 < progress_.count) {
        r -= std::max(1, rows(b));
        ++b;
    }
    top_ = {b, static_cast<int>(std::clamp<int64_t>(r, 0, std::max(1, rows(b)) - 1))};
    clampTop();
}

void TextView::toEnd() {
    trimCache();
    if (progress_.complete) {
        top_ = endPos();
        return;
    }
    // The best place known for now, the last block found so far; followEnd_ has refresh() finish
    // the move.
    top_ = {progress_.count > 0 ? progress_.count - 1 : 0, 0};
    followEnd_ = true;
    clampTop();
}

void TextView::scrollToBlock(uint64_t blockIndex) {
    trimCache();
    followEnd_ = false;
    top_ = {static_cast<size_t>(std::min<uint64_t>(blockIndex, SIZE_MAX)), 0};
    clampTop();
}

uint64_t TextView::scrollPosition() {
    if (progress_.count == 0) return 0;
    // Each block spans kSteps units whatever its height, and the row is a fraction of them: row 2
    // of 4 adds half of kSteps. So a position needs the layout of one block, not of all those
    // above it.
    return top_.block * uint64_t{kSteps} + top_.row * kSteps / rows(top_.block);
}

uint64_t TextView::scrollRange() {
    if (progress_.count == 0) return 0;
    if (!progress_.complete) return lastTopBlock() * kSteps;
    const Pos e = endPos();
    // The same formula as scrollPosition(), so the two agree exactly when the view is at the end.
    // During indexing the range is an estimate and can change with each refresh.
    return e.block * uint64_t{kSteps} + e.row * kSteps / rows(e.block);
}

void TextView::scrollTo(uint64_t position) {
    if (progress_.count == 0) return;
    trimCache();
    followEnd_ = false;
    const size_t b =
        static_cast<size_t>(std::min<uint64_t>(position / kSteps, progress_.count - 1));
    // The remainder is below kSteps, so the scaled row stays below the block's number of rows.
    top_ = {b, static_cast<int>(position % kSteps) * rows(b) / kSteps};
    clampTop();
}

uint64_t TextView::offsetAt(QPoint pt) {
    if (progress_.count == 0) return 0;
    // With a top row of 1 and rows of 20, y = 50 gives row 3 of the top block. A point above the
    // view counts as its first row.
    int64_t r = top_.row + std::max(0, pt.y()) / rowHeight_;
    size_t b = top_.block;
    while (r >= rows(b)) {
        if (b + 1 >= progress_.count) {
            const Block& bl = block(b);
            // Below the last row is the end of the text: byteOf has one entry more than the text
            // has characters, and the last one is the end.
            return bl.start + bl.shown.byteOf.back();
        }
        r -= std::max(1, rows(b));
        ++b;
    }
    Block& bl = block(b);
    const QTextLine line = bl.layout.lineAt(static_cast<int>(r));
    if (!line.isValid()) return bl.start;
    const int pos = std::clamp(line.xToCursor(pt.x()), 0, static_cast<int>(bl.shown.text.size()));
    return bl.start + bl.shown.byteOf[static_cast<size_t>(pos)];
}

void TextView::select(uint64_t anchor, uint64_t caret) {
    anchor_ = anchor;
    caret_ = caret;
}

void TextView::selectAll() { select(0, source_ ? source_->size() : 0); }

TextView::Copy TextView::copySelection(std::string& out) const {
    out.clear();
    const uint64_t a = std::min(anchor_, caret_);
    const uint64_t b = std::max(anchor_, caret_);
    if (!source_ || a == b) return Copy::Empty;
    // Checked before the read, so a huge selection costs no memory.
    if (b - a > kMaxCopyBytes) return Copy::TooLarge;
    const std::string bytes = source_->read(a, static_cast<size_t>(b - a));
    // A file that has shrunk since the selection was made may have no bytes left here.
    if (bytes.empty()) return Copy::Empty;
    if (source_->encoding() != TextEncoding::Utf8) {
        std::vector<uint32_t> sourceOf;
        toUtf8(bytes, source_->encoding(), out, sourceOf);
        return Copy::Copied;
    }
    // The round trip through QString replaces malformed sequences, including a character cut at
    // either edge of the selection, so the result is valid UTF-8.
    out = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())).toStdString();
    return Copy::Copied;
}

void TextView::paint(QPainter& p, const TextViewLook& look) {
    p.fillRect(0, 0, width_, height_, look.background);
    if (progress_.count == 0) return;
    trimCache();
    const uint64_t selFrom = std::min(anchor_, caret_);
    const uint64_t selTo = std::max(anchor_, caret_);
    const QRectF clip(0, 0, width_, height_);
    p.setPen(look.text);
    // Starts above the view when the top block is partly scrolled off: row 3 with rows of 20
    // starts at -60, which brings that row to 0.
    int y = -top_.row * rowHeight_;
    for (size_t i = top_.block; i < progress_.count && y < height_; ++i) {
        Block& bl = block(i);
        QList<QTextLayout::FormatRange> selections;
        for (const MatchFound& m : bl.marks) {
            QTextLayout::FormatRange r;
            // A match that began in an earlier block is cut to this one: for a block at 1000, a
            // match from 990 to 1010 marks bytes 0 to 10.
            const uint64_t a = std::max(m.from, bl.start) - bl.start;
            const uint64_t b = std::min<uint64_t>(m.to - bl.start, bl.shown.byteOf.back());
            if (a >= b) continue;
            r.start = bl.shown.positionOf(static_cast<uint32_t>(a));
            r.length = bl.shown.positionOf(static_cast<uint32_t>(b)) - r.start;
            r.format.setBackground(look.mark);
            r.format.setForeground(look.markText);
            selections.append(r);
        }
        const uint64_t from = std::max(selFrom, bl.start);
        // Ends at the block's text, so a selected line end adds nothing to the highlight, and a
        // block outside the selection gets from >= to.
        const uint64_t to = std::min<uint64_t>(selTo, bl.start + bl.shown.byteOf.back());
        if (from < to) {
            QTextLayout::FormatRange r;
            r.start = bl.shown.positionOf(static_cast<uint32_t>(from - bl.start));
            r.length = bl.shown.positionOf(static_cast<uint32_t>(to - bl.start)) - r.start;
            r.format.setBackground(look.selection);
            r.format.setForeground(look.selectionText);
            // Added after the marks, so that the selection's colours win where the two overlap.
            selections.append(r);
        }
        bl.layout.draw(&p, QPointF(0, y), selections, clip);
        // Comes after the layout is drawn, since it paints over the glyphs the layout put in these
        // cells.
        drawPictures(p, bl, y, selFrom, selTo, look);
        y += rows(i) * rowHeight_;
    }
}

void TextView::drawPictures(QPainter& p, const Block& bl, int y, uint64_t selFrom, uint64_t selTo,
                            const TextViewLook& look) {
    if (bl.pictures.empty()) return;
    p.save();
    p.setFont(pictures().font);
    for (int k : bl.pictures) {
        const QTextLine line = bl.layout.lineForTextPosition(k);
        if (!line.isValid()) continue;
        const qreal top = y + line.y();
        // A block of many rows can reach far outside the view; its hidden cells are skipped.
        if (top >= height_ || top + line.height() <= 0) continue;
        // In right-to-left text the next cursor position lies to the left, hence the minimum and
        // the absolute width below.
        const qreal a = line.cursorToX(k), b = line.cursorToX(k + 1);
        const QRectF cell(std::min(a, b), top, std::abs(b - a), line.height());
        // The selection is held in file bytes, so the picture's place in the text is mapped back
        // to its byte before the two are compared.
        const uint64_t byte = bl.start + bl.shown.byteOf[static_cast<size_t>(k)];
        const bool selected = byte >= selFrom && byte < selTo;
        p.fillRect(cell, selected ? look.selection : look.background);
        const QColor ink = selected ? look.selectionText : look.text;
        p.setPen(ink);
        // A frame a little inside the cell, so two pictures side by side stay apart.
        p.drawRect(cell.adjusted(1, 2, -2, -3));
        p.drawText(cell, Qt::AlignCenter, controlName(bl.shown.text[k].unicode()));
    }
    p.restore();
}
