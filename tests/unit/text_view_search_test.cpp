// The text view's search-side helpers: line numbers over long lines, going to a line,
// revealing and marking matches (across row breaks), following a file that grows, is
// truncated or replaced, and the list of matching lines.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "gui_app.h"
#include "viewers/line_index.h"
#include "viewers/match_list.h"
#include "viewers/text_search.h"
#include "viewers/text_view.h"

namespace {

class ViewFiles : public ::testing::Test {
protected:
    QTemporaryDir dir;
    std::string path = (dir.path() + "/log.txt").toStdString();

    void SetUp() override { ensureGuiApplication(); }

    void write(const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }
    void append(const std::string& bytes) {
        std::ofstream(path, std::ios::binary | std::ios::app) << bytes;
    }
    void open(TextView& view) {
        view.setSize(600, 200);
        view.open(path);
        view.waitForIndex();
    }
};

TEST_F(ViewFiles, LineNumbersCountLinesNotBlocks) {
    // Line 2 is long enough for several blocks of 16 bytes; the index is built in two halves.
    const std::string long2(100, 'x');
    write("one\n" + long2 + "\nthree\r\nfour\rfive\n" + long2 + long2 + "\nlast");
    for (const uint64_t split : {uint64_t{1} << 40, uint64_t{32}}) {
        LineIndex index(std::make_shared<TextSource>(path), 16, 64, split);
        index.scanFirst(0);
        index.startWorker();
        index.wait();
        const size_t count = index.progress().count;
        std::vector<uint64_t> numbers;
        for (size_t b = 0; b < count; ++b) numbers.push_back(index.lineNumberOf(b));
        // Each line's first block, found back from its number.
        for (uint64_t line = 1; line <= 7; ++line) {
            const size_t b = index.blockOfLine(line, count);
            EXPECT_FALSE(index.continues(b)) << line;
            EXPECT_EQ(index.lineNumberOf(b), line) << line;
        }
        EXPECT_EQ(numbers.front(), 1u);
        EXPECT_EQ(numbers.back(), 7u);
        EXPECT_TRUE(std::is_sorted(numbers.begin(), numbers.end()));
        EXPECT_EQ(index.blockOfLine(99, count), count - 1);  // past the end: the last
        EXPECT_EQ(index.blockOfLine(0, count), 0u);
    }
}

TEST_F(ViewFiles, GoToLineAndRevealAnOffset) {
    std::string text;
    for (int i = 1; i <= 500; ++i) text += "line " + std::to_string(i) + "\n";
    write(text);
    TextView view;
    open(view);
    view.toLine(250);
    EXPECT_EQ(view.topLine(), 250u);
    EXPECT_EQ(view.blockText(view.top().block), "line 250");
    view.toLine(100000);  // past the last line: the end
    EXPECT_TRUE(view.atEnd());

    // An offset far below the screen comes up a third of a page down.
    const uint64_t at = text.find("line 400\n");
    view.toStart();
    ASSERT_TRUE(view.reveal(at));
    EXPECT_EQ(view.top().block, 399u - static_cast<size_t>(view.pageRows() / 3));
    // Revealing what is on screen does not scroll.
    const TextView::Pos before = view.top();
    ASSERT_TRUE(view.reveal(at + 2));
    EXPECT_EQ(view.top(), before);
    EXPECT_EQ(view.lineNumberAt(at), 400u);
}

TEST_F(ViewFiles, MarksCoverMatchesAcrossRowBreaks) {
    // A line of 40000 bytes: blocks of 16 KiB, a match straddling the first break.
    std::string line(40000, '.');
    line.replace(16384 - 2, 5, "MATCH");
    line.replace(100, 5, "MATCH");
    write("MATCH first\n" + line + "\n");
    TextView view;
    open(view);
    view.setMarks(
        std::make_shared<TextMatcher>(SearchQuery{"match", SearchQuery::Mode::Text, true}));
    EXPECT_EQ(view.marksOf(0), (std::vector<MatchFound>{{0, 5}}));
    const uint64_t l = 12;  // where the long line starts
    ASSERT_TRUE(view.blockCount() >= 4);
    EXPECT_FALSE(view.source() == nullptr);
    // Block 1 is the line's first piece, block 2 continues it: both show the straddling one.
    std::vector<MatchFound> first = view.marksOf(1);
    std::vector<MatchFound> second = view.marksOf(2);
    EXPECT_EQ(first, (std::vector<MatchFound>{{l + 100, l + 105}, {l + 16382, l + 16387}}));
    ASSERT_FALSE(second.empty());
    EXPECT_EQ(second.front(), (MatchFound{l + 16382, l + 16387}));
    view.setMarks(nullptr);
    EXPECT_TRUE(view.marksOf(1).empty());
}

TEST_F(ViewFiles, FollowTakesUpAppendsTruncationAndReplacement) {
    write("one\ntwo\n");
    TextView view;
    open(view);
    view.toEnd();
    ASSERT_EQ(view.checkFile(), TextView::Change::None);

    struct Step {
        const char* name;
        std::function<void()> act;
        TextView::Change change;
        std::vector<QString> shown;
    };
    const Step steps[] = {
        {"a whole line",
         [&] { append("three\n"); },
         TextView::Change::Grew,
         {"one", "two", "three"}},
        {"half a line",
         [&] { append("fo"); },
         TextView::Change::Grew,
         {"one", "two", "three", "fo"}},
        {"its rest",
         [&] { append("ur\nfive"); },
         TextView::Change::Grew,
         {"one", "two", "three", "four", "five"}},
        {"truncated",
         [&] {
             ::truncate(path.c_str(), 0);
             append("new\n");
         },
         TextView::Change::Truncated,
         {"new"}},
        {"replaced",
         [&] {
             const std::string other = path + ".new";
             std::ofstream(other, std::ios::binary) << "rotated\nfile\n";
             std::rename(other.c_str(), path.c_str());
         },
         TextView::Change::Replaced,
         {"rotated", "file"}},
    };
    for (const Step& s : steps) {
        s.act();
        EXPECT_EQ(view.checkFile(), s.change) << s.name;
        view.waitForIndex();
        std::vector<QString> shown;
        for (size_t i = 0; i < view.blockCount(); ++i) shown.push_back(view.blockText(i));
        EXPECT_EQ(shown, s.shown) << s.name;
        EXPECT_TRUE(view.atEnd()) << s.name;
        EXPECT_EQ(view.checkFile(), TextView::Change::None) << s.name;
    }
}

TEST_F(ViewFiles, FollowOfAnEmptyFile) {
    write("");
    TextView view;
    open(view);
    EXPECT_EQ(view.blockCount(), 0u);
    append("first\n");
    EXPECT_EQ(view.checkFile(), TextView::Change::Grew);
    view.waitForIndex();
    ASSERT_EQ(view.blockCount(), 1u);
    EXPECT_EQ(view.blockText(0), "first");
}

TEST_F(ViewFiles, MatchListRowsHoldLineNumbersAndText) {
    std::string text;
    for (int i = 1; i <= 300; ++i)
        text += (i % 100 == 0 ? "hit " : "row ") + std::to_string(i) + "\r\n";
    write(text);
    TextView view;
    open(view);
    TextSearch search(view.source(), std::make_shared<TextMatcher>(SearchQuery{"hit"}));
    search.run();
    const std::vector<MatchList::Row> rows = MatchList::rows(search, view, 0, 10);
    ASSERT_EQ(rows.size(), 3u);
    for (size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(rows[k].lineNumber, 100 * (k + 1));
        EXPECT_EQ(rows[k].text, QString("hit %1").arg(100 * (k + 1)));
        EXPECT_EQ(rows[k].lineStart, text.find("hit " + std::to_string(100 * (k + 1))));
    }
    EXPECT_EQ(MatchList::rows(search, view, 2, 10).size(), 1u);

    MatchList list;
    list.move(5, 3, 2);
    EXPECT_EQ(list.current(), 2u);
    EXPECT_EQ(list.top(), 1u);
    list.move(-1, 3, 2);
    EXPECT_EQ(list.current(), 1u);
    EXPECT_EQ(list.top(), 1u);
    list.move(-1, 3, 2);
    EXPECT_EQ(list.top(), 0u);
}

}  // namespace

