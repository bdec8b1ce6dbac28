/*
 * Checks the way from a bookmark file to lines of the link list and back. On the way in, each
 * parsed bookmark goes to ImportCollector::add, then dropPresent compares what was gathered with
 * the list, and after that the tests read counts() and lines(). On the way out, exportBookmarkHtml
 * builds the HTML in memory and exportBookmarkFile writes the same bytes to a new file. Both ways
 * rest on the Tag text of linktag and the date stamps of LinkDates, which are tested first by
 * themselves. A list line has five fields parted by ^: address, Tag, a number and two stamps.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/own_temp_name.h"
#include "browser/browser_model.h"
#include "browser/command_line.h"
#include "child_process.h"
#include "link_file_lines.h"
#include "links/fav_record.h"
#include "links/link_file.h"
#include "links/link_list.h"
#include "temp_folder.h"
#include "text/text.h"
#include "time_zone.h"
#include "tmpfs_mount.h"
#include "transfer/bookmark_export.h"
#include "transfer/bookmark_html.h"
#include "transfer/bookmark_import.h"
#include "transfer/link_dates.h"
#include "transfer/link_tag.h"

namespace {

// Stands in for the dates a bookmark lacks. It is fixed, so the lines of an import can be compared
// whole.
const std::string kImportTime = "22.05.27 14:03:09";

// The reference for LinkDates: Qt turns the instant into local time, so the expected text follows
// whatever zone is in force when the test runs.
std::string stampOf(int64_t e) { return text::timestamp(QDateTime::fromSecsSinceEpoch(e)); }

// A Tag is the title, then each folder as a word with /, then each tag as a word with #. A space
// inside a folder or tag name is written as an underscore, because a space ends the word.
TEST(LinkTag, ComposesTitleFoldersAndTags) {
    struct Case {
        const char* name;
        std::string title;
        std::vector<std::string> folders, tags;
        std::string tag;
    };
    // The ^ would end the field in a list line, so it becomes U+02C6, the bytes CB 86. A Tag
    // beginning with -settings- or equal to .dir has a meaning of its own in the list, so such a
    // title gets a space in front. Some literals are broken after a hex escape, because a
    // following hex digit, such as the b after \x85, would otherwise be read as part of it.
    const std::vector<Case> cases = {
        {"all three",
         "Rust Book",
         {"Toolbar", "Dev tools"},
         {"rust", "to read"},
         "Rust Book /Toolbar /Dev_tools #rust #to_read"},
        {"title only", "Just a title", {}, {}, "Just a title"},
        {"nothing gives the captured Tag", "", {}, {}, "tag1"},
        {"folders without a title", "", {"A"}, {}, "/A"},
        {"line breaks, tabs and controls become single spaces",
         "a\r\nb\tc\x01\x7F d",
         {},
         {},
         "a b c d"},
        {"C1 controls and line separators too",
         "a\xC2\x85"
         "b\xE2\x80\xA8"
         "c",
         {},
         {},
         "a b c"},
        {"the field separator is replaced",
         "2^10 ^",
         {"x^y"},
         {},
         "2\xCB\x86"
         "10 \xCB\x86 /x\xCB\x86y"},
        {"a title that would make a settings line is guarded",
         "-settings-Font-Size",
         {},
         {},
         " -settings-Font-Size"},
        {"a title that would make a folder line is guarded", ".dir", {}, {}, " .dir"},
        {"empty folder and tag names are dropped", "T", {"", "  "}, {""}, "T"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(linktag::composeTag(c.title, c.folders, c.tags), c.tag);
    }
}

TEST(LinkTag, CapsAbsurdLengthsWithoutCuttingACharacter) {
    const std::string hugeTitle(10 << 20, 'x');
    EXPECT_EQ(linktag::composeTag(hugeTitle, {}, {}).size(), linktag::kMaxTitleBytes);
    std::string accents;
    for (int i = 0; i < 2000; ++i) accents += "\xC3\xA9";  // 2 bytes each
    // The x shifts each two-byte character to an odd offset, so a cut at an even limit would fall
    // inside one. Stepping back to a whole character may leave the result below the limit, hence
    // EXPECT_LE.
    const std::string t = linktag::composeTag(std::string("x") + accents, {}, {});
    EXPECT_LE(t.size(), linktag::kMaxTitleBytes);
    // Relies on utf8Prefix dropping an unfinished last character: with half a character at the
    // end, the prefix would come out shorter than t.
    EXPECT_EQ(text::utf8Prefix(t, t.size()).size(), t.size());
    std::vector<std::string> many(1000, std::string(200, 'f'));
    EXPECT_LE(linktag::composeTag("t", many, many).size(), linktag::kMaxTagBytes);
}

TEST(LinkTag, SplitsEveryTagBackSoItComposesTheSame) {
    struct Case {
        std::string tag, title;
        std::vector<std::string> folders, tags;
    };
    // Words count as tags or folders only in the run at the end, folders before tags. In "a #b /c"
    // the #b stands before a folder and stays in the title, and a lone / is no folder. "Issue #42"
    // does give a tag 42, which is harmless because composing the parts writes the same text. The
    // guarding space is taken off here and put back by composeTag.
    const std::vector<Case> cases = {
        {"Rust Book /Toolbar /Dev_tools #rust #to_read",
         "Rust Book",
         {"Toolbar", "Dev tools"},
         {"rust", "to read"}},
        {"tag1", "", {}, {}},
        {"news rust", "news rust", {}, {}},
        {"/A", "", {"A"}, {}},
        {"#only", "", {}, {"only"}},
        {"Issue #42", "Issue", {}, {"42"}},
        {"a #b /c", "a #b", {"c"}, {}},
        {" -settings-x", "-settings-x", {}, {}},
        {"C# / notes", "C# / notes", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        const linktag::TagParts p = linktag::splitTag(c.tag);
        EXPECT_EQ(p.title, c.title);
        EXPECT_EQ(p.folders, c.folders);
        EXPECT_EQ(p.tags, c.tags);
        EXPECT_EQ(linktag::composeTag(p.title, p.folders, p.tags), c.tag);
    }
}

TEST(LinkDates, StampAndEpochAgreeWithQt) {
    LinkDates d;
    for (const int64_t e : {int64_t{946684800}, int64_t{1600000000}, int64_t{1711846799},
                            int64_t{1711850400}, int64_t{4102444799}}) {
        SCOPED_TRACE(e);
        EXPECT_EQ(d.stamp(e), stampOf(e));
        const std::optional<int64_t> back = d.epochOf(stampOf(e));
        ASSERT_TRUE(back);
        EXPECT_EQ(d.stamp(*back), stampOf(e));
    }
    for (const char* bad : {"", "22.05.27", "22.13.01 00:00:00", "22-05-27 14:03:09",
                            "22.05.27 24:00:00", "2a.05.27 14:03:09"})
        EXPECT_FALSE(d.epochOf(bad)) << bad;
}

// Around the changes of a zone with summer time, and in zones whose offset is not whole
// hours: every second near a change must get the offset Qt's local time gives it.
TEST(LinkDates, FollowTheLocalZoneAcrossItsChanges) {
    struct Case {
        const char* tz;
        int64_t around;  // a change of offset, or any moment of a fixed zone
    };
    const std::vector<Case> cases = {
        {"CET-1CEST,M3.5.0,M10.5.0/3", 1711846800},  // 2024-03-31 01:00 UTC: summer time begins
        {"CET-1CEST,M3.5.0,M10.5.0/3", 1729990800},  // 2024-10-27 01:00 UTC: it ends
        {"EST5EDT,M3.2.0,M11.1.0", 1710054000},      // 2024-03-10 07:00 UTC
        {"<+0545>-5:45", 1700000000},
        {"<-0330>3:30", 1700000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tz);
        // LinkDates keeps offsets it has looked up, so each row sets its zone first and then makes
        // a new object; one shared by the rows could answer with another zone's offset.
        const LocalZone zone(c.tz);
        LinkDates d;
        // The first row's -1 and 0 are neighbouring seconds but read 01:59:59 and 03:00:00 in
        // local time, as the hour between is left out that night.
        for (const int64_t delta : {-86400, -3601, -1, 0, 1, 1799, 3600, 86399}) {
            const int64_t e = c.around + delta;
            SCOPED_TRACE(e);
            EXPECT_EQ(d.stamp(e), stampOf(e));
            const std::optional<int64_t> back = d.epochOf(stampOf(e));
            ASSERT_TRUE(back);
            // The texts are compared and not the seconds, because one text can name two instants.
            // When summer time ends in the second row, 1729990800 is 02:00:00, and so is the
            // moment 3600 seconds before it. Either is a right answer from epochOf as long as it
            // is written the same.
            EXPECT_EQ(d.stamp(*back), stampOf(e));
        }
    }
}

// Each day's offset is looked up once and kept in a byte: every date of two years, the days
// of a change of offset and those beside them too, is written as Qt's local time writes it
// and reads back to an instant written as the same text, the first time its day is met and later; a
// broken time on a day met before is refused as on any other.
TEST(LinkDates, EveryDayOfTwoYearsReadsBackToItsText) {
    for (const char* tz :
         {"CET-1CEST,M3.5.0,M10.5.0/3", "EST5EDT,M3.2.0,M11.1.0", "<+0545>-5:45", "UTC0"}) {
        SCOPED_TRACE(tz);
        const LocalZone zone(tz);
        LinkDates d;
        // A step of 97 minutes gives 14 or 15 moments a day, and as 97 and 1440 have no common
        // factor, the times of day shift from one day to the next.
        for (int64_t e = 1704067200; e < 1704067200 + 2 * 366 * 86400; e += 97 * 60) {
            const std::string text = stampOf(e);
            EXPECT_EQ(d.stamp(e), text);
            for (int again = 0; again < 2; ++again) {
                const std::optional<int64_t> back = d.epochOf(text);
                ASSERT_TRUE(back) << text;
                EXPECT_EQ(stampOf(*back), text);
            }
        }
        // Makes this day a known one, so that the texts below, which all carry the same date, are
        // refused for their time or separators alone.
        ASSERT_TRUE(d.epochOf("22.05.27 10:00:00"));
        for (const char* bad : {"22.05.27 24:00:00", "22.05.27 14:60:00", "22.05.27 14:03:6x",
                                "22.05.27x14:03:09", "22.05.27 14-03:09", "22.05.27 14:03:9 "})
            EXPECT_FALSE(d.epochOf(bad)) << bad;
    }
}

// The calendar part of a stamp is kept per day met, in places a day shares with others
// thousands of days apart: days that share a place, met in turn, are each written whole.
TEST(LinkDates, DaysThatShareAPlaceAreEachWrittenRight) {
    const LocalZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
    LinkDates d;
    const int64_t day = 86400, first = 1104537600;  // 2005-01-01
    // The days lie 4096 or 8192 apart, about 11 and 22 years. Coming back to the first day after
    // another has taken its place shows that the kept date is checked against the day and not just
    // found by its place.
    for (const int64_t e : {first, first + 4096 * day, first, first + 8192 * day + 3600,
                            first + 4096 * day + 7200, first - 4096 * day})
        EXPECT_EQ(d.stamp(e), stampOf(e)) << e;
}

TEST(ImportTarget, WebAddressesFilesAndTheRest) {
    struct Case {
        std::string address, path;
        bool web;
    };
    const std::vector<Case> cases = {
        {"https://a.example/", "https://a.example/", true},
        {"HTTP://A.example/x", "HTTP://A.example/x", true},
        {"ftp://f.example/", "ftp://f.example/", true},
        {"  https://spaced.example/  ", "https://spaced.example/", true},
        {"https://a.example/\n/b", "https://a.example//b", true},
        {"https://a.example/?x=^", "https://a.example/?x=%5E", true},
        {"file:///home/u/My%20Docs/", "/home/u/My Docs", false},
        {"file://localhost/etc/hosts", "/etc/hosts", false},
        {"file:///tmp/%FF%FE", "/tmp/\xFF\xFE", false},
        {"file://otherhost/share", "", false},
        {"file:///a%0Ab", "", false},
        {"file:///", "", false},
        {"javascript:alert(1)", "", false},
        {"place:sort=8&maxResults=10", "", false},
        {"data:text/html,hi", "", false},
        {"about:blank", "", false},
        {"mailto:x@example.com", "", false},
        {"https://a.\x01example/", "", false},
        {"", "", false},
        {"https://" + std::string(linktag::kMaxAddressBytes, 'a'), "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address.substr(0, 60));
        const ImportTarget t = importTarget(c.address);
        EXPECT_EQ(t.path, c.path);
        // web is compared only for an address that was accepted, since it tells nothing about a
        // refused one.
        if (!c.path.empty()) {
            EXPECT_EQ(t.web, c.web);
        }
    }
}

// A date left at 0 means the bookmark has none, the same value the parser gives for a missing
// date.
ImportedBookmark bm(std::string address, std::string title = "",
                    std::vector<std::string> folders = {}, int64_t added = 0, int64_t visited = 0,
                    int64_t modified = 0) {
    ImportedBookmark b;
    b.address = std::move(address);
    b.title = std::move(title);
    b.folders = std::move(folders);
    b.added = added;
    b.visited = visited;
    b.modified = modified;
    return b;
}

TEST(ImportCollector, BuildsLinesCountsDuplicatesAndSkips) {
    LinkList list;
    list.assign({"https://Present.example/^mine^3^21.01.01 10:00:00^21.01.01 10:00:00",
                 "/home/u/docs^.dir^0^21.01.01 10:00:00^21.01.01 10:00:00",
                 "#1E2227^-settings-Color-Main"});
    ImportCollector c(kImportTime);
    c.add(bm("https://new.example/", "New", {"Bar"}, 1600000000, 1600000100, 1600000200));
    c.add(bm("https://present.example/", "Again"));          // in the list, other case
    c.add(bm("https://NEW.example/", "Twice in the file"));  // earlier in this import
    c.add(bm("javascript:void(0)", "Script"));
    c.add(bm("place:folder=TOOLBAR", "Smart"));
    c.add(bm("file:///home/u/docs", "Docs"));  // in the list as a folder
    c.add(bm("file:///home/u/new%20file.txt", "Ignored title", {"F"}, 1600000000));
    c.add(bm("https://modified.example/", "", {}, 1600000000, 0, 1600000200));
    c.add(bm("https://undated.example/"));
    c.dropPresent(list);
    // Imported, already present, skipped. The three present ones are the listed link in other
    // case, the repeat within the file and the listed folder; the two skipped are the script and
    // the place: address.
    EXPECT_EQ(c.counts(), (ImportCounts{4, 3, 2}));
    const std::vector<std::string> expected = {
        "https://new.example/^New /Bar^0^" + stampOf(1600000000) + "^" + stampOf(1600000100),
        "/home/u/new file.txt^.dir^0^" + stampOf(1600000000) + "^" + stampOf(1600000000),
        "https://modified.example/^tag1^0^" + stampOf(1600000000) + "^" + stampOf(1600000200),
        "https://undated.example/^tag1^0^" + kImportTime + "^" + kImportTime,
    };
    // The second stamp is the visit if there is one, else the modification, else the date added:
    // the first line takes 1600000100 although its modification is later. A file path gets .dir as
    // its Tag, so its title and folder are not used.
    EXPECT_EQ(c.lines(), expected);
}

TEST(ImportCollector, TheNoticeGroupsItsNumbers) {
    EXPECT_EQ(importNotice({1204, 37, 3}), "Imported 1,204 links; 37 already present; 3 skipped");
    EXPECT_EQ(importNotice({0, 0, 0}), "Imported 0 links; 0 already present; 0 skipped");
    EXPECT_EQ(groupedNumber(1234567), "1,234,567");
    EXPECT_EQ(groupedNumber(100), "100");
    EXPECT_EQ(groupedNumber(1000), "1,000");
}

// The whole import except for putting the lines into the list: they are returned for the caller to
// compare. The check is an EXPECT because gtest's ASSERT macros need a function that returns void.
std::vector<std::string> importInto(LinkList& list, const std::string& html) {
    ImportCollector c(kImportTime);
    const BookmarkHtmlResult r = parseBookmarkHtml(html, [&](ImportedBookmark& b) {
        c.add(b);
        return true;
    });
    EXPECT_TRUE(r.isBookmarkFile);
    c.dropPresent(list);
    return c.lines();
}

TEST(BookmarkExport, WritesWhatBrowsersRead) {
    LinkList list;
    list.assign({
        "#1E2227^-settings-Color-Main",
        "Path^-translation-sort-by-path",
        "a note^.text^0^22.01.01 10:00:00^22.01.01 10:00:00",
        "",
        "https://a.example/?x=1&y=<2>^Tom & \"Jerry\" /Toolbar /Dev #cartoon^4^22.01.01 "
        "10:00:00^22.02.02 11:00:00",
        "/home/u/Mé Docs^.dir^0^22.01.01 10:00:00^22.01.01 10:00:00",
        "relative/thing^tag1^0^^",
        "https://b.example/^tag1^0^^",
    });
    ExportCounts counts;
    const BigString html = exportBookmarkHtml(list, counts);
    // The two web links and the absolute path are exported. The relative path counts as skipped,
    // while the settings, translation, note and empty lines are no links and enter neither count.
    EXPECT_EQ(counts.exported, 3);
    EXPECT_EQ(counts.skipped, 1);
    EXPECT_EQ(exportNotice(counts), "Exported 3 links; 1 skipped");
    const std::string s(html.data(), html.size());
    EXPECT_TRUE(s.starts_with("<!DOCTYPE NETSCAPE-Bookmark-file-1>\n"));
    LinkDates d;
    // Computed from the stamps and not written as numbers, because the seconds depend on the local
    // zone of the machine.
    const std::string added = std::to_string(*d.epochOf("22.01.01 10:00:00"));
    const std::string used = std::to_string(*d.epochOf("22.02.02 11:00:00"));
    EXPECT_NE(s.find("    <DT><H3>Toolbar</H3>\n    <DL><p>\n        <DT><H3>Dev</H3>\n"),
              std::string::npos);
    // A list line has just two dates, so the second one serves as both LAST_VISIT and
    // LAST_MODIFIED.
    EXPECT_NE(s.find("<DT><A HREF=\"https://a.example/?x=1&amp;y=&lt;2&gt;\" ADD_DATE=\"" + added +
                     "\" LAST_VISIT=\"" + used + "\" LAST_MODIFIED=\"" + used +
                     "\" TAGS=\"cartoon\">Tom &amp; &quot;Jerry&quot;</A>"),
              std::string::npos);
    EXPECT_NE(s.find("<A HREF=\"file:///home/u/M%C3%A9%20Docs\""), std::string::npos);
    // The bracket right after the address shows that empty stamps leave the date attributes out.
    EXPECT_NE(s.find("<A HREF=\"https://b.example/\">"), std::string::npos);
    for (const char* absent : {"settings", "translation", "a note", "relative"})
        EXPECT_EQ(s.find(absent), std::string::npos) << absent;
}

TEST(BookmarkExport, ARoundTripGivesBackTheSameLines) {
    // The third field is 0 in every line because an import writes 0 there; another number would
    // not come back. The title with a literal &amp; must be escaped once more on the way out, and
    // the path that is not valid UTF-8 survives as percent codes.
    const std::vector<std::string> lines = {
        "https://a.example/?x=1&y=<2>^Tom & \"Jerry\" /Toolbar /Dev_tools #cartoon #to_watch^0^"
        "22.01.01 10:00:00^22.02.02 11:00:00",
        "https://b.example/^tag1^0^21.03.04 05:06:07^21.03.04 05:06:07",
        "https://c.example/^news rust^0^20.12.31 23:59:59^21.01.01 00:00:00",
        "https://d.example/^Issue #42 /Work^0^19.06.15 12:00:00^19.06.15 12:00:00",
        "https://e.example/^ -settings-Font-Size^0^19.06.15 12:00:00^19.06.15 12:00:00",
        "https://f.example/^Caf\xC3\xA9 \xF0\x9F\x98\x80 &amp; /Toolbar^0^19.06.15 "
        "12:00:00^19.06.15 "
        "12:00:00",
        "/home/u/M\xC3\xA9 Docs^.dir^0^22.01.01 10:00:00^22.01.01 10:00:00",
        "/tmp/\xFF\xFE odd^.dir^0^22.01.01 10:00:00^22.01.01 10:00:00",
        "ftp://g.example/pub^/Toolbar^0^18.01.01 00:00:00^18.01.01 00:00:00",
    };
    LinkList source;
    source.assign(lines);
    ExportCounts counts;
    const BigString html = exportBookmarkHtml(source, counts);
    EXPECT_EQ(counts.exported, static_cast<int64_t>(lines.size()));
    LinkList empty;
    std::vector<std::string> back = importInto(empty, std::string(html.data(), html.size()));
    std::vector<std::string> want = lines;
    // Sorted on both sides, because the export groups links by folder and so may change their
    // order.
    std::sort(back.begin(), back.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(back, want);
    // Into the list it came from, everything is already present.
    ImportCollector again(kImportTime);
    parseBookmarkHtml(std::string(html.data(), html.size()), [&](ImportedBookmark& b) {
        again.add(b);
        return true;
    });
    again.dropPresent(source);
    EXPECT_EQ(again.counts(), (ImportCounts{0, static_cast<int64_t>(lines.size()), 0}));
}

// The folder that came in as a browser's toolbar (Firefox's, a bookmark file's marked one, or
// Chromium's bar) goes out marked as the toolbar, as those browsers mark theirs, so they put
// it back there; any other folder, one of those names deeper down too, is a plain folder. A
// link without a title has its address as its text, which reads back as no title.
TEST(BookmarkExport, TheToolbarGoesBackToTheToolbarAndNoLinkIsEmpty) {
    const std::vector<std::string> lines = {
        "https://bar.example/^On the bar /Bookmarks_Toolbar /Dev^0^22.01.01 10:00:00^22.01.01 "
        "10:00:00",
        "https://chromium.example/^From Chromium /Bookmarks_bar^0^22.01.01 10:00:00^22.01.01 "
        "10:00:00",
        "https://old.example/^Older Chrome /BOOKMARKS_BAR^0^22.01.01 10:00:00^22.01.01 10:00:00",
        "https://deep.example/^Deeper /Work /Bookmarks_Toolbar^0^22.01.01 10:00:00^22.01.01 "
        "10:00:00",
        "https://hand.example/^Typed /Toolbar^0^22.01.01 10:00:00^22.01.01 10:00:00",
        "https://untitled.example/?a=1&b=2^/Bookmarks_Toolbar #t^0^22.01.01 10:00:00^22.01.01 "
        "10:00:00",
        "https://plain.example/^tag1^0^22.01.01 10:00:00^22.01.01 10:00:00",
    };
    LinkList list;
    list.assign(lines);
    ExportCounts counts;
    const BigString out = exportBookmarkHtml(list, counts);
    const std::string html(out.data(), out.size());
    for (const char* marked :
         {"\n    <DT><H3 PERSONAL_TOOLBAR_FOLDER=\"true\">Bookmarks Toolbar</H3>\n",
          "\n    <DT><H3 PERSONAL_TOOLBAR_FOLDER=\"true\">Bookmarks bar</H3>\n",
          "\n    <DT><H3 PERSONAL_TOOLBAR_FOLDER=\"true\">BOOKMARKS BAR</H3>\n",
          "\n        <DT><H3>Bookmarks Toolbar</H3>\n", "\n    <DT><H3>Toolbar</H3>\n",
          "<DT><A HREF=\"https://untitled.example/?a=1&amp;b=2\" ADD_DATE=\"",
          " TAGS=\"t\">https://untitled.example/?a=1&amp;b=2</A>\n",
          "\">https://plain.example/</A>\n"})
        EXPECT_NE(html.find(marked), std::string::npos) << marked;
    EXPECT_EQ(html.find("></A>"), std::string::npos);
    size_t markedCount = 0;
    // Stepping at on by one after each hit keeps find from returning the same place again. Four
    // lines lie in a marked folder but there are three marks, as two of them share the one
    // Bookmarks Toolbar heading.
    for (size_t at = 0; (at = html.find("PERSONAL_TOOLBAR_FOLDER", at)) != std::string::npos; ++at)
        ++markedCount;
    EXPECT_EQ(markedCount, 3u);
    // Read back, every line comes back as it was.
    LinkList empty;
    std::vector<std::string> back = importInto(empty, html);
    std::vector<std::string> want = lines;
    std::sort(back.begin(), back.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(back, want);
}

TEST(BookmarkExport, FromACopyOfTheLinesAsFromTheListAndStopsWhenAsked) {
    LinkList list;
    std::vector<std::string> lines = {"#1E2227^-settings-Color-Main",
                                      "a note^.text^0^22.01.01 10:00:00^22.01.01 10:00:00"};
    // Every third page, from page 0 on, has no folder. Page 1 is therefore the first one in /Work
    // and the fourth line of the list, which the step count below depends on.
    for (int i = 0; i < 10000; ++i)
        lines.push_back("https://x" + std::to_string(i) + ".example/^Page " + std::to_string(i) +
                        (i % 3 ? " /Work" : "") + "^0^22.01.01 10:00:00^22.01.01 10:00:00");
    list.assign(lines);
    ExportCounts fromList, fromCopy;
    const BigString want = exportBookmarkHtml(list, fromList);
    const LinkSnapshot snapshot = list.snapshot();
    ExportProgress progress;
    // From a snapshot and with a progress object the result is optional: no value means cancelled,
    // as the last check shows.
    const std::optional<BigString> got = exportBookmarkHtml(snapshot, fromCopy, &progress);
    ASSERT_TRUE(got);
    EXPECT_EQ(std::string(got->data(), got->size()), std::string(want.data(), want.size()));
    EXPECT_EQ(fromCopy.exported, 10000);
    // Every line read once; from the first one in a folder on (the fourth) each is written
    // in a second step, with the folder opened and closed: 9,999 links and 2 folder steps.
    EXPECT_EQ(progress.total, 10002 + 9999 + 2);
    EXPECT_EQ(progress.done, progress.total);
    ExportProgress stop;
    stop.cancel = true;
    ExportCounts none;
    EXPECT_FALSE(exportBookmarkHtml(snapshot, none, &stop));
}

TEST(ImportCollector, OnlyLinesStillInTheListArePresent) {
    LinkList list;
    list.assign({"https://kept.example/^a^0^^", "https://gone.example/^b^0^^",
                 "https://replaced.example/^c^0^^"});
    // Removing index 1 moves the third line up to it, so the replace turns replaced into new. The
    // list then holds kept and new; these two and the second gone count as present, and the first
    // gone and replaced are imported.
    list.remove(1);
    list.replace(1, "https://new.example/^c^0^^");
    ImportCollector c(kImportTime);
    for (const char* a :
         {"https://KEPT.example/", "https://gone.example/", "https://replaced.example/",
          "https://new.example/", "https://gone.example/"}) {
        ImportedBookmark b;
        b.address = a;
        c.add(b);
    }
    c.dropPresent(list);
    EXPECT_EQ(c.counts(), (ImportCounts{2, 3, 0}));
    ASSERT_EQ(c.lines().size(), 2u);
    EXPECT_TRUE(c.lines()[0].starts_with("https://gone.example/^"));
    EXPECT_TRUE(c.lines()[1].starts_with("https://replaced.example/^"));
}

// Every line of a list longer than the look-ups it runs ahead is compared, the first and
// the last ones too.
TEST(ImportCollector, EveryLineOfALongListIsComparedOnce) {
    std::vector<std::string> lines;
    for (int i = 0; i < 50; ++i)
        lines.push_back("https://l" + std::to_string(i) + ".example/^t^0^^");
    LinkList list;
    list.assign(lines);
    ImportCollector c(kImportTime);
    // The list ends at l49, so 0, 1, 17, 48 and 49 are found despite the capital L, and 50 and 51
    // are new.
    for (int i : {0, 1, 17, 48, 49, 50, 51}) {
        ImportedBookmark b;
        b.address = "https://L" + std::to_string(i) + ".example/";
        c.add(b);
    }
    c.dropPresent(list);
    EXPECT_EQ(c.counts(), (ImportCounts{2, 5, 0}));
    ASSERT_EQ(c.lines().size(), 2u);
    EXPECT_TRUE(c.lines()[0].starts_with("https://L50.example/^"));
    EXPECT_TRUE(c.lines()[1].starts_with("https://L51.example/^"));
}

TEST(BookmarkExport, FileUrlsEncodeEveryByteOutsideThePlainSet) {
    // The slash stays as it is, and % must be encoded too, or decoding would take c%d for
    // something else than it was.
    EXPECT_EQ(fileUrlOf("/a b/c%d/é?#"), "file:///a%20b/c%25d/%C3%A9%3F%23");
    EXPECT_EQ(pathOfFileUrl(fileUrlOf("/x/\x01\xFF y")), "/x/\x01\xFF y");
}

// writeNewFile returns an error message, empty on success. A taken name must leave the old bytes
// alone.
TEST(BookmarkExport, NeverReplacesAFile) {
    TempFolder dir;
    const std::string path = dir.path() + "/out.html";
    EXPECT_EQ(writeNewFile(path, "first"), "");
    EXPECT_EQ(readBytes(path), "first");
    EXPECT_EQ(writeNewFile(path, "second"), "The file already exists");
    EXPECT_EQ(readBytes(path), "first");
    EXPECT_NE(writeNewFile(dir.path() + "/missing/out.html", "x"), "");
}

// The export written straight to its file: the same bytes as the HTML built in memory, in
// pieces of about a megabyte; a cancel, a full disk or a taken name leaves the folder as it was.
TEST(BookmarkExport, ToAFileInPiecesLeavesNothingBehindOnFailure) {
    LinkList list;
    std::vector<std::string> lines;
    for (int i = 0; i < 30000; ++i)  // about 3 MB of HTML: several pieces
        lines.push_back("https://x" + std::to_string(i) + ".example/a?b=1&c=2^Page <" +
                        std::to_string(i) + "> /Work^0^22.01.01 10:00:00^22.01.01 10:00:00");
    list.assign(lines);
    ExportCounts inMemory;
    const BigString want = exportBookmarkHtml(list, inMemory);
    TempFolder dir;
    const std::string path = dir.path() + "/out.html";

    ExportCounts toFile;
    EXPECT_EQ(exportBookmarkFile(path, list, toFile), "");
    EXPECT_EQ(readBytes(path), std::string(want.data(), want.size()));
    EXPECT_EQ(toFile.exported, 30000);
    ExportCounts again;
    EXPECT_EQ(exportBookmarkFile(path, list, again), "The file already exists");
    EXPECT_EQ(readBytes(path), std::string(want.data(), want.size()));

    const LinkSnapshot copy = list.snapshot();
    ExportProgress stop;
    stop.cancel = true;
    ExportCounts none;
    // Here a cancel gives no value at all, which differs from the empty message of success.
    EXPECT_FALSE(exportBookmarkFile(dir.path() + "/cancelled.html", copy, none, &stop));
    ExportProgress go;
    ExportCounts fromCopy;
    EXPECT_EQ(exportBookmarkFile(dir.path() + "/copy.html", copy, fromCopy, &go), "");
    EXPECT_EQ(readBytes(dir.path() + "/copy.html"), std::string(want.data(), want.size()));
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    // Neither the cancelled file nor a temporary one is left among the names.
    EXPECT_EQ(names, (std::vector<std::string>{"copy.html", "out.html"}));

    // The 1 MB file system can't hold the 3 MB export. This part comes last because GTEST_SKIP
    // leaves the test where no mount is possible, and small is declared after dir so that it is
    // destroyed first.
    Tmpfs small(dir.path() + "/small", "1m");
    if (!small.mounted()) GTEST_SKIP() << small.why();
    ExportCounts full;
    EXPECT_EQ(exportBookmarkFile(dir.path() + "/small/out.html", list, full),
              std::strerror(ENOSPC));
    EXPECT_TRUE(std::filesystem::is_empty(dir.path() + "/small"));
}

// Includes names with a leading dot, which the temporary files have. Sorting is needed as
// directory_iterator promises no order.
std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// An export killed in mid-write (as a kill -9 would) leaves its temporary file under a name of
// our own pattern. Once it has not changed for a minute, the next export into that folder
// removes it, from the command line as from the window (the clock comes from the model's
// hook); a file that is not provably ours, a link or a folder by our naming, stays.
TEST(BookmarkExport, WhatAKilledExportLeftIsRemovedByTheNextOnceStale) {
    LinkList list;
    std::vector<std::string> lines;
    for (int i = 0; i < 30000; ++i)  // about 3 MB of HTML
        lines.push_back("https://x" + std::to_string(i) + ".example/^Page " + std::to_string(i) +
                        "^0^22.01.01 10:00:00^22.01.01 10:00:00");
    list.assign(lines);
    TempFolder dir;
    const std::string out = dir.path() + "/out.html";
    // Runs in a child process, so that neither the size limit nor the signal reaches the test
    // program itself.
    const std::string result = inChild(
        [&] {
            // Past 1 MB the kernel kills the writer.
            std::signal(SIGXFSZ, SIG_DFL);
            // Both the soft and the hard limit are 1,048,576 bytes, about a third of the export.
            // If the signal were ignored, the write would fail with an error instead and the
            // export could clean up after itself.
            rlimit lim{1 << 20, 1 << 20};
            ::setrlimit(RLIMIT_FSIZE, &lim);
            ExportCounts counts;
            exportBookmarkFile(out, list, counts);
            return std::string("the export was not killed");
        },
        {});
    ASSERT_TRUE(result.starts_with("the child died")) << result;
    const std::vector<std::string> left = namesIn(dir.path());
    // The one file left has the temporary name: out.html itself must not appear before the export
    // is complete.
    ASSERT_EQ(left.size(), 1u);
    EXPECT_TRUE(isOwnTempName(left[0])) << left[0];
    EXPECT_TRUE(left[0].starts_with(".out.html.murrowen-tmp-")) << left[0];
    struct stat st {};
    ASSERT_EQ(::lstat((dir.path() + "/" + left[0]).c_str(), &st), 0);
    // Taken from the file and not from the clock, so the moments tested below are exact distances
    // from its last change.
    const int64_t changed = st.st_ctim.tv_sec;

    // Beside it: names that are not ours, and things by our naming that are no plain file.
    const std::vector<std::string> others = {".out.html.saving-Ab12Cd",
                                             ".out.html.murrowen-tmp-1-x",
                                             "out.html.murrowen-tmp-1-2", ".notes.txt"};
    for (const std::string& n : others) writeBytes(dir.path() + "/" + n, "the user's");
    ASSERT_EQ(::mkdir((dir.path() + "/.d.murrowen-tmp-1-2").c_str(), 0755), 0);
    ASSERT_EQ(::symlink(".notes.txt", (dir.path() + "/.l.murrowen-tmp-1-2").c_str()), 0);
    const std::vector<std::string> kept = namesIn(dir.path());

    // Within the minute it may still be an export in flight.
    EXPECT_EQ(removeStaleOwnTemps(dir.path(), changed + kStaleTempSeconds), 0);
    // Exactly kStaleTempSeconds after the change the file still stays; it must be older than that
    // to be removed.
    EXPECT_EQ(namesIn(dir.path()), kept);

    BrowserModel model;
    // Moves the model's clock 120 seconds past the change, so the test needs no waiting for the
    // file to grow stale.
    model.hooks.now = [&] { return QDateTime::fromSecsSinceEpoch(changed + 120); };
    const CommandResult r =
        runCommand(parseCommandLine({"--export", dir.path() + "/second.html"}), model);
    EXPECT_EQ(r.exitCode, 0) << r.message;
    std::vector<std::string> want = kept;
    // The stale file is the one name that may go, and the new export the one that may be added.
    want.erase(std::find(want.begin(), want.end(), left[0]));
    want.push_back("second.html");
    std::sort(want.begin(), want.end());
    EXPECT_EQ(namesIn(dir.path()), want);
    for (const std::string& n : others) EXPECT_EQ(readBytes(dir.path() + "/" + n), "the user's");
}

}  // namespace
