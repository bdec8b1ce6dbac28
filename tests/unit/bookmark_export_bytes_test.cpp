#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "links/fav_record.h"
#include "links/link_list.h"
#include "time_zone.h"
#include "transfer/bookmark_export.h"
#include "transfer/link_tag.h"

namespace {

// Lines of every shape the export meets, and the exact bytes it wrote for them before its
// inner loop was rewritten for speed (a link without a title has since had its address as its
// text): escapes in the address, title, folder and tag, "_" in
// names, guarded titles, folders met again in another order, local paths with odd bytes,
// dates that are missing, broken or equal, lines with too few or too many fields.
const std::vector<std::string> kShapes = {
    "#1E2227^-settings-Color-Main",
    "Path^-translation-sort-by-path",
    "a note^.text^0^22.01.01 10:00:00^22.01.01 10:00:00",
    "",
    "https://a.example/?x=1&y=<2>\"q\"^Tom & \"Jerry\" <b> /Toolbar /Dev_&_tools #car<toon> "
    "#to_watch^4^22.01.01 10:00:00^22.02.02 11:00:00",
    "HTTPS://UPPER.example/^Upper case scheme /Dev_&_tools^0^23.06.30 23:59:59^23.06.30 23:59:59",
    "https://b.example/^tag1^0^^",
    "https://c.example/^news rust^0^20.12.31 23:59:59^21.01.01 00:00:00",
    "https://d.example/^Issue #42 /Work^0^19.06.15 12:00:00^19.06.15 12:00:00",
    "https://e.example/^ -settings-Font-Size^0^19.06.15 12:00:00^bad date",
    "https://f.example/^ .dir /Toolbar^0^^19.06.15 12:00:00",
    "https://g.example/^a  #x^0^22.13.01 00:00:00^22.01.01 24:00:00",
    "https://h.example/^#only #tags^0^22.01.01 00:00:00",
    "https://i.example/^/Work /Toolbar^0",
    "https://j.example/",
    "https://k.example/^Caf\xC3\xA9 \xF0\x9F\x98\x80 &amp; /Toolbar /Work_x^0^99.12.31 "
    "23:59:59^00.01.01 00:00:00^extra^fields",
    "ftp://l.example/pub^/Toolbar^0^18.01.01 00:00:00^18.01.01 00:00:00",
    "Ftp://m.example/^#  #^0^^",
    "/home/u/M\xC3\xA9 Docs^.dir^0^22.01.01 10:00:00^22.01.01 10:00:00",
    "/tmp/\xFF\xFE odd&<>\"^.dir^0^22.01.01 10:00:00^22.01.01 10:00:00",
    "/home/u/file.txt^My file /Local #doc^2^21.07.07 07:07:07^21.08.08 08:08:08",
    "relative/thing^tag1^0^^",
    "mailto:x@example.org^mail^0^^",
    "^empty path^0^^",
    "https://n.example/^/^0^^",
    "https://o.example/^title_with_underscores / #^0^^",
    // A "_" right after a separator, where a quick search for "^" could see a second one.
    "https://p.example/a^_under_ /_f_ #_t_^0^^",
};

// As the export wrote it in UTC.
const char* const kExported = R"(<!DOCTYPE NETSCAPE-Bookmark-file-1>
<META HTTP-EQUIV="Content-Type" CONTENT="text/html; charset=UTF-8">
<TITLE>Bookmarks</TITLE>
<H1>Bookmarks</H1>
<DL><p>
    <DT><H3>Toolbar</H3>
    <DL><p>
        <DT><H3>Dev &amp; tools</H3>
        <DL><p>
            <DT><A HREF="https://a.example/?x=1&amp;y=&lt;2&gt;&quot;q&quot;" ADD_DATE="1641031200" LAST_VISIT="1643799600" LAST_MODIFIED="1643799600" TAGS="car&lt;toon&gt;,to watch">Tom &amp; &quot;Jerry&quot; &lt;b&gt;</A>
        </DL><p>
        <DT><A HREF="https://f.example/" LAST_VISIT="1560600000" LAST_MODIFIED="1560600000">.dir</A>
        <DT><H3>Work x</H3>
        <DL><p>
            <DT><A HREF="https://k.example/" ADD_DATE="4102444799" LAST_VISIT="946684800" LAST_MODIFIED="946684800">Café 😀 &amp;amp;</A>
        </DL><p>
        <DT><A HREF="ftp://l.example/pub" ADD_DATE="1514764800" LAST_VISIT="1514764800" LAST_MODIFIED="1514764800">ftp://l.example/pub</A>
    </DL><p>
    <DT><H3>Dev &amp; tools</H3>
    <DL><p>
        <DT><A HREF="HTTPS://UPPER.example/" ADD_DATE="1688169599" LAST_VISIT="1688169599" LAST_MODIFIED="1688169599">Upper case scheme</A>
    </DL><p>
    <DT><A HREF="https://b.example/">https://b.example/</A>
    <DT><A HREF="https://c.example/" ADD_DATE="1609459199" LAST_VISIT="1609459200" LAST_MODIFIED="1609459200">news rust</A>
    <DT><H3>Work</H3>
    <DL><p>
        <DT><A HREF="https://d.example/" ADD_DATE="1560600000" LAST_VISIT="1560600000" LAST_MODIFIED="1560600000">Issue #42</A>
        <DT><H3>Toolbar</H3>
        <DL><p>
            <DT><A HREF="https://i.example/">https://i.example/</A>
        </DL><p>
    </DL><p>
    <DT><A HREF="https://e.example/" ADD_DATE="1560600000">-settings-Font-Size</A>
    <DT><A HREF="https://g.example/" TAGS="x">a </A>
    <DT><A HREF="https://h.example/" ADD_DATE="1640995200" TAGS="only,tags">https://h.example/</A>
    <DT><A HREF="https://j.example/">https://j.example/</A>
    <DT><A HREF="Ftp://m.example/">#  #</A>
    <DT><A HREF="file:///home/u/M%C3%A9%20Docs" ADD_DATE="1641031200" LAST_VISIT="1641031200" LAST_MODIFIED="1641031200">file:///home/u/M%C3%A9%20Docs</A>
    <DT><A HREF="file:///tmp/%FF%FE%20odd%26%3C%3E%22" ADD_DATE="1641031200" LAST_VISIT="1641031200" LAST_MODIFIED="1641031200">file:///tmp/%FF%FE%20odd%26%3C%3E%22</A>
    <DT><H3>Local</H3>
    <DL><p>
        <DT><A HREF="file:///home/u/file.txt" ADD_DATE="1625641627" LAST_VISIT="1628410088" LAST_MODIFIED="1628410088" TAGS="doc">My file</A>
    </DL><p>
    <DT><A HREF="https://n.example/">/</A>
    <DT><A HREF="https://o.example/">title_with_underscores / #</A>
    <DT><H3> f </H3>
    <DL><p>
        <DT><A HREF="https://p.example/a" TAGS=" t ">_under_</A>
    </DL><p>
</DL><p>
)";

