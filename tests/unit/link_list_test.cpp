#include <gtest/gtest.h>

#include <random>

#include "link_list_of.h"
#include "links/fav_record.h"
#include "links/file_pieces.h"
#include "links/link_list.h"
#include "text/text.h"

namespace {

TEST(FavRecordSplit, LineGrammar) {
    const struct {
        const char* name;
        std::string line;
        FavRecord want;
    } cases[] = {
        {"path only", "https://a.example/x", {"https://a.example/x", "", "", "", ""}},
        {"two fields and a trailing separator", "p^t^", {"p", "t", "", "", ""}},
        {"adjacent separators", "p^^3", {"p", "", "3", "", ""}},
        {"five fields",
         "p^t^2^22.05.27 14:03:09^22.05.28 01:02:03",
         {"p", "t", "2", "22.05.27 14:03:09", "22.05.28 01:02:03"}},
        {"seven fields", "p^t^1^da^dm^six^seven", {"p", "t", "1", "da", "dm"}},
        {"leading double quote", "\"C:\\x y\"^t", {"\"C:\\x y\"", "t", "", "", ""}},
        {"empty line", "", {"", "", "", "", ""}},
        {"only separators", "^^^^", {"", "", "", "", ""}},
        {"fields are not trimmed", " p ^ t ", {" p ", " t ", "", "", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(splitLine(c.line), c.want);
        // fieldOf reads the same fields without copying.
        const std::string* fields[] = {&c.want.path, &c.want.tag, &c.want.count, &c.want.dateA,
                                       &c.want.dateM};
        for (int k = 0; k < 5; ++k) EXPECT_EQ(fieldOf(c.line, k), *fields[k]) << "field " << k;
        // And a LinkList line reads back the same way.
        LinkList list;
        list.append(c.line);
        EXPECT_EQ(list.readLink(0), c.want);
    }
}

TEST(FavRecordSplit, JoinWritesFiveFields) {
    const FavRecord r{"p", "t", "0", "22.05.27 14:03:09", "22.05.27 14:03:09"};
    EXPECT_EQ(joinRecord(r), "p^t^0^22.05.27 14:03:09^22.05.27 14:03:09");
    EXPECT_EQ(joinRecord(FavRecord{}), "^^^^");
    EXPECT_EQ(splitLine(joinRecord(r)), r);
}

TEST(FavRecordCount, NonNumbersCountAsZero) {
    const struct {
        const char* in;
        long long want;
    } cases[] = {{"0", 0},  {"12", 12}, {"-3", -3}, {"12x", 0},        {"", 0},
                 {" 5", 0}, {"x", 0},   {"1.5", 0}, {"99999999999", 0}};
    for (const auto& c : cases) EXPECT_EQ(countValue(c.in), c.want) << c.in;
}

TEST(LinkListRead, OutOfRangeGivesEmptyRecord) {
    const LinkList empty;
    EXPECT_EQ(empty.readLink(0), FavRecord{});
    const LinkList l = listOf({"a^b^1^d^e"});
    EXPECT_EQ(l.readLink(-1), FavRecord{});
    EXPECT_EQ(l.readLink(1), FavRecord{});
    EXPECT_EQ(l.readLink(0).tag, "b");
}

TEST(LinkListFind, CaseInsensitiveLaterLineWins) {
    const LinkList l = listOf({
        "https://Example.com^news",      // 0
        "Straße^ÜBER",                   // 1
        "https://example.COM^other",     // 2: same path as 0 after upper-casing
        "x^-settings-Color-Main",        // 3
        "y^-SETTINGS-COLOR-MAIN",        // 4: same key as 3
        "путь^тег",                      // 5
        "https://example.com/sub^news",  // 6
    });
    const struct {
        const char* text;
        bool byPath;
        int want;
    } cases[] = {
        {"HTTPS://EXAMPLE.COM", true, 2},
        {"https://example.com", true, 2},
        {"https://example.co", true, -1},  // whole field, not a prefix
        {"news", false, 6},
        {"NEWS", false, 6},
        {"strasse", true, 1},  // ß upper-cases to SS on both sides
        {"STRASSE", true, 1},
        {"über", false, 1},
        {"ПУТЬ", true, 5},
        {"ТЕГ", false, 5},
        {"-settings-Color-Main", false, 4},
        {"tag-not-there", false, -1},
        {"news", true, -1},  // a Tag is not a Path
        {"", true, -1},
        {"https://Example.com^news", true, -1},  // a field never holds "^"
        {"x^-settings-Color-Main", false, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.byPath ? l.findByPath(c.text) : l.findByTag(c.text), c.want)
            << c.text << (c.byPath ? " (path)" : " (tag)");
    EXPECT_EQ(LinkList().findByPath("x"), -1);
}

TEST(LinkListFind, EmptyFieldFoundOnLineWithoutIt) {
    const LinkList l = listOf({"a^t", "b"});
    EXPECT_EQ(l.findByTag(""), 1);  // "b" has no Tag: it reads as empty
}

TEST(LinkListTranslate, MissingIsEmpty) {
    const LinkList l = listOf({
        "Path^-translation-sort-by-path",
        "Old^-translation-items-found",
        "Items found^-TRANSLATION-ITEMS-FOUND",
        "x^sort-by-tag",
    });
    EXPECT_EQ(l.translate("sort-by-path"), "Path");
    EXPECT_EQ(l.translate("SORT-BY-PATH"), "Path");
    EXPECT_EQ(l.translate("items-found"), "Items found");
    EXPECT_EQ(l.translate("sort-by-tag"), "");  // not a translation line
    EXPECT_EQ(l.translate("date-added"), "");
    EXPECT_EQ(LinkList().translate("sort-by-path"), "");
}

// The cached upper-cased copy must answer exactly like a fresh scan of the lines.
std::vector<int> naiveContaining(const LinkList& l, const std::string& needle) {
    const std::string up = text::toUpper(needle);
    std::vector<int> out;
    for (int i = 0; i < l.size(); ++i)
        if (text::toUpper(l.line(i)).find(up) != std::string::npos) out.push_back(i);
    return out;
}

void expectInStep(const LinkList& l) {
    for (const char* needle : {"news", "straße", "STRASSE", "wiki", "^", "a^b", "ПРИВЕТ", "é"}) {
        SCOPED_TRACE(needle);
        EXPECT_EQ(l.indexesContaining(text::toUpper(needle)), naiveContaining(l, needle));
    }
    for (int i = 0; i < l.size(); ++i) EXPECT_EQ(l.upperLine(i), text::toUpper(l.line(i)));
}

TEST(LinkListUpperCopy, StaysInStepAfterEveryChange) {
    LinkList l = listOf({"https://news.example^news", "Straße^de", "a^b", "привет^ru"});
    expectInStep(l);

    l.append("wiki^straße");
    expectInStep(l);
    EXPECT_EQ(l.indexesContaining("WIKI"), std::vector<int>({4}));

    l.replace(1, "plain^x");  // shorter upper form than before
    expectInStep(l);
    EXPECT_EQ(l.indexesContaining("STRASSE"), std::vector<int>({4}));

    l.replace(0, "éé straße news^news");  // longer upper form than before
    expectInStep(l);

    l.remove(2);
    expectInStep(l);
    EXPECT_TRUE(l.indexesContaining("A^B").empty());

    l.reorder({3, 0, 2, 1});
    expectInStep(l);
    EXPECT_EQ(l.line(0), "wiki^straße");
    EXPECT_EQ(l.indexesContaining("WIKI"), std::vector<int>({0}));

    l.remove(0);
    l.remove(0);
    l.remove(0);
    l.remove(0);
    EXPECT_TRUE(l.empty());
    expectInStep(l);
    l.append("news again");
    expectInStep(l);
    EXPECT_EQ(l.indexesContaining("NEWS"), std::vector<int>({0}));
}

TEST(LinkListUpperCopy, OutOfRangeChangesAreIgnored) {
    LinkList l = listOf({"a^news", "b^wiki"});
    l.replace(2, "x");
    l.replace(-1, "x");
    l.remove(5);
    ASSERT_EQ(l.size(), 2);
    expectInStep(l);
}

TEST(LinkListContaining, HitsInOrderOncePerLine) {
    const LinkList l = listOf({"news news news^news", "", "x", "NEWSnews", "news"});
    EXPECT_EQ(l.indexesContaining("NEWS"), std::vector<int>({0, 3, 4}));
    EXPECT_EQ(l.indexesContaining(""), std::vector<int>({0, 1, 2, 3, 4}));
    // No match spans two lines.
    const LinkList two = listOf({"a news", "xb"});
    EXPECT_TRUE(two.indexesContaining("NEWS\nX").empty());
    EXPECT_TRUE(two.indexesContaining("NEWSX").empty());
    EXPECT_TRUE(l.indexesContaining("XNEWS").empty());
    EXPECT_TRUE(l.indexesContaining("NEWSX").empty());
}

// ASCII lines are searched in the arena, where lines stored one after another touch and a
// loaded line ends in LF, CR LF or a lone CR: a hit must still lie within one line.
TEST(LinkListContaining, NoHitSpansTheLinesOfTheArena) {
    LinkList l;
    l.assignContent(BigString("ab\r\ncd\rEF\nstraße\n"));
    l.append("gh");
    l.append("ij");
    l.append("éx");
    l.append("yz");
    const std::vector<std::pair<std::string, std::vector<int>>> cases = {
        {"B\r", {}},      {"BC", {}},  {"DE", {}},  {"FS", {}},  {"EGH", {}}, {"HI", {}},
        {"JÉ", {}},       {"XY", {}},  {"GH", {4}}, {"IJ", {5}}, {"YZ", {7}}, {"AB", {0}},
        {"STRASSE", {3}}, {"ÉX", {6}}, {"X", {6}},  {"C", {1}},  {"EF", {2}},
    };
    for (const auto& [needle, want] : cases) EXPECT_EQ(l.indexesContaining(needle), want) << needle;
}

// Characters that upper-case into ASCII ("ß" into "SS", the dotless "ı" into "I", the long
// "ſ" into "S") make a line whose ASCII needles are found only in its upper-cased copy.
TEST(LinkListContaining, UpperCaseThatGainsAscii) {
    const LinkList l =
        listOf({"Straße^de", "ıstanbul^tr", "ſun", "größe x^de", "plain^de", "ß", "ñandú^es",
                "\xEF\xBB\xBF"
                "bom^x",
                "a\xff^b"});
    for (const char* needle : {"STRASSE", "ISTANBUL", "SUN", "GRÖSSE", "SSE X", "ASS", "E^DE", "S",
                               "SS", "I", "AND", "ÑANDÚ", "BOM", "A\xff", "^B", "^"}) {
        SCOPED_TRACE(needle);
        EXPECT_EQ(l.indexesContaining(text::toUpper(needle)), naiveContaining(l, needle));
    }
}

}  // namespace

namespace {

// The search that takes either case of a letter must agree with a plain search of the
// upper-cased text, for letters and for the bytes that differ from one by the case bit.
TEST(FindFolded, AgreesWithPlainSearchOfUpperCase) {
    std::mt19937 rng(9);
    const std::string alphabet = "aAbBzZ@`[{^\n";
    for (int round = 0; round < 400; ++round) {
        std::string hay(rng() % 200, 'x');
        for (char& c : hay) c = alphabet[rng() % alphabet.size()];
        std::string needle(1 + rng() % 6, 'x');
        for (char& c : needle) c = alphabet[rng() % alphabet.size()];
        if (round % 4 != 0) needle = text::toUpper(needle);  // else lower case, found nowhere
        const std::string upper = text::toUpper(hay);
        for (size_t from = 0; from <= hay.size(); from += 1 + rng() % 7) {
            const std::string_view h = std::string_view(hay).substr(from);
            const char* got = findFolded(h.data(), h.size(), needle);
            const size_t want = std::string_view(upper).substr(from).find(needle);
            ASSERT_EQ(got ? static_cast<size_t>(got - h.data()) : std::string_view::npos, want)
                << "hay " << hay << " from " << from << " needle " << needle;
        }
    }
}

// The block-wise search must agree with a plain search at every offset, around the edges of
// its blocks and in the tail it leaves to the fallback.
TEST(FindBytes, AgreesWithPlainSearch) {
    std::mt19937 rng(5);
    const std::string alphabet = "ABN^\n\xc3\x89";
    for (int round = 0; round < 300; ++round) {
        std::string hay(rng() % 200, 'x');
        for (char& c : hay) c = alphabet[rng() % alphabet.size()];
        std::string needle(1 + rng() % 6, 'x');
        for (char& c : needle) c = alphabet[rng() % alphabet.size()];
        for (size_t from = 0; from <= hay.size(); from += 1 + rng() % 7) {
            const std::string_view h = std::string_view(hay).substr(from);
            const char* got = findBytes(h.data(), h.size(), needle);
            const size_t want = h.find(needle);
            ASSERT_EQ(got ? static_cast<size_t>(got - h.data()) : std::string_view::npos, want)
                << "hay " << hay << " from " << from << " needle " << needle;
        }
    }
    const std::string hay(100, 'A');
    EXPECT_EQ(findBytes(hay.data(), hay.size(), "AAAB"), nullptr);
    EXPECT_EQ(findBytes(hay.data(), 0, "AA"), nullptr);
}

}  // namespace

// A long list is scanned in two halves at once; the hits must be the same as one plain scan,
// also after a sort has put the lines out of their stored order.
TEST(LinkListContaining, LongListAgreesWithPlainScan) {
    std::vector<std::string> lines;
    for (int i = 0; i < 240000; ++i)
        lines.push_back("https://example.org/page/" + std::to_string(i) +
                        (i % 7 == 0 ? "/news" : "/misc") + "^tag" + std::to_string(i % 13) +
                        "^0^22.01.01 10:00:00^22.01.01 10:00:00");
    LinkList l = listOf(lines);
    BigVector<uint32_t> reversed(lines.size());
    for (size_t k = 0; k < reversed.size(); ++k) reversed[k] = uint32_t(reversed.size() - 1 - k);
    l.reorder(reversed);
    l.replace(5, "replaced^news");
    l.remove(10);
    for (const char* needle : {"news", "TAG12^", "page/239999/", "nothing here"}) {
        SCOPED_TRACE(needle);
        EXPECT_EQ(l.indexesContaining(text::toUpper(needle)), naiveContaining(l, needle));
    }
}

TEST(LinkListFind, LastIndexOfSlotFindsTheLaterTwin) {
    LinkList l = listOf({"dup^x", "other^y", "dup^x", "single^z"});
    EXPECT_EQ(l.lastIndexOfSlot(l.slotAt(0)), 2);
    EXPECT_EQ(l.lastIndexOfSlot(l.slotAt(2)), 2);
    EXPECT_EQ(l.lastIndexOfSlot(l.slotAt(3)), 3);
    // A slot whose line was replaced finds an equal line if one is left, else nothing.
    const LinkList::Slot gone = l.slotAt(3);
    l.replace(3, "single^changed");
    EXPECT_EQ(l.lastIndexOfSlot(gone), -1);
    const LinkList::Slot dup = l.slotAt(2);
    l.remove(2);
    EXPECT_EQ(l.lastIndexOfSlot(dup), 0);
    // Twins appear and go with edits.
    l.append("other^y");
    EXPECT_EQ(l.lastIndexOfSlot(l.slotAt(1)), 3);
}

TEST(LinkListFind, FirstAndLaterQuestionsAfterAChangeAgree) {
    // The first question after a change is answered by a scan, later ones by a table.
    LinkList l = listOf({"a^1", "b^2", "a^1", "c^3", "b^2", "a^1"});
    const std::vector<int> want = {5, 4, 5, 3, 4, 5};
    std::vector<int> first;
    for (int i = 0; i < 6; ++i) {
        l.append("new^" + std::to_string(i));
        first.push_back(l.lastIndexOfSlot(l.slotAt(i)));
    }
    EXPECT_EQ(first, want);
    std::vector<int> later;
    for (int i = 0; i < 6; ++i) later.push_back(l.lastIndexOfSlot(l.slotAt(i)));
    EXPECT_EQ(later, want);
}

// The settings and translation lines, told by their upper-cased Tag, in list order.
std::vector<std::pair<std::string, OwnKind>> ownOf(const LinkList& l) {
    std::vector<std::pair<std::string, OwnKind>> out;
    for (const OwnLine& o : l.ownLines()) out.emplace_back(std::string(l.line(o.position)), o.kind);
    return out;
}

TEST(LinkListOwnLines, ToldByTheirTagInAnyCase) {
    using K = OwnKind;
    LinkList l = listOf({
        "#1E2227^-settings-Color-Main",
        "https://a.example^tag1^-5",       // "^-" in the Count only
        "x^-SETTINGS-FONT-SIZE",           // capitals
        "Path^-translation-sort-by-path",  //
        "p^-pinned",                       // protected, but a link
        "q^-settings",                     // no dash after the word: a link
        "y^-ſettings-Size-Top",            // the long s upper-cases to S
        "z^-Translation-Über",             //
        "-settings-Color-Main^tag1",       // the key in the Path
        "note -settings-x^.text",          //
    });
    const std::vector<std::pair<std::string, OwnKind>> want = {
        {"#1E2227^-settings-Color-Main", K::Settings},
        {"x^-SETTINGS-FONT-SIZE", K::Settings},
        {"Path^-translation-sort-by-path", K::Translation},
        {"y^-ſettings-Size-Top", K::Settings},
        {"z^-Translation-Über", K::Translation},
    };
    EXPECT_EQ(ownOf(l), want);
}

TEST(LinkListOwnLines, FollowEveryChangeOfTheList) {
    using K = OwnKind;
    LinkList l = listOf({"a^tag1", "1^-settings-Size-Line", "b^tag1", "T^-translation-time"});
    ASSERT_EQ(ownOf(l).size(), 2u);
    // A link given a settings Tag becomes one; a settings line given another Tag stops being one.
    l.replace(0, "a^-settings-Redirect1");
    l.replace(3, "T^time");
    l.append("yes^-settings-Hide-Own-Lines");
    l.remove(1);
    EXPECT_EQ(ownOf(l), (std::vector<std::pair<std::string, OwnKind>>{
                            {"a^-settings-Redirect1", K::Settings},
                            {"yes^-settings-Hide-Own-Lines", K::Settings}}));
    // A new order moves their positions along.
    l.reorder({3, 2, 1, 0});
    const std::vector<OwnLine> own = l.ownLines();
    ASSERT_EQ(own.size(), 2u);
    EXPECT_EQ(own[0].position, 0);
    EXPECT_EQ(l.line(own[0].position), "yes^-settings-Hide-Own-Lines");
    EXPECT_EQ(own[1].position, 3);
    // A new arena is looked through anew.
    l.assign({"x^tag1", "Delete^-translation-delete"});
    EXPECT_EQ(ownOf(l), (std::vector<std::pair<std::string, OwnKind>>{
                            {"Delete^-translation-delete", K::Translation}}));
}

TEST(LinkListContent, PiecesAreTheJoinedContent) {
    LinkList l;
    l.assignContent(BigString("one^a\r\ntwo^b\rthree^c"));
    l.append("four^d");
    l.replace(0, "ONE^a");
    l.remove(1);
    l.reorder({2, 0, 1});
    std::string pieces;
    EXPECT_TRUE(writeLinkContent(l, [&](std::string_view p) {
        pieces += p;
        return true;
    }));
    EXPECT_EQ(pieces, std::string_view(l.content()));
    EXPECT_EQ(pieces, "four^d\nONE^a\nthree^c\n");
    int calls = 0;
    EXPECT_FALSE(writeLinkContent(l, [&](std::string_view) { return ++calls < 2; }));
    EXPECT_EQ(calls, 2);  // stops at the first refusal
}

TEST(LinkListFind, TagLookupsFollowEveryChange) {
    LinkList l = listOf({"#111111^-settings-Color-Main", "x^y"});
    EXPECT_EQ(l.valueOf("-settings-Color-Main"), "#111111");
    l.append("#222222^-SETTINGS-COLOR-MAIN");
    EXPECT_EQ(l.valueOf("-settings-Color-Main"), "#222222");
    l.replace(2, "#333333^other");
    EXPECT_EQ(l.valueOf("-settings-Color-Main"), "#111111");
    l.reorder({2, 1, 0});
    EXPECT_EQ(l.findByTag("-settings-color-main"), 2);
    l.remove(2);
    EXPECT_EQ(l.valueOf("-settings-Color-Main"), "");
}

// Storing a line taken from the list itself must survive the arena growing under it.
TEST(LinkListUpperCopy, StoresItsOwnLineAgain) {
    LinkList l = listOf({"https://Example.org/x^news^1^^"});
    for (int k = 0; k < 2000; ++k) l.append(l.line(0));
    l.replace(5, l.line(7));
    ASSERT_EQ(l.size(), 2001);
    for (int i = 0; i < l.size(); ++i) {
        ASSERT_EQ(l.line(i), "https://Example.org/x^news^1^^");
        ASSERT_EQ(l.upperLine(i), "HTTPS://EXAMPLE.ORG/X^NEWS^1^^");
    }
    EXPECT_EQ(l.lastIndexOf("https://Example.org/x^news^1^^"), 2000);
}

namespace {

// Lines appended in batches give the list that appending them one by one gives: texts, upper
// copies, look-ups, and the lines a sorted list must still place.
TEST(LinkListAppendLines, BatchesAgreeWithOneByOne) {
    const std::vector<std::string> first = {"https://a.example/^News^0^^", "Ünïcode^tag1^0^^"};
    const std::vector<std::string> second = [] {
        std::vector<std::string> lines;
        for (int i = 0; i < 3000; ++i)
            lines.push_back("https://x" + std::to_string(i) + ".example/^t");
        lines.push_back("");
        return lines;
    }();
    LinkList batched = listOf({"#fff^-settings-Color-Main"});
    LinkList single = listOf({"#fff^-settings-Color-Main"});
    batched.markOrdered(SortKey::Path);
    single.markOrdered(SortKey::Path);
    for (const auto* lines : {&first, &second}) {
        batched.appendLines(*lines);
        for (const std::string& l : *lines) single.append(l);
    }
    batched.appendLines({});
    ASSERT_EQ(batched.size(), single.size());
    for (int i = 0; i < single.size(); ++i) {
        EXPECT_EQ(batched.line(i), single.line(i));
        EXPECT_EQ(batched.upperLine(i), single.upperLine(i));
    }
    EXPECT_EQ(batched.outOfPlaceCount(), single.outOfPlaceCount());
    EXPECT_EQ(batched.findByPath("https://X2999.example/"), single.size() - 2);
    EXPECT_EQ(batched.findByPath("ünïcode"), 2);
}

}  // namespace
