#pragma once

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "viewers/line_index.h"
#include "viewers/text_decode.h"
#include "viewers/text_search.h"
#include "viewers/text_source.h"

struct TextViewLook {
    QColor background;
    QColor text;
    QColor selection;  // background of selected text
    QColor selectionText;
    QColor mark = QColor(0xE5, 0xC0, 0x7B);  // background of a search match
    QColor markText = QColor(0x1E, 0x22, 0x27);
};

// A read-only view of a text file of any size: the file is read in windows, a worker finds
// the block starts, and only the blocks on screen are decoded and wrapped at the view's width.
// The position is a block and a wrapped row within it; the selection is a range of bytes.
class TextView {
public:
    struct Pos {
        size_t block = 0;
        int row = 0;
        auto operator<=>(const Pos&) const = default;
    };
    enum class Copy { Copied, Empty, TooLarge };
    static constexpr uint64_t kMaxCopyBytes = uint64_t{64} << 20;

    explicit TextView(LineIndexSizes sizes = {});
    ~TextView();

    // Shows path from its start; a file that cannot be read shows nothing and error() says
    // why. The first screen's blocks are found before this returns; startIndexing() finds the
    // rest on a worker, best once the first screen is painted, so the two do not compete.
    void open(const std::string& path, uint64_t firstBytes = LineIndex::kFirstBytes);
    void startIndexing();
    // Frees the file, its index and every layout.
    void close();
    bool isOpen() const { return source_ != nullptr; }
    const std::string& path() const { return path_; }
    const std::string& error() const { return error_; }
    // Indexes the rest and waits for it (tests and the benchmark).
    void waitForIndex();

    void setFont(const QFont& font);
    // A view at the end stays at the end.
    void setSize(int width, int height);
    int rowHeight() const { return rowHeight_; }
    // Whole rows that fit; a page step.
    int pageRows() const;

    LineIndex::Progress progress() const;
    // Takes up what the worker found since the last call; true when the view must repaint.
    bool refresh();

    Pos top() const { return top_; }
    size_t blockCount() const { return progress_.count; }
    // The top block when scrolled to the very end, once the index is complete; before that an
    // estimate from the part scanned. The scroll bar's range.
    uint64_t lastTopBlock();
    void scrollRows(int64_t rows);
    void pageDown() { scrollRows(pageRows()); }
    void pageUp() { scrollRows(-pageRows()); }
    void toStart() {
        top_ = {};
        followEnd_ = false;
    }
    // Before the index is complete this goes as far as is known and follows the end once the
    // rest is found.
    void toEnd();
    void scrollToBlock(uint64_t block);

    // The scroll bar's scale: kSteps per block, the rows of a wrapped block spread over them,
    // so a file of a few long lines still has a bar to drag. Exact once the index is complete.
    static constexpr int kSteps = 16;
    uint64_t scrollPosition();
    uint64_t scrollRange();
    void scrollTo(uint64_t position);

    // Line numbers from 1; a line longer than a block has several blocks of one number.
    uint64_t lineNumberOf(size_t block) const;
    // The line number of the line holding offset, once the index has reached it.
    std::optional<uint64_t> lineNumberAt(uint64_t offset) const;
    uint64_t topLine() const { return progress_.count ? lineNumberOf(top_.block) : 0; }
    // Shows line number line at the top (the last line known when it is past the end).
    void toLine(uint64_t line);
    // The block holding offset and its wrapped row; nothing before the index has reached it.
    std::optional<Pos> posOf(uint64_t offset);
    // Scrolls offset into view, a third down the page when it was off screen; false when the
    // index has not reached it yet.
    bool reveal(uint64_t offset);
    // Whether the last row is on screen with the index complete.
    bool atEnd();

    // Matches of this query are marked wherever they show; null clears the marks.
    void setMarks(std::shared_ptr<const TextMatcher> matcher);
    const std::shared_ptr<const TextMatcher>& marks() const { return marker_; }
    // The marked byte ranges of block i (what tests look at).
    std::vector<MatchFound> marksOf(size_t i) { return block(i).marks; }
    const std::shared_ptr<TextSource>& source() const { return source_; }

    // What became of the file under its name since it was opened or last looked at. A file
    // that grew is taken up (its new lines are indexed on the worker); one truncated or
    // replaced is opened again by name, at the end when the view was there. A file removed
    // stays shown as it was (it is still open) until a file comes under its name, and one
    // that could not be read is opened once one can be.
    enum class Change { None, Grew, Truncated, Replaced, Removed };
    Change checkFile();

    // The byte offset under a point of the view (the end of the text below the last row).
    uint64_t offsetAt(QPoint p);
    void select(uint64_t anchor, uint64_t caret);
    void selectAll();
    uint64_t anchor() const { return anchor_; }
    uint64_t caret() const { return caret_; }
    // The selected text, as UTF-8 with invalid bytes replaced; refused over kMaxCopyBytes.
    Copy copySelection(std::string& out) const;

    void paint(QPainter& p, const TextViewLook& look);

    // Block i as shown, and how many blocks are laid out now: what tests look at.
    QString blockText(size_t i) { return block(i).shown.text; }
    size_t laidOutBlocks() const { return cache_.size(); }

private:
    struct Block {
        QTextLayout layout;
        ShownText shown;
        uint64_t start = 0;
        bool provisional = false;   // its end was not found yet
        std::vector<int> pictures;  // positions of control pictures the view draws itself
        std::vector<MatchFound> marks;
    };
    std::vector<MatchFound> findMarks(size_t i, const std::string& bytes, uint64_t start);
    Block& block(size_t i);
    void openSource(const std::string& path, std::shared_ptr<TextSource> source,
                    uint64_t firstBytes);
    // Opens the file under the name again, keeping the marks and, when it was there, the end.
    void reopen(std::shared_ptr<TextSource> source);
    // Indexes what was appended up to size now, once the index is complete.
    bool takeUpGrowth(uint64_t now);
    int rows(size_t i) { return std::max(1, block(i).layout.lineCount()); }
    Pos endPos();
    void clampTop();
    void trimCache();
    void drawPictures(QPainter& p, const Block& bl, int y, uint64_t selFrom, uint64_t selTo,
                      const TextViewLook& look);

    const LineIndexSizes sizes_;
    std::string path_;
    std::string error_;
    std::shared_ptr<TextSource> source_;
    bool removed_ = false;  // the name names nothing now; the file is still shown
    std::unique_ptr<LineIndex> index_;
    LineIndex::Progress progress_;

    QFont font_;
    int width_ = 1;
    int height_ = 1;
    int rowHeight_ = 1;
    struct Pictures {
        bool drawn = false;  // the font lacks the control pictures
        QFont font;          // the names drawn in their place
        int cell = 0;        // the width of one drawn picture
    };
    const Pictures& pictures() const;
    mutable std::optional<Pictures> pictures_;  // measured on first use after a font change
    std::unordered_map<size_t, std::unique_ptr<Block>> cache_;

    std::shared_ptr<const TextMatcher> marker_;
    Pos top_;
    bool followEnd_ = false;
    uint64_t anchor_ = 0;
    uint64_t caret_ = 0;
};
