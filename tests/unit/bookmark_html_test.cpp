/*
 * Feeds small literal bookmark files to parseBookmarkHtml and checks the links, folders, tags,
 * dates and verdict that come out. The parser hands links over one at a time through a callback
 * and returns a summary, so parse() gathers both in one value for the tests to compare. The
 * callback's return value steers the reading: true asks for the next link, false ends it. The main
 * table has one HTML shape per row; the later tests take up dates, recognition, extreme sizes, the
 * toolbar mark and reading in two parts.
 */
#include "transfer/bookmark_html.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "transfer/link_tag.h"

namespace {

struct Parsed {
    BookmarkHtmlResult result;
    std::vector<ImportedBookmark> links;
};

// The callback gets a reference to the parser's object, so each link is copied out and the tests
// don't depend on what becomes of that object afterwards.
Parsed parse(const std::string& html) {
    Parsed p;
    p.result = parseBookmarkHtml(html, [&](ImportedBookmark& b) {
        p.links.push_back(b);
        return true;
    });
    return p;
}

// The doctype by itself makes a text count as a bookmark file, so rows built on this test the
// reading of links rather than the recognition. No list is open at its end.
const std::string kHead =
    "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<TITLE>Bookmarks</TITLE>\n"
    "<H1>Bookmarks Menu</H1>\n";

struct Expected {
    std::string address;
    std::string title;
    std::vector<std::string> folders;
    std::vector<std::string> tags = {};
};

struct ParseCase {
    const char* name;
    std::string html;
    std::vector<Expected> links;
};

// An H3 names the list opened after it, and a closing DL leaves that list. In the nested row C
// lies in Toolbar and Dev, T comes after one closing DL and keeps Toolbar, and Top comes after two
// and has no folder. Surplus closing tags must not upset this depth, nor may an H3 without a list
// lend its name to the next link.
TEST(BookmarkHtml, ReadsTheShapesRealFilesHave) {
    // A reference to no usable character, &#0; or &#xD800;, becomes U+FFFD, the bytes EF BF BD,
    // while an unknown name stays as written. The value "rust, web dev,,x" gives three tags:
    // blanks at the ends are trimmed and the empty piece is dropped. Where an attribute is given
    // twice, the bare TAGS comes first and is empty, so the later value is not used.
    const std::vector<ParseCase> cases = {
        {"flat list",
         kHead + "<DL><p>\n<DT><A HREF=\"https://a.example/\">A site</A>\n"
                 "<DT><A HREF=\"https://b.example/\">B</A>\n</DL><p>\n",
         {{"https://a.example/", "A site", {}}, {"https://b.example/", "B", {}}}},
        {"nested folders, then back out",
         kHead + "<DL><p>\n<DT><H3>Toolbar</H3>\n<DL><p>\n<DT><H3>Dev</H3>\n<DL><p>\n"
                 "<DT><A HREF=\"https://c.example/\">C</A>\n</DL><p>\n"
                 "<DT><A HREF=\"https://t.example/\">T</A>\n</DL><p>\n"
                 "<DT><A HREF=\"https://top.example/\">Top</A>\n</DL>\n",
         {{"https://c.example/", "C", {"Toolbar", "Dev"}},
          {"https://t.example/", "T", {"Toolbar"}},
          {"https://top.example/", "Top", {}}}},
        {"lower case tags and attributes, single quotes, unquoted values",
         kHead + "<dl><p><dt><h3>f</h3><dl><dt><a href='https://q.example/?a=1' "
                 "add_date=5>Q</a></dl></dl>",
         {{"https://q.example/?a=1", "Q", {"f"}}}},
        {"missing closing tags: </A>, </H3>, </DT> and the last </DL>",
         kHead + "<DL><DT><H3>Folder<DL><DT><A HREF=\"https://m.example/\">M\n"
                 "<DT><A HREF=\"https://n.example/\">N\n",
         {{"https://m.example/", "M", {"Folder"}}, {"https://n.example/", "N", {"Folder"}}}},
        {"stray closing tags change nothing",
         kHead + "</DL></DL></A></H3><DL><DT><A HREF=\"https://s.example/\">S</A></DL>",
         {{"https://s.example/", "S", {}}}},
        {"unescaped & and < in titles",
         kHead + "<DL><DT><A HREF=\"https://x.example/?a=1&b=2\">Tom & Jerry < 3 <b> x</b></A>"
                 "</DL>",
         {{"https://x.example/?a=1&b=2", "Tom & Jerry < 3 <b> x</b>", {}}}},
        {"entities, numeric and named, in titles, folders and addresses",
         kHead + "<DL><DT><H3>R&amp;D &#8211; lab</H3><DL>"
                 "<DT><A HREF=\"https://e.example/?a=1&amp;b=2\">Caf&eacute; &#x1F600; &lt;b&gt; "
                 "&quot;q&quot; &amp &unknown; &#0; &#xD800;</A></DL></DL>",
         {{"https://e.example/?a=1&b=2",
           "Caf\xC3\xA9 \xF0\x9F\x98\x80 <b> \"q\" & &unknown; \xEF\xBF\xBD \xEF\xBF\xBD",
           {"R&D \xE2\x80\x93 lab"}}}},
        {"CR LF, a byte-order mark and a title over several lines",
         "\xEF\xBB\xBF" + kHead +
             "<DL><p>\r\n<DT><A HREF=\"https://crlf.example/\">Two\r\n"
             "   lines\r\n</A>\r\n</DL><p>\r\n",
         {{"https://crlf.example/", "Two lines", {}}}},
        {"descriptions and rules are not titles",
         kHead + "<DL><DT><A HREF=\"https://d.example/\">D</A>\n<DD>A long description\n<HR>\n"
                 "<DT><A HREF=\"https://e.example/\">E</A></DL>",
         {{"https://d.example/", "D", {}}, {"https://e.example/", "E", {}}}},
        {"TAGS split at commas, spaces kept inside a tag",
         kHead + "<DL><DT><A HREF=\"https://t.example/\" TAGS=\"rust, web dev,,x\">T</A></DL>",
         {{"https://t.example/", "T", {}, {"rust", "web dev", "x"}}}},
        {"an H3 without its list holds no links",
         kHead + "<DL><DT><H3>Empty</H3><DT><A HREF=\"https://o.example/\">O</A></DL>",
         {{"https://o.example/", "O", {}}}},
        {"a quote left open ends at the tag's end",
         kHead + "<DL><DT><A HREF=\"https://open.example/>Open</A>\n"
                 "<DT><A HREF=\"https://next.example/\">Next</A></DL>",
         {{"https://open.example/", "Open", {}}, {"https://next.example/", "Next", {}}}},
        {"comments are skipped",
         kHead + "<!-- <DT><A HREF=\"https://hidden.example/\">H</A> -->"
                 "<DL><DT><A HREF=\"https://v.example/\">V</A></DL>",
         {{"https://v.example/", "V", {}}}},
        {"an attribute given twice counts the first time, in either case; a bare one is empty",
         kHead + "<DL><DT><A HREF=\"https://first.example/\" href=\"https://second.example/\" "
                 "TAGS tags=\"late\">F</A></DL>",
         {{"https://first.example/", "F", {}, {}}}},
        {"a link without an address still counts as a link",
         kHead + "<DL><DT><A>No address</A></DL>",
         {{"", "No address", {}}}},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Parsed p = parse(c.html);
        EXPECT_TRUE(p.result.isBookmarkFile);
        // An ASSERT, because the loop below indexes p.links up to the expected size and would run
        // past the end of a shorter result.
        ASSERT_EQ(p.links.size(), c.links.size());
        for (size_t i = 0; i < c.links.size(); ++i) {
            EXPECT_EQ(p.links[i].address, c.links[i].address);
            EXPECT_EQ(p.links[i].title, c.links[i].title);
            EXPECT_EQ(p.links[i].folders, c.links[i].folders);
            EXPECT_EQ(p.links[i].tags, c.links[i].tags);
        }
        EXPECT_EQ(p.result.links, static_cast<int64_t>(c.links.size()));
    }
}

// The unit is told from the number's size: 1600000000, 1600000000123 and 1600000000123456 all give
// the same second. A missing date and one that is no number both read as 0, which the importer
// takes as no date.
TEST(BookmarkHtml, ReadsTheDatesInSecondsMillisecondsOrMicroseconds) {
    const Parsed p =
        parse(kHead +
              "<DL><DT><A HREF=\"https://a/\" ADD_DATE=\"1600000000\" LAST_VISIT=\"1600000100\" "
              "LAST_MODIFIED=\"1600000200\">A</A>"
              "<DT><A HREF=\"https://b/\" ADD_DATE=\"1600000000123\">B</A>"
              "<DT><A HREF=\"https://c/\" ADD_DATE=\"1600000000123456\" LAST_VISIT=\"junk\">C</A>"
              "<DT><A HREF=\"https://d/\">D</A></DL>");
    ASSERT_EQ(p.links.size(), 4u);
    EXPECT_EQ(p.links[0].added, 1600000000);
    EXPECT_EQ(p.links[0].visited, 1600000100);
    EXPECT_EQ(p.links[0].modified, 1600000200);
    EXPECT_EQ(p.links[1].added, 1600000000);
    EXPECT_EQ(p.links[2].added, 1600000000);
    EXPECT_EQ(p.links[2].visited, 0);
    EXPECT_EQ(p.links[3].added, 0);
}

// The verdict needs the doctype or a list with links in it; an anchor by itself is not enough, as
// ordinary pages have those too. The first row has no link and still counts.
TEST(BookmarkHtml, TellsOtherFilesApart) {
    struct Case {
        const char* name;
        std::string content;
        bool bookmarks;
    };
    // The binary row states its length of 16, since the string would otherwise end at its first
    // NUL, after eight bytes.
    const std::vector<Case> cases = {
        {"the doctype alone, an empty export", "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL></DL>",
         true},
        {"doctype in lower case", "<!doctype netscape-bookmark-file-1>", true},
        {"no doctype but a list of links", "<DL><DT><A HREF=\"https://a/\">a</A></DL>", true},
        {"an ordinary web page", "<html><body><a href=\"https://a/\">a</a></body></html>", false},
        {"plain text", "https://a.example/\nhttps://b.example/\n", false},
        {"binary junk", std::string("\x89PNG\r\n\x1a\n\0\0<<<>>>", 16), false},
        {"empty", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parse(c.content).result.isBookmarkFile, c.bookmarks);
    }
}

// The parser hands over all 10,485,760 bytes uncut; the limit on a title is applied by composeTag.
// The second link shows that the reading goes on in the right place.
TEST(BookmarkHtml, ATenMegabyteTitleIsReadWhole) {
    const std::string big(10 << 20, 'x');
    const Parsed p = parse(kHead + "<DL><DT><A HREF=\"https://big.example/\">" + big +
                           "</A><DT><A HREF=\"https://after.example/\">after</A></DL>");
    ASSERT_EQ(p.links.size(), 2u);
    EXPECT_EQ(p.links[0].title.size(), big.size());
    EXPECT_EQ(p.links[1].title, "after");
}

// Folders nest as the lists open, one level per <DL>, so the reading cannot go round; a nest
// deeper than a Tag can name hands each link only the folders a Tag has room for.
TEST(BookmarkHtml, ANestDeeperThanATagCanNameIsHandedOverCut) {
    std::string html = kHead + "<DL><p>\n";
    const size_t depth = linktag::kMaxFolderWords + 500;
    // Each turn opens one more folder and puts one link in it, and no list is closed, so link i
    // lies in f0 to fi, which is i + 1 folders.
    for (size_t i = 0; i < depth; ++i)
        html += "<DT><H3>f" + std::to_string(i) + "</H3>\n<DL><p>\n<DT><A HREF=\"https://x/" +
                std::to_string(i) + "\">t</A>\n";
    const Parsed p = parse(html);
    ASSERT_EQ(p.links.size(), depth);
    EXPECT_EQ(p.links[9].folders.size(), 10u);
    EXPECT_EQ(p.links[9].folders.front(), "f0");
    EXPECT_EQ(p.links[9].folders.back(), "f9");
    // This link lies 500 folders deeper than the limit: the outermost are kept, from f0 on, and
    // the innermost dropped.
    EXPECT_EQ(p.links.back().folders.size(), linktag::kMaxFolderWords);
    EXPECT_EQ(p.links.back().folders.front(), "f0");
    const std::string tag =
        linktag::composeTag(p.links.back().title, p.links.back().folders, p.links.back().tags);
    // The kept folders fill the Tag to its last byte, so the dropped ones would have had no room.
    EXPECT_EQ(tag.size(), linktag::kMaxTagBytes);
    EXPECT_TRUE(tag.starts_with("t /f0 /f1 /f2 "));
}

// A folder marked as the toolbar, as Firefox and Chromium mark theirs, is named so an export
// marks it again: its own name when that is one the export knows, else Firefox's. A folder
// without the mark keeps its name, whatever it is. Either part of a file read in two has it so.
TEST(BookmarkHtml, TheFolderMarkedAsTheToolbarGetsANameAnExportKnows) {
    struct Case {
        const char* heading;
        const char* folder;
    };
    // The mark counts in either case, quoted or not, and gives even an empty heading a name. An
    // attribute for another special folder changes nothing.
    const std::vector<Case> cases = {
        {"<H3 ADD_DATE=\"1\" LAST_MODIFIED=\"2\" PERSONAL_TOOLBAR_FOLDER=\"true\">"
         "Lesezeichen-Symbolleiste</H3>",
         "Bookmarks Toolbar"},
        {"<H3 ADD_DATE=\"1\" PERSONAL_TOOLBAR_FOLDER=\"true\">Bookmarks bar</H3>", "Bookmarks bar"},
        {"<h3 personal_toolbar_folder=true>Bookmarks Toolbar</h3>", "Bookmarks Toolbar"},
        {"<H3 PERSONAL_TOOLBAR_FOLDER=\"true\"></H3>", "Bookmarks Toolbar"},
        {"<H3>Lesezeichen-Symbolleiste</H3>", "Lesezeichen-Symbolleiste"},
        {"<H3 UNFILED_BOOKMARKS_FOLDER=\"true\">Weitere Lesezeichen</H3>", "Weitere Lesezeichen"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.heading);
        // One link directly in the folder, one in a folder below it and one after both lists
        // close: the new name must reach down to Sub and end with its list.
        const Parsed p =
            parse(kHead + "<DL><p>\n<DT>" + c.heading +
                  "\n<DL><p>\n<DT><A HREF=\"https://in.example/\">In</A>\n"
                  "<DT><H3>Sub</H3>\n<DL><p>\n<DT><A HREF=\"https://sub.example/\">S</A>\n"
                  "</DL><p>\n</DL><p>\n<DT><A HREF=\"https://out.example/\">Out</A>\n"
                  "</DL><p>\n");
        ASSERT_EQ(p.links.size(), 3u);
        EXPECT_EQ(p.links[0].folders, std::vector<std::string>{c.folder});
        EXPECT_EQ(p.links[1].folders, (std::vector<std::string>{c.folder, "Sub"}));
        EXPECT_TRUE(p.links[2].folders.empty());
    }
    // Read in two parts, the second part's links sit in the marked folder too.
    std::string big =
        kHead + "<DL><p>\n<DT><H3 PERSONAL_TOOLBAR_FOLDER=\"true\">Leiste</H3>\n<DL><p>\n";
    for (int i = 0; i < 40000; ++i)
        big += "<DT><A HREF=\"https://l" + std::to_string(i) + ".example/\">L</A>\n";
    big += "</DL><p>\n</DL><p>\n";
    const size_t at = bookmarkHtmlSplitPoint(big, 1 << 16);
    ASSERT_NE(at, std::string::npos);
    std::vector<std::vector<std::string>> first, second;
    bool secondUsed = false;
    parseBookmarkHtmlInTwo(
        big, at,
        [&](ImportedBookmark& b) {
            first.push_back(b.folders);
            return true;
        },
        [&](ImportedBookmark& b) {
            second.push_back(b.folders);
            return true;
        },
        secondUsed);
    ASSERT_TRUE(secondUsed);
    ASSERT_FALSE(second.empty());
    // The heading stands near the start of the text, so a second part that begins among the links
    // must be given the open folder together with its new name.
    EXPECT_EQ(first.front(), std::vector<std::string>{"Bookmarks Toolbar"});
    EXPECT_EQ(second.back(), std::vector<std::string>{"Bookmarks Toolbar"});
}

// The first call makes seen 1, and 1 < 1 is false, so the second link must not be handed over.
TEST(BookmarkHtml, StopsWhenAsked) {
    int seen = 0;
    const BookmarkHtmlResult r = parseBookmarkHtml(
        kHead + "<DL><DT><A HREF=\"https://a/\">a</A><DT><A HREF=\"https://b/\">b</A></DL>",
        [&](ImportedBookmark&) { return ++seen < 1; });
    EXPECT_TRUE(r.cancelled);
    EXPECT_EQ(seen, 1);
}

// Decoded text is not decoded again: &amp;amp; gives &amp; and not a bare ampersand. A name that
// runs on, as in &ampx, or a number without digits stays as written, while a number too large for
// a character becomes U+FFFD.
TEST(BookmarkHtml, DecodesEntitiesAndLeavesTheRest) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"a &amp; b", "a & b"},
        {"&amp;amp;", "&amp;"},
        {"AT&T", "AT&T"},
        {"&ampx", "&ampx"},
        {"&#65;&#x42;&#X43;", "ABC"},
        {"&#;&#x;", "&#;&#x;"},
        {"&#99999999999;", "\xEF\xBF\xBD"},
        {"&hellip;&nbsp;", "\xE2\x80\xA6\xC2\xA0"},
        {"trailing &", "trailing &"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(decodeEntities(in), out) << in;
}

}  // namespace