namespace {

TEST_F(ViewFiles, ASearchTakesUpLinesAppendedWhileTheFileIsFollowed) {
    // UTF-8, and a file read as Windows-1252, which is searched another way.
    for (const std::string enc : {"", "caf\xE9 "}) {
        SCOPED_TRACE(enc.empty() ? "UTF-8" : "Windows-1252");
        write(enc + "one match\nnothing here\n");
        TextView view;
        open(view);
        auto matcher = std::make_shared<TextMatcher>(SearchQuery{"match"});
        TextSearch search(view.source(), matcher, view.progress().total);
        search.start();
        search.wait();
        ASSERT_EQ(search.progress().lines, 1u);
        EXPECT_FALSE(search.extend(view.progress().total));  // nothing new
        const uint64_t oldEnd = view.progress().total;
        append("two matches match\nno\nlast match");
        ASSERT_EQ(view.checkFile(), TextView::Change::Grew);
        view.waitForIndex();
        ASSERT_TRUE(search.extend(view.progress().total));
        search.wait();
        const TextSearch::Progress p = search.progress();
        EXPECT_TRUE(p.complete);
        EXPECT_EQ(p.matches, 4u);
        ASSERT_EQ(p.lines, 3u);
        EXPECT_EQ(search.lineStart(1), oldEnd);
        EXPECT_EQ(*view.lineNumberAt(search.lineStart(2)), 5u);
        // Stepping reaches the new ones.
        const std::optional<MatchFound> m = findMatch(*view.source(), search, oldEnd + 12, true);
        ASSERT_TRUE(m);
        EXPECT_EQ(m->from, oldEnd + 12);
    }
}

TEST_F(ViewFiles, AnExpressionAcrossALineEndCountsWhatSteppingFinds) {
    // No literal to look for first: the expression runs over whole windows, where it could
    // match from one line into the next; the view reads lines one at a time.
    write("foo\ntwo\nfoo two\nxo\r\nto t o t\n");
    TextView view;
    open(view);
    auto matcher =
        std::make_shared<TextMatcher>(SearchQuery{"[o]\\s+[t]", SearchQuery::Mode::Regex});
    ASSERT_TRUE(matcher->prefilter().empty());
    TextSearch search(view.source(), matcher);
    search.run();
    const TextSearch::Progress p = search.progress();
    EXPECT_EQ(p.matches, 3u);
    ASSERT_EQ(p.lines, 2u);
    EXPECT_EQ(*view.lineNumberAt(search.lineStart(0)), 3u);
    EXPECT_EQ(*view.lineNumberAt(search.lineStart(1)), 5u);
    // Every match counted is one a step lands on, in order.
    std::vector<uint64_t> steps;
    uint64_t at = 0;
    for (std::optional<MatchFound> m; (m = findMatch(*view.source(), search, at, true));) {
        steps.push_back(m->from);
        at = m->from + 1;
    }
    EXPECT_EQ(steps, (std::vector<uint64_t>{10, 21, 25}));
}

}  // namespace
