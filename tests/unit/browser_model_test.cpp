/*
 * Drives a BrowserModel directly: tests give it link lines, then search, select, sort, edit or
 * load, and check the state it leaves behind. Two kinds of index run through the checks:
 * selectedRow counts within results, while selectedLink counts within the whole link list. The
 * memo fields are expected to follow selectedLink. The fixture swaps the model's hooks for lambdas
 * that count paints, record file searches and return a fixed random number, so outcomes can be
 * compared exactly.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QTemporaryDir>
#include <algorithm>
#include <fstream>
#include <optional>

#include "browser/browser_model.h"
#include "links/link_file.h"

namespace {

// Fields are separated by ^: path, tag, count and two dates, with the later ones optional. Tests
// refer to these lines by the index at the right, so inserting or reordering a line shifts the
// expected values. Eight lines are enough for searches to filter, which they don't do with five or
// fewer.
const std::vector<std::string> kLines = {
    "https://news.example/a^news^3^22.05.27 14:03:09^22.05.27 14:03:09",       // 0
    "https://wiki.example/straße^wiki^0^21.01.02 10:00:00^21.01.02 10:00:00",  // 1
    "/home/u/Downloads^.dir^0^22.01.01 00:00:00^22.01.01 00:00:00",            // 2
    "/home/u/docs^.dir",                                                       // 3
    "a note about news^.text",                                                 // 4
    "Items found^-translation-items-found",                                    // 5
    "search terms^tag1",                                                       // 6
    "#1E2227^-settings-Color-Main",                                            // 7
};

class BrowserModelTest : public ::testing::Test {
protected:
    // A failed ASSERT here also keeps the test body from running, so no test goes on without its
    // temporary folder.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // A constant keeps the order of ties repeatable from run to run; the test that is about
        // ties installs its own generator.
        m.hooks.random = [] { return 42; };
        m.hooks.paint = [this] { ++paints; };
        m.hooks.fileSearch = [this](const std::string& t) { fileSearches.push_back(t); };
        m.linkFilePath = linkFilePathIn(dir.path().toStdString());
        m.visibleRows = 20;
    }
    // Assigns only the link list. A test that looks at rows must fill the results afterwards,
    // usually by a search.
    void use(const std::vector<std::string>& lines) { m.links.assign(lines); }
    // Turns expected link indexes into line text, the form in which results.copyLines() gives the
    // visible rows.
    std::vector<std::string> linesAt(const std::vector<int>& idx) const {
        std::vector<std::string> out;
        for (int i : idx) out.emplace_back(m.links.line(i));
        return out;
    }

    QTemporaryDir dir;
    BrowserModel m;
    int paints = 0;
    std::vector<std::string> fileSearches;
};

// The words "Items found" come from the translation line at index 5 of kLines, so this caption
// fits only lists that hold that line.
std::string caption(int n) { return "[ESC] [X] Items found: " + std::to_string(n); }

TEST_F(BrowserModelTest, SearchRules) {
    // Every case starts from the ".dir" search with its second row selected.
    const std::vector<int> before = {2, 3};
    // The length limit counts UTF-8 bytes, not letters: "é" is two bytes and does nothing, "aß" is
    // three and filters. Where eight rows go with caption(2), the count is left over from the
    // ".dir" search, as showing all links does not renew it. A lower-case "-f" at the end hands
    // the trimmed rest to the file search and leaves the rows alone.
    const struct {
        const char* name;
        std::string text;
        std::vector<int> want;  // LinkList indexes shown
        int wantRow;
        std::string wantCaption;
        std::optional<std::string> wantFileSearch;
        std::string wantSearchText;
    } cases[] = {
        {"empty shows all, keeps the row", "", {0, 1, 2, 3, 4, 5, 6, 7}, 1, caption(2), {}, ""},
        {"Search shows all", "Search", {0, 1, 2, 3, 4, 5, 6, 7}, 1, caption(2), {}, "Search"},
        {"trimmed Search", " \tSearch\r\n", {0, 1, 2, 3, 4, 5, 6, 7}, 1, caption(2), {}, "Search"},
        {"SEARCH is an ordinary search", "SEARCH", {6}, 0, caption(1), {}, "SEARCH"},
        {"two bytes change nothing", "ne", before, 1, caption(2), {}, "ne"},
        {"one two-byte letter changes nothing", "é", before, 1, caption(2), {}, "é"},
        {"three bytes filter", "aß", {1}, 0, caption(1), {}, "aß"},
        {"plain word", "news", {0, 4}, 0, caption(2), {}, "news"},
        {"case-insensitive", "NeWs", {0, 4}, 0, caption(2), {}, "NeWs"},
        {"non-ASCII upper-cased", "STRASSE", {1}, 0, caption(1), {}, "STRASSE"},
        {"across the separator", "ße^wi", {1}, 0, caption(1), {}, "ße^wi"},
        {"dates", "22.05", {0}, 0, caption(1), {}, "22.05"},
        {"settings keys", "-settings", {7}, 0, caption(1), {}, "-settings"},
        {"no hit keeps the selection", "zzzz", {}, 1, caption(0), {}, "zzzz"},
        {"-f goes to the file search", "news -f", before, 1, caption(2), "news", "news -f"},
        {"-f without a space", "news-f", before, 1, caption(2), "news", "news-f"},
        {"-f after one letter", "x-f", before, 1, caption(2), "x", "x-f"},
        {"-f alone is too short", "-f", before, 1, caption(2), {}, "-f"},
        {"-F is a link search", "news -F", {}, 1, caption(0), {}, "news -F"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The model is shared by the cases, so list, recorded file searches, rows and selection
        // are all put back before each one.
        use(kLines);
        fileSearches.clear();
        m.searchLinks(".dir");
        m.selectRow(1);
        // Row 1 of the ".dir" hits {2, 3} is link 3. The cases that keep the selection are only
        // meaningful from this start.
        ASSERT_EQ(m.selectedLink, 3);

        m.searchLinks(c.text);
        EXPECT_EQ(m.results.copyLines(), linesAt(c.want));
        EXPECT_EQ(m.selectedRow, c.wantRow);
        EXPECT_EQ(m.countCaption, c.wantCaption);
        EXPECT_EQ(m.searchText, c.wantSearchText);
        if (c.wantFileSearch)
            EXPECT_EQ(fileSearches, std::vector<std::string>({*c.wantFileSearch}));
        else
            EXPECT_TRUE(fileSearches.empty());
        // The editor boxes show the selected link.
        const FavRecord sel = m.links.readLink(m.selectedLink);
        // This holds for the case without hits too: the selection stays on link 3 and the boxes go
        // on showing it.
        EXPECT_EQ(m.memoPath, sel.path);
        EXPECT_EQ(m.memoTag, sel.tag);
        // After a search without hits selectedRow still has its old value, 1, and there is no row
        // to index with it.
        if (!m.results.empty()) {
            EXPECT_EQ(m.links.line(m.selectedLink), m.results[m.selectedRow]);
        }
    }
}

TEST_F(BrowserModelTest, NoHitPaintsAndKeepsOldSelection) {
    use(kLines);
    m.searchLinks("wiki");
    ASSERT_EQ(m.memoPath, "https://wiki.example/straße");
    // Only an increase is checked, so the model may paint more than once per search.
    const int paintsBefore = paints;
    m.searchLinks("nothing like it");
    EXPECT_TRUE(m.results.empty());
    EXPECT_EQ(m.selectedLink, 1);
    EXPECT_EQ(m.memoPath, "https://wiki.example/straße");
    EXPECT_EQ(m.memoTag, "wiki");
    EXPECT_GT(paints, paintsBefore);
    // Selecting on an empty result does nothing.
    m.selectRow(0);
    // On a filled list -1 means the last row; with no rows there is nothing to wrap to, and the
    // selection must stay.
    m.selectRow(-1);
    EXPECT_EQ(m.selectedLink, 1);
}

TEST_F(BrowserModelTest, FiveLinesOrFewerNeverFilter) {
    // Indexes 0 to 4, which leaves out the translation line at 5. "wiki" would match one of these
    // lines, yet all five stay visible and the caption stays empty.
    std::vector<std::string> lines(kLines.begin(), kLines.begin() + 5);
    use(lines);
    m.searchLinks("");
    m.searchLinks("wiki");
    EXPECT_EQ(m.results.size(), 5);
    EXPECT_EQ(m.countCaption, "");

    lines.push_back("sixth^x");
    use(lines);
    m.searchLinks("wiki");
    EXPECT_EQ(m.results.copyLines(), linesAt({1}));
    EXPECT_EQ(m.countCaption, "[ESC] [X] : 1");  // no translation line among them
}

// Shows all 60 lines in list order, so that row number, link index and the number in the text are
// the same. The view scrolls when the row lies above topRow or more than the margin below it, the
// margin being 0.85 times visibleRows, rounded. The new top is then row - 8 whatever the height,
// and it may be negative: row 4 gives -4.
TEST_F(BrowserModelTest, SelectRowWrapsAndScrolls) {
    std::vector<std::string> lines;
    for (int i = 0; i < 60; ++i) lines.push_back("line " + std::to_string(i) + "^t");
    use(lines);
    m.searchLinks("");
    const struct {
        int visibleRows, topRow, row;
        int wantRow, wantTop;
    } cases[] = {
        {10, 0, 8, 8, 0},                        // margin 8.5 rounds to even: 8; 0 + 8 < 8 is false
        {10, 0, 9, 9, 1},                        // 0 + 8 < 9: scroll to row - 8
        {10, 5, 4, 4, -4},                       // above the top row
        {10, 5, 5, 5, 5},    {10, 0, 60, 0, 0},  // past the end wraps to the top
        {10, 0, -1, 59, 51},                     // -1 is the last row
        {10, 0, -7, 59, 51}, {50, 0, 42, 42, 0},  // margin 42.5 rounds to even: 42
        {50, 0, 43, 43, 35}, {3, 0, 3, 3, 0},     // margin 2.55 rounds to 3
        {3, 0, 4, 4, -4},    {0, 0, 0, 0, 0},    {0, 0, 1, 1, -7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.visibleRows << "/" << c.topRow << "/" << c.row);
        m.visibleRows = c.visibleRows;
        // Set directly, because each case would otherwise start from the scroll position the one
        // before it left.
        m.topRow = c.topRow;
        m.selectRow(c.row);
        EXPECT_EQ(m.selectedRow, c.wantRow);
        EXPECT_EQ(m.topRow, c.wantTop);
        EXPECT_EQ(m.selectedLink, c.wantRow);
        EXPECT_EQ(m.memoPath, "line " + std::to_string(c.wantRow));
    }
}

TEST_F(BrowserModelTest, ClearingKeepsTheRowNumberNotTheLink) {
    use(kLines);
    m.searchLinks("news");  // rows: 0, 4
    m.selectRow(1);
    ASSERT_EQ(m.selectedLink, 4);
    // Clearing the search selects row 1 again, now in the full list, so the selection moves from
    // link 4 to link 1.
    m.searchLinks("");
    EXPECT_EQ(m.selectedRow, 1);
    EXPECT_EQ(m.selectedLink, 1);
    EXPECT_EQ(m.memoTag, "wiki");

    // A row number past the new end wraps to the top.
    m.searchLinks("-settings");
    EXPECT_EQ(m.selectedLink, 7);
    // Written past selectRow, which would have wrapped the number at once; this way the next
    // search meets a row that its eight lines don't have.
    m.selectedRow = 99;
    m.searchLinks("Search");
    EXPECT_EQ(m.selectedRow, 0);
}

// A row is traced back to its link by its text, so rows 0 and 1 both lead to index 3, the last
// line reading "dup^x". Seven lines are used because a list of five would not be filtered.
TEST_F(BrowserModelTest, IdenticalLinesResolveToTheLaterOne) {
    use({"dup^x", "a^1", "b^2", "dup^x", "c^3", "d^4", "dup^y"});
    m.searchLinks("dup");
    ASSERT_EQ(m.results.copyLines(), std::vector<std::string>({"dup^x", "dup^x", "dup^y"}));
    for (int row : {0, 1}) {
        m.selectRow(row);
        EXPECT_EQ(m.selectedLink, 3);
    }
    m.selectRow(2);
    EXPECT_EQ(m.selectedLink, 6);
    EXPECT_EQ(m.rowOfLine("dup^x"), 1);
    EXPECT_EQ(m.rowOfLine("DUP^X"), -1);  // exact text only
    EXPECT_EQ(m.linkIndexOfLine("dup^x"), 3);
}

TEST_F(BrowserModelTest, SelectLinkClampsToTheLastLine) {
    use(kLines);
    m.selectLink(99);
    EXPECT_EQ(m.selectedLink, 7);
    m.selectLink(-1);
    EXPECT_EQ(m.selectedLink, 7);
    EXPECT_EQ(m.memoPath, "#1E2227");
    // With no last line to clamp to, the index becomes -1 and both boxes are emptied.
    use({});
    m.selectLink(0);
    EXPECT_EQ(m.selectedLink, -1);
    EXPECT_EQ(m.memoPath, "");
    EXPECT_EQ(m.memoTag, "");
}

// The first ".dir" row whose last path part is "downloads" in any case wins, then the first ".dir"
// row, then -1. The tag itself is compared exactly: in the second case row 1 is passed over for
// its ".DIR", and row 3 beats the plain folder at row 2.
TEST_F(BrowserModelTest, FolderStartRow) {
    const struct {
        const char* name;
        std::vector<std::string> rows;
        int want;
    } cases[] = {
        {"downloads first", {"/a/b^.dir", "/x/DownLoads^.dir", "/y/downloads^.dir"}, 1},
        {"case-insensitive, non-dir skipped",
         {"/a/downloads^.text", "/a/downloads^.DIR", "/a/b^.dir", "/c/DOWNLOADS^.dir"},
         3},
        {"bare name", {"note^.text", "Downloads^.dir"}, 1},
        {"only a part of the name", {"/a/my-downloads^.dir", "/a/downloads-old^.dir"}, 0},
        {"first folder without downloads", {"x^tag", "/a/b^.dir", "/c^.dir"}, 1},
        {"no folder", {"x^tag", "/downloads^.text"}, -1},
        {"empty", {}, -1},
    };
    for (const auto& c : cases) {
        m.links.assign(c.rows);
        // Fills the rows without a search, so each row number equals the position in the table.
        m.results.assign(m.links, m.links.slotOrder());
        EXPECT_EQ(m.folderStartRow(), c.want) << c.name;
    }
}

TEST_F(BrowserModelTest, SortByPathKeepsTheSelectedLink) {
    use(kLines);
    m.searchLinks("");
    m.selectRow(6);
    // A copy of the text, since sorting moves lines and the old index may then name another link.
    const std::string selected(m.links.line(m.selectedLink));
    ASSERT_EQ(selected, "search terms^tag1");

    m.setSortKey(SortKey::Path);
    m.sortLinks();
    EXPECT_EQ(m.links.line(m.selectedLink), selected);
    EXPECT_EQ(m.results[m.selectedRow], selected);
    EXPECT_EQ(m.memoPath, "search terms");
    EXPECT_EQ(m.labels.path, "==  ==");  // no "sort-by-path" translation line here
    EXPECT_EQ(m.links.line(0), "#1E2227^-settings-Color-Main");

    // Any other key selects the first row.
    m.setSortKey(SortKey::Tag);
    // The Tag order puts "-settings-Color-Main" first because '-' sorts before the '.' of ".dir"
    // and ".text".
    m.sortLinks();
    EXPECT_EQ(m.selectedRow, 0);
    EXPECT_EQ(m.selectedLink, 0);
    EXPECT_EQ(m.links.line(0), kLines[7]);  // "-settings-" sorts before "-translation-"
}

TEST_F(BrowserModelTest, SortReappliesTheSearchText) {
    use(kLines);
    m.searchLinks("news");
    m.setSortKey(SortKey::Path);
    // Sorting runs the stored search again, so the two hits remain filtered and appear in path
    // order, "a note" before "https".
    m.sortLinks();
    ASSERT_EQ(m.results.size(), 2);
    EXPECT_EQ(m.results[0], "a note about news^.text");
    EXPECT_EQ(m.results[1], kLines[0]);
}

TEST_F(BrowserModelTest, NoSortKeyBecomesDateAdded) {
    use(kLines);
    // The key is optional; sorting without one sets DateA instead of leaving the list as it is.
    m.sortKey.reset();
    m.sortLinks();
    EXPECT_EQ(m.sortKey, SortKey::DateA);
    EXPECT_EQ(m.links.line(0), kLines[0]);  // 22.05.27 is the newest date
}

// A change moves only the changed line into place: every other line keeps its order, equal
// keys included, although each sort draws a new random seed for the ties.
TEST_F(BrowserModelTest, AChangeMovesOnlyTheChangedLine) {
    // The dates are all equal and the counts form three groups of ten, so nearly the whole order
    // is decided by ties.
    std::vector<std::string> lines;
    for (int i = 0; i < 30; ++i)
        lines.push_back("https://p" + std::to_string(i) + ".example^t^" + std::to_string(i % 3) +
                        "^22.05.27 14:03:09^22.05.27 14:03:09");
    uint64_t seed = 0;
    // A different number on each draw would reshuffle the ties if an edit sorted the list anew.
    m.hooks.random = [&seed] { return ++seed; };
    // The same moment as in the lines, so a date taken from this clock ties with theirs.
    m.hooks.now = [] { return QDateTime(QDate(2022, 5, 27), QTime(14, 3, 9)); };
    // The list without the lines whose Path is one of these.
    auto without = [this](std::vector<std::string> paths) {
        std::vector<std::string> out;
        for (const std::string& l : m.links.copyLines())
            if (std::find(paths.begin(), paths.end(), std::string(fieldOf(l, 0))) == paths.end())
                out.push_back(l);
        return out;
    };
    for (const SortKey order : {SortKey::DateA, SortKey::Count, SortKey::DateM}) {
        // Starts over for each order, as the previous round added a link and changed a count.
        use(lines);
        m.setSortKey(order);
        m.sortLinks();
        const std::vector<std::string> sorted = m.links.copyLines();
        ASSERT_TRUE(m.addWebLink("https://new.example"));
        EXPECT_EQ(without({"https://new.example"}), sorted) << sortKeyText(order);

        const std::vector<std::string> before = without({"https://p7.example"});
        // p7 starts with count 1 (7 % 3), so under the Count order the change to 2 takes it into
        // another group. The index is looked up afresh because sorting and adding have moved the
        // lines.
        ASSERT_TRUE(m.setCount(m.links.findByPath("https://p7.example"), "2"));
        EXPECT_EQ(without({"https://p7.example"}), before) << sortKeyText(order);
    }
}

TEST_F(BrowserModelTest, LoadSortsByDateAdded) {
    {
        // Binary mode writes "\r\n" unchanged on any platform. The block closes the stream, so the
        // text is on disk before loadLinks reads it.
        std::ofstream out(m.linkFilePath, std::ios::binary);
        for (const auto& l : kLines) out << l << "\r\n";
    }
    ASSERT_TRUE(m.loadLinks());
    EXPECT_EQ(m.sortKey, SortKey::DateA);
    ASSERT_EQ(m.links.size(), 8);
    // Newest first: 22.05.27, 22.01.01, then 21.01.02, which is indexes 0, 2 and 1 of the file.
    EXPECT_EQ(m.links.line(0), kLines[0]);
    EXPECT_EQ(m.links.line(1), kLines[2]);
    EXPECT_EQ(m.links.line(2), kLines[1]);
    EXPECT_EQ(m.results.size(), 8);
    EXPECT_EQ(m.selectedRow, 0);
    EXPECT_EQ(m.memoPath, "https://news.example/a");
    EXPECT_EQ(m.labels.dateA, "==  ==");
}

}  // namespace
