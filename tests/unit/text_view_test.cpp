// The text viewer's model: block starts, bytes as shown, the slice of a long line, scrolling,
// selection and copy, and files that are empty, unreadable or shrink while shown.
#include "viewers/text_view.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QFontMetrics>
#include <QImage>
#include <QTemporaryDir>
#include <fstream>
#include <string>
#include <vector>

#include "gui_app.h"
#include "pixels.h"
#include "viewers/line_index.h"
#include "viewers/text_decode.h"

namespace {

class TextFiles : public ::testing::Test {
protected:
    QTemporaryDir dir;

    // Binary mode keeps CR and LF bytes exactly as given, which the offsets in these tests rely
    // on. The stream is a temporary that closes at the end of its statement, so the bytes are
    // written before the path is returned.
    std::string write(const std::string& name, const std::string& bytes) {
        const std::string path = (dir.path() + "/").toStdString() + name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
};

// A block's byte offset and whether it goes on with the line of the block before. The defaulted
// comparison lets whole vectors be compared, so a missing, extra or shifted start fails.
struct Start {
    uint64_t at;
    bool continued = false;
    bool operator==(const Start&) const = default;
};

// Builds the index in full and lists its blocks. blockBytes bounds a piece of a line before it is
// split, readBytes is the read window; the list may depend on the first but not on the second.
std::vector<Start> startsOf(const std::string& path, size_t blockBytes, size_t readBytes) {
    LineIndex index(std::make_shared<TextSource>(path), blockBytes, readBytes);
    index.buildAll();
    const LineIndex::Progress p = index.progress();
    // EXPECT and not ASSERT, because the fatal macros return without a value and so compile only
    // in void functions.
    EXPECT_TRUE(p.complete);
    std::vector<Start> out;
    for (size_t i = 0; i < p.count; ++i) out.push_back({index.startOf(i), index.continues(i)});
    return out;
}

std::vector<QString> shownBlocks(TextView& view) {
    std::vector<QString> out;
    for (size_t i = 0; i < view.blockCount(); ++i) out.push_back(view.blockText(i));
    return out;
}

// starts and shown run in parallel, one entry per block. For "a\r\r\nb" the first CR ends "a" at
// byte 1, the CR LF at 2 and 3 ends an empty line, and "b" begins at 4: starts 0, 2, 4, shown "a",
// "", "b".
struct StartCase {
    const char* name;
    std::string bytes;
    std::vector<uint64_t> starts;
    std::vector<QString> shown;
};

// Every way a line can end, alone and mixed; a final line end opens no further line.
const StartCase kStartCases[] = {
    {"lf", "ab\ncd\n", {0, 3}, {"ab", "cd"}},
    {"cr lf", "ab\r\ncd\r\n", {0, 4}, {"ab", "cd"}},
    {"lone cr", "ab\rcd\r", {0, 3}, {"ab", "cd"}},
    {"mixed", "a\nb\r\nc\rd", {0, 2, 5, 7}, {"a", "b", "c", "d"}},
    {"no final end", "ab\ncd", {0, 3}, {"ab", "cd"}},
    {"empty lines", "\n\n\n", {0, 1, 2}, {"", "", ""}},
    {"cr then cr lf", "a\r\r\nb", {0, 2, 4}, {"a", "", "b"}},
    {"lf then cr", "a\n\rb", {0, 2, 3}, {"a", "", "b"}},
    {"lone cr at the very end", "a\r", {0}, {"a"}},
    {"cr lf at the very end", "a\r\n", {0}, {"a"}},
    {"only a line end", "\r\n", {0}, {""}},
    {"one line", "no end at all", {0}, {"no end at all"}},
};

TEST_F(TextFiles, LineStartsForEveryLineEndAndEveryReadWindow) {
    ensureGuiApplication();
    for (const StartCase& c : kStartCases) {
        const std::string path = write("starts.txt", c.bytes);
        std::vector<Start> expected;
        for (uint64_t s : c.starts) expected.push_back({s});
        // Windows of 1 to 3 bytes put every CR LF across a window edge somewhere.
        for (size_t window : {1, 2, 3, 5, 1 << 20})
            EXPECT_EQ(startsOf(path, LineIndex::kBlockBytes, window), expected)
                << c.name << ", window " << window;
        TextView view;
        view.open(path);
        view.waitForIndex();
        EXPECT_EQ(shownBlocks(view), c.shown) << c.name;
    }
}

TEST(TextDecode, InvalidUtf8AndControlBytesAreShown) {
    struct Case {
        const char* name;
        std::string bytes;
        std::u16string shown;
    };
    // A sequence that breaks off gives one mark for the part that was valid so far: E2 82 gives
    // one before "z". Bytes that can't form a character get a mark each, so ED A0 80 gives three.
    // Control bytes here map to U+2400 plus their value, except tab and DEL. The NUL case spells
    // out its length of 5, or the string would end after "a".
    const Case cases[] = {
        {"plain and two-byte", "a\xc3\xa9z", u"a\u00e9z"},
        {"four bytes make a pair", "\xf0\x9f\x98\x80", u"\U0001F600"},
        {"stray continuation", "a\x80z", u"a\uFFFDz"},
        {"lone lead at the end", "a\xe2", u"a\uFFFD"},
        {"cut sequence is one mark", "\xe2\x82z", u"\uFFFDz"},
        {"overlong form", "\xc0\x80", u"\uFFFD\uFFFD"},
        {"surrogate half", "\xed\xa0\x80", u"\uFFFD\uFFFD\uFFFD"},
        {"past U+10FFFF", "\xf4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"invalid bytes", "\xff\xfe", u"\uFFFD\uFFFD"},
        {"nul escape and del", std::string("a\0b\x1b\x7f", 5), u"a\u2400b\u241b\u2421"},
        {"tab stays a tab", "a\tb", u"a\tb"},
        {"form feed", "\f", u"\u240c"},
    };
    for (const Case& c : cases) {
        const ShownText t = showBytes(c.bytes);
        EXPECT_EQ(t.text, QString::fromStdU16String(c.shown)) << c.name;
        // byteOf has one entry more than the text has UTF-16 units. The last is the byte count, so
        // the position after the last letter has an offset too.
        EXPECT_EQ(t.byteOf.size(), static_cast<size_t>(t.text.size()) + 1) << c.name;
        EXPECT_EQ(t.byteOf.back(), c.bytes.size()) << c.name;
    }
    // Each shown unit leads back to the byte it came from.
    const ShownText t = showBytes("a\xc3\xa9\xf0\x9f\x98\x80z");
    // The characters lie at bytes 0, 1 to 2, 3 to 6 and 7. The four-byte one takes two UTF-16
    // units, both pointing at byte 3, and the closing 8 is the length.
    EXPECT_EQ(t.byteOf, (std::vector<uint32_t>{0, 1, 3, 3, 7, 8}));
    EXPECT_EQ(t.positionOf(3), 2);
    EXPECT_EQ(t.positionOf(7), 4);
}

TEST_F(TextFiles, LongLineIsSplitAtCharacterBoundaries) {
    ensureGuiApplication();
    // Two-byte letters: a split every 9 bytes would fall inside one unless moved.
    std::string line;
    for (int i = 0; i < 40; ++i) line += "\xd0\xb6";  // ж
    // 40 letters of two bytes fill bytes 0 to 79, the LF is byte 80 and "short" begins at 81.
    // Letters therefore start at even offsets.
    const std::string path = write("long.txt", line + "\nshort\n");
    for (size_t window : {1, 3, 64}) {
        const std::vector<Start> starts = startsOf(path, 9, window);
        ASSERT_GE(starts.size(), 3u);
        EXPECT_FALSE(starts.front().continued);
        EXPECT_EQ(starts.back(), (Start{81, false})) << "window " << window;
        for (size_t i = 1; i + 1 < starts.size(); ++i) {
            EXPECT_TRUE(starts[i].continued);
            EXPECT_EQ(starts[i].at % 2, 0u) << "split inside a letter at " << starts[i].at;
            // The limit is 9 bytes, and moving a split to a letter edge may add one, so 10 is the
            // longest piece allowed.
            EXPECT_LE(starts[i].at - starts[i - 1].at, 10u);
        }
    }
}

TEST_F(TextFiles, TwoHalvesFindWhatOneScanFinds) {
    // Every kind of line end and long lines, so the half falls wherever it may.
    std::string text;
    for (int i = 0; i < 3000; ++i) {
        text += "line " + std::to_string(i) + (i % 3 == 0 ? "\r\n" : i % 3 == 1 ? "\n" : "\r");
        // At i = 0, 700, 1400, 2100 and 2800 this adds a line of 100 to 2900 letters, longer than
        // the block size of 64 below, so continued blocks are compared too.
        if (i % 700 == 0) text += std::string(100 + i, 'x') + "\n";
    }
    const std::string path = write("halves.txt", text);
    const std::vector<Start> one = startsOf(path, 64, 4096);
    // The sizes cover no head start, one inside the first long line (its letters are bytes 8 to
    // 107) and one well into the file.
    for (uint64_t first : {0, 100, 20000}) {
        LineIndex index(std::make_shared<TextSource>(path), 64, 4096, 1024);
        index.scanFirst(first);
        index.startWorker();
        index.wait();
        const LineIndex::Progress p = index.progress();
        ASSERT_TRUE(p.complete);
        EXPECT_EQ(p.scanned, text.size());
        std::vector<Start> two;
        for (size_t i = 0; i < p.count; ++i) two.push_back({index.startOf(i), index.continues(i)});
        EXPECT_EQ(two, one) << "first scan of " << first;
    }
}

TEST_F(TextFiles, VeryLongLineLaysOutOnlyTheSliceOnScreen) {
    ensureGuiApplication();
    // Six megabytes of minified data on one line, no line end.
    std::string line;
    line.reserve(6 << 20);
    while (line.size() < (6u << 20)) line += "{\"key\":\"valeur \xc3\xa9t\xc3\xa9\",\"n\":12345},";
    const std::string path = write("min.json", line);
    TextView view;
    view.setSize(800, 600);
    view.open(path);
    view.waitForIndex();
    const size_t blocks = view.blockCount();
    EXPECT_GE(blocks, line.size() / LineIndex::kBlockBytes);

    QImage image(800, 600, QImage::Format_RGB32);
    QPainter p(&image);
    const TextViewLook look{Qt::black, Qt::white, Qt::blue, Qt::white};
    view.paint(p, look);
    EXPECT_LE(view.laidOutBlocks(), 2u);
    view.toEnd();
    view.paint(p, look);
    // Twice the bound above: the two blocks from the top may still be kept when the two at the end
    // are laid out.
    EXPECT_LE(view.laidOutBlocks(), 4u);
    EXPECT_EQ(view.top().block, blocks - 1);
    // The bottom right of the last screen is the end of the file.
    EXPECT_EQ(view.offsetAt({799, 599}), line.size());

    // Pieces read back to back are the line, no letter lost or split.
    QString joined;
    // A letter cut at a block edge would show as replacement marks, and the joined text would no
    // longer match the start of the line.
    for (size_t i = 0; i < 3; ++i) joined += view.blockText(i);
    EXPECT_TRUE(QString::fromUtf8(line).startsWith(joined));
    EXPECT_TRUE(QString::fromUtf8(line).endsWith(view.blockText(blocks - 1)));
}

TEST_F(TextFiles, SelectionCopiesTheBytesAcrossLines) {
    ensureGuiApplication();
    const std::string text = "first line\r\nsecond\nthird\rfourth";
    TextView view;
    QFont font("DejaVu Sans");
    font.setPixelSize(14);
    view.setFont(font);
    view.setSize(600, 400);
    view.open(write("sel.txt", text));
    view.waitForIndex();

    // Press after "fir" on the first row, release after "th" on the third.
    const QFontMetrics fm(font);
    // Read after setFont(), as the row height comes from the font. Half a row is added so that the
    // points lie in the middle of a row.
    const int h = view.rowHeight();
    const uint64_t from = view.offsetAt({fm.horizontalAdvance("fir"), h / 2});
    const uint64_t to = view.offsetAt({fm.horizontalAdvance("th"), 2 * h + h / 2});
    EXPECT_EQ(from, 3u);
    // "first line" and CR LF take 12 bytes, "second" and LF take 7, so "third" begins at 19 and
    // two letters on is 21.
    EXPECT_EQ(to, 21u);
    view.select(to, from);  // dragged upwards: same text
    std::string copied;
    EXPECT_EQ(view.copySelection(copied), TextView::Copy::Copied);
    EXPECT_EQ(copied, "st line\r\nsecond\nth");

    view.selectAll();
    EXPECT_EQ(view.copySelection(copied), TextView::Copy::Copied);
    EXPECT_EQ(copied, text);
    view.select(5, 5);
    EXPECT_EQ(view.copySelection(copied), TextView::Copy::Empty);
    // Below the last row is the end of the text.
    EXPECT_EQ(view.offsetAt({3, 399}), text.size());
}

TEST_F(TextFiles, CopyIsRefusedOverSixtyFourMegabytes) {
    ensureGuiApplication();
    const std::string path = write("big.txt", "");
    // Growing an empty file leaves a hole that reads as zero bytes. One byte over the limit is the
    // smallest selection that has to be refused.
    ASSERT_EQ(::truncate(path.c_str(), TextView::kMaxCopyBytes + 1), 0);  // sparse: no disk used
    TextView view;
    view.open(path);
    view.selectAll();
    std::string copied = "untouched";
    EXPECT_EQ(view.copySelection(copied), TextView::Copy::TooLarge);
    EXPECT_TRUE(copied.empty());
    // The limit is on the length, not on the offsets: this range ends past kMaxCopyBytes but is 10
    // + 1 = 11 bytes long, so it is copied.
    view.select(TextView::kMaxCopyBytes - 10, TextView::kMaxCopyBytes + 1);
    EXPECT_EQ(view.copySelection(copied), TextView::Copy::Copied);
    EXPECT_EQ(copied, std::string(11, '\0'));
}

TEST_F(TextFiles, ScrollingStopsWithTheLastRowAtTheBottom) {
    ensureGuiApplication();
    std::string text;
    for (int i = 0; i < 100; ++i) text += "line " + std::to_string(i) + "\n";
    TextView view;
    view.open(write("rows.txt", text));
    view.waitForIndex();
    // The height is set in whole rows so that ten fit. Of 100 lines the last ten are blocks 90 to
    // 99, which makes 90 the furthest top.
    view.setSize(300, view.rowHeight() * 10);
    ASSERT_EQ(view.pageRows(), 10);
    EXPECT_EQ(view.lastTopBlock(), 90u);

    view.pageDown();
    EXPECT_EQ(view.top().block, 10u);
    view.scrollRows(-3);
    EXPECT_EQ(view.top().block, 7u);
    view.scrollRows(1000);
    EXPECT_EQ(view.top().block, 90u);
    view.toStart();
    EXPECT_EQ(view.top().block, 0u);
    view.toEnd();
    EXPECT_EQ(view.top().block, 90u);
    // Block 95 exists, but with it at the top five of the ten rows would be empty, so the view is
    // held at 90.
    view.scrollToBlock(95);
    EXPECT_EQ(view.top().block, 90u);
    view.scrollRows(-1000);
    EXPECT_EQ(view.top(), TextView::Pos{});
}

TEST_F(TextFiles, WrappedRowsScrollOneByOne) {
    ensureGuiApplication();
    TextView view;
    QFont font("DejaVu Sans");
    font.setPixelSize(14);
    view.setFont(font);
    const std::string words = "word word word word word word word word word word word word";
    view.setSize(QFontMetrics(font).horizontalAdvance("word word w"), view.rowHeight() * 2);
    view.open(write("wrap.txt", "top\n" + words + "\nlast\n"));
    view.waitForIndex();
    view.scrollRows(2);
    // One step goes from "top" to the first row of block 1, the second to its next row: a scroll
    // step is a row, not a block.
    EXPECT_EQ(view.top(), (TextView::Pos{1, 1}));
    EXPECT_EQ(view.blockText(1), QString::fromStdString(words));
    view.toEnd();
    EXPECT_EQ(view.top().block, 1u);  // the wrapped line's last row above "last"
    EXPECT_GT(view.top().row, 2);
}

TEST_F(TextFiles, EndIsFollowedWhileTheIndexIsBuilt) {
    ensureGuiApplication();
    std::string text;
    while (text.size() < (5u << 20)) text += "a line of a log that is long enough\n";
    TextView view;
    view.setSize(400, 300);
    view.open(write("follow.txt", text), 4096);
    // The order matters here: toEnd() comes before waitForIndex(), when more blocks may still be
    // found, and the view has to stay at the end as the end moves away.
    view.toEnd();
    view.waitForIndex();
    EXPECT_TRUE(view.progress().complete);
    EXPECT_EQ(view.top().block, view.lastTopBlock());
    // The line is 35 characters and an LF, and the text holds whole lines, so the division has no
    // remainder.
    EXPECT_EQ(view.blockCount(), text.size() / 36);
}

TEST_F(TextFiles, FileThatShrinksWhileShownDoesNoHarm) {
    ensureGuiApplication();
    std::string text;
    for (int i = 0; i < 5000; ++i) text += "row " + std::to_string(i) + "\n";
    const std::string path = write("shrink.txt", text);

    // The index reads up to where the file ends now, not where it ended when opened.
    auto source = std::make_shared<TextSource>(path);
    // Cut after the source was made and before the index reads it. 12 bytes are two lines of 6,
    // and the window of 7 ends inside the second.
    ASSERT_EQ(::truncate(path.c_str(), 12), 0);
    LineIndex index(source, LineIndex::kBlockBytes, 7);
    index.buildAll();
    EXPECT_TRUE(index.progress().complete);
    EXPECT_EQ(index.progress().count, 2u);  // "row 0", "row 1"
    EXPECT_EQ(index.progress().scanned, 12u);

    // Shown, then cut short: painting, scrolling, hit tests and copying see what is left.
    std::ofstream(path, std::ios::binary) << text;
    TextView view;
    view.setSize(400, 300);
    view.open(path);
    view.waitForIndex();
    view.scrollRows(40);
    ASSERT_EQ(::truncate(path.c_str(), 10), 0);
    QImage image(400, 300, QImage::Format_RGB32);
    QPainter p(&image);
    const TextViewLook look{Qt::black, Qt::white, Qt::blue, Qt::white};
    view.paint(p, look);
    view.toEnd();
    view.paint(p, look);
    // Just an upper bound, since the offset may still come from the lines known before the cut.
    EXPECT_LE(view.offsetAt({5, 5}), text.size());
    view.selectAll();
    std::string copied;
    // The selection may reach past the new end; the copy still succeeds and holds the ten bytes
    // left to read.
    EXPECT_EQ(view.copySelection(copied), TextView::Copy::Copied);
    EXPECT_EQ(copied, text.substr(0, 10));
}

TEST_F(TextFiles, EmptyAndUnreadableFilesShowNothing) {
    ensureGuiApplication();
    struct Case {
        const char* name;
        std::string path;
        std::string error;
    };
    const Case cases[] = {
        {"empty file", write("empty.txt", ""), ""},
        {"missing file", (dir.path() + "/missing.txt").toStdString(), "No such file or directory"},
        {"a folder", dir.path().toStdString(), "Is a directory"},
    };
    for (const Case& c : cases) {
        TextView view;
        view.setSize(200, 100);
        view.open(c.path);
        view.waitForIndex();
        EXPECT_EQ(view.path(), c.path) << c.name;
        EXPECT_EQ(view.error(), c.error) << c.name;
        EXPECT_EQ(view.blockCount(), 0u) << c.name;
        QImage image(200, 100, QImage::Format_RGB32);
        // Red is none of the colours passed to paint(), so a black pixel in the middle proves that
        // the background was drawn with nothing to show.
        image.fill(Qt::red);
        QPainter p(&image);
        view.paint(p, {Qt::black, Qt::white, Qt::blue, Qt::white});
        p.end();
        EXPECT_EQ(image.pixel(100, 50), QColor(Qt::black).rgb()) << c.name;
        // Both moves run with zero blocks, where a last block computed as count minus one would
        // wrap around in an unsigned type.
        view.toEnd();
        view.pageDown();
        EXPECT_EQ(view.offsetAt({10, 10}), 0u) << c.name;
    }
}

TEST_F(TextFiles, ClosingFreesTheFile) {
    ensureGuiApplication();
    TextView view;
    view.open(write("a.txt", "one\ntwo\n"));
    view.waitForIndex();
    view.setSize(200, 100);
    QImage image(200, 100, QImage::Format_RGB32);
    QPainter p(&image);
    view.paint(p, {Qt::black, Qt::white, Qt::blue, Qt::white});
    // Makes sure there is layout to drop; without it the zero after close() would prove nothing.
    EXPECT_GT(view.laidOutBlocks(), 0u);
    view.close();
    EXPECT_FALSE(view.isOpen());
    EXPECT_EQ(view.blockCount(), 0u);
    EXPECT_EQ(view.laidOutBlocks(), 0u);
    EXPECT_TRUE(view.path().empty());
}

// Control bytes show as their pictures, which few fonts have: a missing glyph is one and the
// same empty box for all of them. Each must be told from the others, and from its neighbours.
TEST_F(TextFiles, ControlBytesAreDrawnSoEachCanBeTold) {
    ensureGuiApplication();
    // Yellow for selected text, where the other tests use white, so that it can be told from
    // unselected text.
    const TextViewLook look{Qt::black, Qt::white, Qt::blue, Qt::yellow};
    auto shot = [&](const std::string& bytes, bool selected = false) {
        TextView view;
        view.setFont(crispFont());
        view.setSize(300, 60);
        view.open(write("c.txt", bytes));
        view.waitForIndex();
        if (selected) view.selectAll();
        QImage image(300, 60, QImage::Format_RGB32);
        // A new QImage holds undefined pixels. Filling it first means that a difference between
        // two shots comes from the drawing and not from leftover memory.
        image.fill(kOutside);
        QPainter p(&image);
        view.paint(p, look);
        return image;
    };
    const QRgb white = QColor(Qt::white).rgb();
    const int plainInk = pixelsOf(shot("xy"), QRect(0, 0, 300, 60), white);
    // An array of char, since a string built from a literal would stop at the NUL. Appending the
    // char below adds it as a byte.
    const char controls[] = {'\x00', '\x01', '\x07', '\x0b', '\x1b', '\x1f', '\x7f'};
    std::vector<QImage> shots;
    for (char c : controls) {
        shots.push_back(shot(std::string("x") + c + "y"));
        // Drawn with ink of its own, beside the letters around it.
        EXPECT_GT(pixelsOf(shots.back(), QRect(0, 0, 300, 60), white), plainInk + 20) << int(c);
    }
    for (size_t a = 0; a < shots.size(); ++a)
        for (size_t b = a + 1; b < shots.size(); ++b)
            EXPECT_NE(shots[a], shots[b])
                << int(controls[a]) << " and " << int(controls[b]) << " look alike";

    // Two in a row are two cells, the second one to the right of the first.
    const QImage one = shot("\x1b"), two = shot("\x1b\x1b");
    auto rightmostInk = [&](const QImage& img) {
        for (int x = img.width() - 1; x >= 0; --x)
            if (pixelsOf(img, QRect(x, 0, 1, img.height()), white) > 0) return x;
        return -1;
    };
    // Two pictures drawn in one place would share a right edge; the 10 pixels ask for a real step
    // aside.
    EXPECT_GT(rightmostInk(two), rightmostInk(one) + 10);

    // Selected, a picture takes the selection's colours like any letter.
    const QImage sel = shot("\x1b", true);
    // No white may be left, or part of the picture kept the colour of unselected text.
    EXPECT_EQ(pixelsOf(sel, QRect(0, 0, 300, 60), white), 0);
    EXPECT_GT(pixelsOf(sel, QRect(0, 0, 300, 60), QColor(Qt::yellow).rgb()), 20);
    EXPECT_GT(pixelsOf(sel, QRect(0, 0, 300, 60), QColor(Qt::blue).rgb()), 20);
}

}  // namespace