TEST(BookmarkExport, WritesTheSameBytesForEveryShapeOfLine) {
    const LocalZone utc("UTC0");
    LinkList list;
    list.assign(kShapes);
    ExportCounts counts;
    const BigString html = exportBookmarkHtml(list, counts);
    EXPECT_EQ(std::string(html.data(), html.size()), kExported);
    EXPECT_EQ(counts.exported, 20);
    EXPECT_EQ(counts.skipped, 3);
    // The same from a snapshot, as the window exports on a worker, whatever the list became
    // since.
    const LinkSnapshot lines = list.snapshot();
    list.assign({"https://other.example/^other"});
    ExportCounts fromSnapshot;
    const std::optional<BigString> copied = exportBookmarkHtml(lines, fromSnapshot);
    ASSERT_TRUE(copied);
    EXPECT_EQ(std::string(copied->data(), copied->size()), kExported);
    EXPECT_EQ(fromSnapshot.exported, 20);
}

constexpr std::string_view kExportHead =
    "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n"
    "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\n"
    "<TITLE>Bookmarks</TITLE>\n"
    "<H1>Bookmarks</H1>\n"
    "<DL><p>\n";
constexpr std::string_view kExportTail = "</DL><p>\n";

std::string exportedText(const std::vector<std::string>& lines, ExportCounts& counts) {
    LinkList list;
    list.assign(lines);
    const BigString html = exportBookmarkHtml(list, counts);
    return std::string(html.data(), html.size());
}

// What a list's export holds between its head and its tail.
std::string exportedBody(const std::string& html) {
    EXPECT_TRUE(html.starts_with(kExportHead));
    EXPECT_TRUE(html.ends_with(kExportTail));
    return html.substr(kExportHead.size(), html.size() - kExportHead.size() - kExportTail.size());
}

// The export is made in pieces of a few thousand lines on two threads. Lines before the first
// one in a folder are written as they are read, the rest after placing them among the
// folders: both ways give the bytes of the one-line-at-a-time export above, across many
// pieces, and a long list counts as its lines do.
// GCC 12 misreads the moves of short strings into these vectors.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
#pragma GCC diagnostic ignored "-Wstringop-overread"
TEST(BookmarkExport, ListsOfManyPiecesGiveTheBytesOfTheirLines) {
    const LocalZone utc("UTC0");
    std::vector<std::string> shapes;  // every shape whose Tag names no folder
    for (const std::string& line : kShapes)
        if (linktag::splitTag(fieldOf(line, 1)).folders.empty()) shapes.push_back(line);
    ASSERT_GT(shapes.size(), 15u);
    ExportCounts once;
    const std::string body = exportedBody(exportedText(shapes, once));

    constexpr int kTimes = 1000;  // about 20,000 lines
    std::vector<std::string> many;
    for (int k = 0; k < kTimes; ++k) many.insert(many.end(), shapes.begin(), shapes.end());
    std::string want(kExportHead);
    for (int k = 0; k < kTimes; ++k) want += body;
    want += kExportTail;
    ExportCounts counts;
    EXPECT_EQ(exportedText(many, counts), want);
    EXPECT_EQ(counts.exported, once.exported * kTimes);
    EXPECT_EQ(counts.skipped, once.skipped * kTimes);

    // After a line in a folder every line is placed first: the same bytes after the folder.
    many.insert(many.begin(), "https://z.example/^Z /Zed^0^^");
    want.insert(kExportHead.size(),
                "    <DT><H3>Zed</H3>\n    <DL><p>\n        <DT><A "
                "HREF=\"https://z.example/\">Z</A>\n    </DL><p>\n");
    ExportCounts placed;
    EXPECT_EQ(exportedText(many, placed), want);
    EXPECT_EQ(placed.exported, counts.exported + 1);
    EXPECT_EQ(placed.skipped, counts.skipped);
}

