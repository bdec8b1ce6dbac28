/*
 * Checks that a bookmark file parsed in two parts gives the same lines, counts and answers as one
 * parsed in a single reading. readWhole() makes the reference with one collector; readInTwoAt()
 * gives each part its own collector and joins them afterwards, the later part behind the first.
 * The small cases are tried at every byte offset, and two big generated files go through
 * collectBookmarksFrom() on disk. A split is only allowed, not promised: where the place does not
 * suit, the first part has to deliver everything.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "file_bytes.h"
#include "temp_folder.h"
#include "transfer/bookmark_html.h"
#include "transfer/bookmark_import.h"
#include "transfer/bookmark_source.h"

namespace {

// Bookmarks without a date get this time. It is fixed and shared by the collectors, so that lines
// from different readings can be compared as text.
const std::string kSplitTime = "22.05.27 14:03:09";

struct SplitOutcome {
    BookmarkHtmlResult result;
    std::vector<std::string> lines;
    ImportCounts counts;
    bool split = false;
};

SplitOutcome readWhole(const std::string& html) {
    SplitOutcome o;
    ImportCollector c(kSplitTime);
    o.result = parseBookmarkHtml(html, [&](ImportedBookmark& b) {
        c.add(b);
        return true;
    });
    o.lines = c.lines();
    o.counts = c.counts();
    return o;
}

// Asks for a split at one byte offset. The parser reports through o.split whether it really split
// there, and the outcome is taken from the first collector in both cases.
SplitOutcome readInTwoAt(const std::string& html, size_t at) {
    SplitOutcome o;
    // Two collectors, because the parts run on separate threads: each callback touches only its
    // own one and needs no lock. An address that occurs in both parts is therefore not noticed
    // until they are joined.
    ImportCollector first(kSplitTime), second(kSplitTime);
    o.result = parseBookmarkHtmlInTwo(
        html, at,
        [&](ImportedBookmark& b) {
            first.add(b);
            return true;
        },
        [&](ImportedBookmark& b) {
            second.add(b);
            return true;
        },
        o.split);
    // Joins only after a real split. Without one, first must already hold the whole file, and the
    // comparison with readWhole() would show any link that went to second instead. The order
    // matters too: second holds what comes later in the file.
    if (o.split) first.appendLater(second);
    // After a join nothing may be left behind in second; without a split its contents are not
    // looked at.
    EXPECT_TRUE(second.batch().empty() || !o.split);
    o.lines = first.lines();
    o.counts = first.counts();
    return o;
}

const std::string kSplitHead = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<H1>Bookmarks</H1>\n";

struct SplitCase {
    const char* name;
    std::string html;
    bool splits;  // some place splits it
};

// Shapes that could make a reader started in the middle differ from one that read it all.
const std::vector<SplitCase>& splitCases() {
    // Static, so the html references that tests keep stay valid. Tests also pick cases 0 and 1 by
    // position, so a new case belongs at the end.
    static const std::vector<SplitCase> cases = {
        {"nested folders, tags, entities and duplicates on both sides",
         kSplitHead +
             "<DL><p>\n<DT><H3>Outer &amp; co</H3>\n<DL><p>\n"
             "<DT><A HREF=\"https://a.example/\" ADD_DATE=\"1600000000\" TAGS=\"x,y\">A &lt;1&gt;"
             "</A>\n<DD>About a\n"
             "<DT><H3>Inner</H3>\n<DL><p>\n"
             "<DT><A HREF=\"https://b.example/\" LAST_VISIT=\"1600000500\">B</A>\n"
             "<DT><A HREF=\"https://A.example/\">A again</A>\n"
             "</DL><p>\n<HR>\n"
             "<DT><A HREF=\"javascript:void(0)\">Script</A>\n"
             "<DT><A HREF=\"https://b.example/\">B again</A>\n"
             "</DL><p>\n"
             "<DT><A HREF=\"file:///home/u/docs\">Docs</A>\n"
             "<DT><A HREF=\"https://c.example/\">C</A>\n</DL><p>\n",
         true},
        {"a link item inside a comment and inside a quoted value",
         kSplitHead + "<DL><p>\n<DT><H3>F</H3>\n<DL><p>\n"
                      "<!-- <DT><A HREF=\"https://commented.example/\">no</A> -->\n"
                      "<DT><A HREF=\"https://a.example/\" TAGS=\"<DT><A HREF=x>\">A</A>\n"
                      "<DT><A HREF=\"https://b.example/\">B</A>\n</DL><p>\n</DL><p>\n",
         true},
        {"titles and folder names left open, a folder without a list",
         kSplitHead + "<DL><p>\n<DT><H3>Open name\n<DT><A HREF=\"https://a.example/\">open title\n"
                      "<DT><H3>Lonely</H3>\n"
                      "<DT><A HREF=\"https://b.example/\">B <p> text</A>\n"
                      "<DT><A HREF=\"https://d.example/\">open before a link\n"
                      "<DT><A HREF=\"https://e.example/\">e</A>\n"
                      "<DT><H3>Kept</H3>\n<DL><p>\n"
                      "<dt><a href='https://c.example/'>c</a>\n"
                      "</DL><p>\n</DL><p>\n",
         true},
        {"stray closing lists, lower case, CR LF and a byte-order mark",
         "\xEF\xBB\xBF<dl><p>\r\n<dt><h3>One</h3>\r\n<dl><p>\r\n"
         "<dt><a href=\"https://a.example/\">a</a>\r\n</dl><p>\r\n</dl><p>\r\n</dl><p>\r\n"
         "<dt><a href=\"https://b.example/\">b</a>\r\n<dt><a href=\"https://c.example/\">c</a>\r\n",
         true},
        {"no bookmark file: links without a list or a doctype",
         "<DT><A HREF=\"https://a.example/\">a</A>\n<DT><A HREF=\"https://b.example/\">b</A>\n",
         true},
    };
    return cases;
}

}  // namespace

// At every place of each file, split or not, the lines, counts and answers are those of one
// reading.
TEST(BookmarkHtmlInTwo, EverySplitGivesWhatOneReadingGives) {
    for (const SplitCase& c : splitCases()) {
        const SplitOutcome whole = readWhole(c.html);
        int splits = 0;
        // Includes offset 0 and the very end of the text, where one of the parts would have
        // nothing to read.
        for (size_t at = 0; at <= c.html.size(); ++at) {
            const SplitOutcome two = readInTwoAt(c.html, at);
            splits += two.split;
            EXPECT_EQ(two.lines, whole.lines) << c.name << " at " << at;
            EXPECT_EQ(two.counts, whole.counts) << c.name << " at " << at;
            EXPECT_EQ(two.result.isBookmarkFile, whole.result.isBookmarkFile) << c.name << at;
            EXPECT_EQ(two.result.links, whole.result.links) << c.name << " at " << at;
            EXPECT_FALSE(two.result.cancelled);
        }
        // Guards against a test that passes because no offset was ever accepted and every
        // comparison was between two whole readings.
        EXPECT_EQ(splits > 0, c.splits) << c.name;
    }
}

TEST(BookmarkHtmlInTwo, SplitsOnlyAtALinkItemThatIsMarkup) {
    // This case holds the text of a link item three times in places that matter: in a comment,
    // inside a quoted TAGS value and as real markup. Only the last may be a split place, and only
    // at its exact first byte, so real + 1 is refused.
    const std::string& html = splitCases()[1].html;
    const size_t commented = html.find("<DT><A HREF=\"https://commented");
    const size_t quoted = html.find("<DT><A HREF=x>");
    const size_t real = html.find("<DT><A HREF=\"https://b.example/");
    ASSERT_NE(quoted, std::string::npos);
    EXPECT_FALSE(readInTwoAt(html, commented).split);
    EXPECT_FALSE(readInTwoAt(html, quoted).split);
    EXPECT_FALSE(readInTwoAt(html, real + 1).split);
    EXPECT_TRUE(readInTwoAt(html, real).split);
}

TEST(BookmarkHtmlInTwo, StoppingEitherPartStopsTheReading) {
    const std::string& html = splitCases()[0].html;
    // The file has 7 links, 4 of them before this place. If the first part stops at its first
    // link, at most 1 + 3 are handed over; if the second does, at most 4 + 1. Both stay below 7,
    // which the last check relies on.
    const size_t at = html.find("<DT><A HREF=\"https://b.example/\">B again");
    for (bool stopFirst : {true, false}) {
        bool split = false;
        std::atomic<int> handed{0};  // both parts count, each on its own thread
        const BookmarkHtmlResult r = parseBookmarkHtmlInTwo(
            html, at,
            [&](ImportedBookmark&) {
                ++handed;
                return !stopFirst;
            },
            [&](ImportedBookmark&) {
                ++handed;
                return stopFirst;
            },
            split);
        EXPECT_EQ(split, !stopFirst);  // a first part stopped never reaches the split
        EXPECT_TRUE(r.cancelled) << stopFirst;
        EXPECT_LT(handed, readWhole(html).result.links);
    }
}

// A file big enough to be parsed in two halves, with an address of the first half again in
// the second and a folder open across the middle: the same lines as one reading. The bigger
// one is also read from the disk in two halves.
TEST(BookmarkHtmlInTwo, ABigFileIsCollectedAsOneReadingCollectsIt) {
    // A link takes about 85 bytes here, so 24,000 make about 2 MB and 64,000 about 5.4 MB, on
    // either side of the 4 MiB checked below.
    for (const int links : {24000, 64000}) {
        std::string html = kSplitHead + "<DL><p>\n<DT><H3>Big</H3>\n<DL><p>\n";
        for (int i = 0; i < links; ++i) {
            if (i % 1000 == 0) html += "<DT><H3>Part " + std::to_string(i) + "</H3>\n<DL><p>\n";
            // Link 28 gets address 9, which link 9 already had. Link 23,996 gets 7,998, so a
            // repeat in the second half of the smaller file points back into the first.
            const int n = i % 7 == 0 ? i / 3 : i;  // some addresses come back later
            html += "    <DT><A HREF=\"https://s" + std::to_string(n) +
                    ".example/\" ADD_DATE=\"1600000000\">Site &amp; " + std::to_string(i) +
                    "</A>\n";
            if (i % 1000 == 999) html += "</DL><p>\n";
        }
        html += "</DL><p>\n</DL><p>\n";
        ASSERT_GT(html.size(), size_t{1} << 20);
        if (links > 24000) {
            ASSERT_GT(html.size(), size_t{4} << 20);
        }
        // Without a place to split, the comparison below would say nothing about reading in
        // halves.
        ASSERT_NE(bookmarkHtmlSplitPoint(html), std::string::npos);
        TempFolder dir;
        const std::string file = dir.path() + "/bookmarks.html";
        writeFile(file, html);
        ImportCollector c(kSplitTime);
        ASSERT_EQ(collectBookmarksFrom(file, c).status, CollectResult::Done);
        const SplitOutcome whole = readWhole(html);
        EXPECT_EQ(c.counts(), whole.counts) << links;
        // Makes sure that the repeated addresses were really met and counted.
        EXPECT_GT(whole.counts.present, 0);
        EXPECT_EQ(c.lines(), whole.lines) << links;

        ImportProgress stop;
        // Set before the reading starts, so the outcome does not depend on how fast the file is
        // read.
        stop.cancel = true;
        ImportCollector cancelled(kSplitTime);
        EXPECT_EQ(collectBookmarksFrom(file, cancelled, &stop).status, CollectResult::Cancelled);
    }
}