// Top lines over several pieces, then folders met in turn and top lines among them: the top
// lines before the first folder keep their place, the later ones come after the folders.
TEST(BookmarkExport, FoldersFirstMetLatePlaceTheLinesAfterThem) {
    std::vector<std::string> lines;
    std::string top, a, b, after;
    auto link = [](int i, int depth) {
        return std::string(static_cast<size_t>(depth + 1) * 4, ' ') + "<DT><A HREF=\"https://l" +
               std::to_string(i) + ".example/\">T" + std::to_string(i) + "</A>\n";
    };
    for (int i = 0; i < 20000; ++i) {
        const std::string path = "https://l" + std::to_string(i) + ".example/";
        if (i < 9000 || i % 10 == 0) {
            lines.push_back(path + "^T" + std::to_string(i) + "^0^^");
            (i <= 9000 ? top : after) += link(i, 0);
        } else {
            const bool inA = i % 2 != 0;
            lines.push_back(path + "^T" + std::to_string(i) + (inA ? " /A" : " /B") + "^0^^");
            (inA ? a : b) += link(i, 1);
        }
        if (i % 3000 == 0) lines.push_back("#1E2227^-settings-Color-Main");
    }
    // 9001 is the first in a folder, A.
    const std::string want = std::string(kExportHead) + top + "    <DT><H3>A</H3>\n    <DL><p>\n" +
                             a + "    </DL><p>\n    <DT><H3>B</H3>\n    <DL><p>\n" + b +
                             "    </DL><p>\n" + after + std::string(kExportTail);
    ExportCounts counts;
    EXPECT_EQ(exportedText(lines, counts), want);
    EXPECT_EQ(counts.exported, 20000);
    EXPECT_EQ(counts.skipped, 0);
}
#pragma GCC diagnostic pop

// The texts that grow most when written: every byte of an address, title, tag and folder an
// entity, every byte of a local path percent-encoded, deep in folders.
TEST(BookmarkExport, TextsThatGrowMostAreWrittenWhole) {
    const std::string amps(30000, '&'), quotes(3000, '"'), odd(30000, '\xFF');
    std::string folders;
    for (int i = 0; i < 40; ++i) folders += " /<";
    const std::vector<std::string> lines = {
        "https://x.example/" + amps + "^" + quotes + folders + " #" + std::string(200, '>') +
            "^0^^",
        "https://y.example/" + amps + "^tag1^0^^",  // the address written twice
        "/" + odd + "^.dir^0^^",
    };
    std::string want(kExportHead);
    std::string indent = "    ";
    for (int i = 0; i < 40; ++i) {
        want += indent + "<DT><H3>&lt;</H3>\n" + indent + "<DL><p>\n";
        indent += "    ";
    }
    std::string escapedAmps, escapedQuotes, escapedTag, encodedOdd;
    for (size_t i = 0; i < amps.size(); ++i) escapedAmps += "&amp;";
    for (size_t i = 0; i < quotes.size(); ++i) escapedQuotes += "&quot;";
    for (int i = 0; i < 200; ++i) escapedTag += "&gt;";
    for (size_t i = 0; i < odd.size(); ++i) encodedOdd += "%FF";
    want += indent + "<DT><A HREF=\"https://x.example/" + escapedAmps + "\" TAGS=\"" + escapedTag +
            "\">" + escapedQuotes + "</A>\n";
    for (int i = 39; i >= 0; --i) {
        indent.resize(indent.size() - 4);
        want += indent + "</DL><p>\n";
    }
    want += "    <DT><A HREF=\"https://y.example/" + escapedAmps + "\">https://y.example/" +
            escapedAmps + "</A>\n";
    want += "    <DT><A HREF=\"file:///" + encodedOdd + "\">file:///" + encodedOdd + "</A>\n";
    want += kExportTail;
    ExportCounts counts;
    EXPECT_EQ(exportedText(lines, counts), want);
    EXPECT_EQ(counts.exported, 3);
}

}  // namespace
