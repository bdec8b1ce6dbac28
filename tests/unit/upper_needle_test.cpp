#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "link_list_of.h"
#include "links/link_list.h"
#include "links/upper_needle.h"
#include "text/text.h"
#include "text/upper_sources.h"

namespace {

// The rule every search keeps: the positions of the lines whose upper-cased text holds the
// needle as bytes, whatever bytes the needle holds.
std::vector<int> upperThenFind(const LinkList& l, std::string_view needle) {
    std::vector<int> out;
    for (int i = 0; i < l.size(); ++i)
        if (text::toUpper(l.line(i)).find(needle) != std::string::npos) out.push_back(i);
    return out;
}

std::string utf8Of(char32_t cp) {
    std::string s;
    text::appendUtf8(cp, s);
    return s;
}

TEST(UpperSources, CharactersWhoseUpperCaseHoldsOne) {
    struct Case {
        char32_t cp;
        std::vector<char32_t> must;     // among the sources
        std::vector<char32_t> mustNot;  // not among them
    };
    const std::vector<Case> cases = {
        {U'Ü', {U'Ü', U'ü'}, {U'u', U'ǖ'}},
        {U'Σ', {U'Σ', U'σ', U'ς'}, {}},
        {U'Ι', {U'Ι', U'ι', 0x0345, 0x1FBE, 0x1FB3}, {}},  // ypogegrammeni, "ᾳ" makes "ΑΙ"
        {0x0308, {0x0308, 0x0390, 0x03B0}, {}},            // "ΐ" makes "Ϊ́"
        {U'Ÿ', {U'Ÿ', U'ÿ'}, {}},                          // two bytes apart in UTF-8
        {0x212B, {0x212B}, {U'å'}},         // the Ångström sign is its own upper case
        {0x10400, {0x10400, 0x10428}, {}},  // Deseret, four bytes
        {U'Ⱥ', {U'Ⱥ', U'ⱥ'}, {}},           // three bytes upper-case into two
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(utf8Of(c.cp));
        const std::vector<char32_t> got = text::upperSources(c.cp);
        EXPECT_TRUE(std::is_sorted(got.begin(), got.end()));
        for (char32_t m : c.must)
            EXPECT_NE(std::find(got.begin(), got.end(), m), got.end()) << utf8Of(m);
        for (char32_t m : c.mustNot)
            EXPECT_EQ(std::find(got.begin(), got.end(), m), got.end()) << utf8Of(m);
        // Each source upper-cases into text holding the character.
        for (char32_t s : got)
            EXPECT_NE(text::toUpper(utf8Of(s)).find(utf8Of(c.cp)), std::string::npos);
    }
    // Lower-case letters are nobody's upper case.
    for (char32_t lower : {U'é', U'ü', U'ж', char32_t{0x10428}})
        EXPECT_TRUE(text::upperSources(lower).empty());
}

// Every character past ASCII, alone and between letters: the quick check answers true exactly
// for those whose upper case holds ASCII, so a line it passes needs no upper-cased copy.
TEST(MayUpperIntoAscii, EveryCharacterAgreesWithUpperCasing) {
    auto holdsAscii = [](const std::string& t) {
        return std::any_of(t.begin(), t.end(), [](char c) { return (c & 0x80) == 0; });
    };
    int found = 0;
    for (char32_t cp = 0x80; cp <= 0x10FFFF; ++cp) {
        if (cp >= 0xD800 && cp <= 0xDFFF) continue;
        const std::string one = utf8Of(cp);
        const bool gains = holdsAscii(text::toUpper(one));
        found += gains;
        ASSERT_EQ(text::mayUpperIntoAscii(one), gains) << std::hex << static_cast<uint32_t>(cp);
        ASSERT_EQ(text::mayUpperIntoAscii("a" + one + "\xC3"), gains)
            << std::hex << static_cast<uint32_t>(cp);
    }
    EXPECT_EQ(found, 17);  // the list in upper_sources.h
    // Pieces of those characters are bytes that stay themselves.
    for (const char* piece : {"\xC3", "\xE1\xBA", "\xEF\xAC", "\xBA\x96", "\xAC\x80"}) {
        SCOPED_TRACE(piece);
        EXPECT_FALSE(holdsAscii(text::toUpper(std::string("\xE2\x82") + piece)));
        EXPECT_FALSE(text::mayUpperIntoAscii(piece));
    }
}

TEST(ReadUtf8, StrictStepsAsUpperCasingTakesThem) {
    const std::vector<std::pair<std::string, text::Utf8Step>> cases = {
        {"a", {U'a', 1}},
        {"é", {U'é', 2}},
        {"€", {U'€', 3}},
        {"\xF0\x90\x90\x80", {0x10400, 4}},
        {"\xC3", {0, 1}},  // cut short
        {"\xC3"
         "a",
         {0, 1}},                      // no continuation
        {"\xC0\xAF", {0, 1}},          // overlong
        {"\xE0\x80\xAF", {0, 1}},      // overlong
        {"\xED\xA0\x80", {0, 1}},      // a surrogate
        {"\xF4\x90\x80\x80", {0, 1}},  // past U+10FFFF
        {"\x9C", {0, 1}},              // a lone continuation
        {"\xFF", {0, 1}},
    };
    for (const auto& [bytes, want] : cases) {
        const text::Utf8Step got = text::readUtf8(bytes);
        EXPECT_EQ(got.cp, want.cp) << bytes;
        EXPECT_EQ(got.len, want.len) << bytes;
    }
}

TEST(PlanNeedle, PicksAPieceEveryHoldingLineHolds) {
    struct Case {
        std::string needle;
        NeedlePlan::Kind kind;
        std::string ascii;
        // Chain: per character, texts among those the line may hold for it.
        std::vector<std::vector<std::string>> chain;
        size_t anchor, anchorEnd;
        std::string asciiAnchor;
        bool exact;
    };
    const std::vector<Case> cases = {
        {"Ü", NeedlePlan::Chain, "", {{"Ü", "ü"}}, 0, 1, "", true},
        {"ÜB", NeedlePlan::Chain, "", {{"Ü", "ü"}, {"B", "b"}}, 0, 1, "", true},
        {"ÜBER",
         NeedlePlan::Chain,
         "",
         {{"Ü", "ü"}, {"B", "b"}, {"E", "e"}, {"R", "r"}},
         1,
         4,
         "BER",
         true},
        {"CAFÉ-1",
         NeedlePlan::Chain,
         "",
         {{"C", "c"}, {"A", "a"}, {"F", "f"}, {"É", "é"}, {"-"}, {"1"}},
         0,
         3,
         "CAF",
         true},
        {"ПО", NeedlePlan::Chain, "", {{"П", "п"}, {"О", "о"}}, 0, 1, "", true},
        // "ᾳ" upper-cases into "ΑΙ": the "Ι" may share its character with the "Α" before it.
        {"ΑΙ", NeedlePlan::Chain, "", {{"Α", "α", "ᾳ"}}, 0, 1, "", false},
        // The longest chain of characters that come from one character alone; the fewest
        // texts as anchor.
        {"ΙΒΛΙ", NeedlePlan::Chain, "", {{"Β", "β", "ϐ"}, {"Λ", "λ"}}, 1, 2, "", false},
        {"ΙBERSICHT", NeedlePlan::Ascii, "BERSICHT", {}, 0, 1, "", false},
        {"é", NeedlePlan::Nothing, "", {}, 0, 1, "", false},  // lower case: no upper case holds it
        {"ÜBERé", NeedlePlan::Nothing, "", {}, 0, 1, "", false},
        {"Üb", NeedlePlan::Nothing, "", {}, 0, 1, "", false},
        {"\x9C", NeedlePlan::EveryLine, "", {}, 0, 1, "", false},  // a stray byte only
        {"A\x9C", NeedlePlan::Ascii, "A", {}, 0, 1, "", false},
        {"ÜBER\x9C", NeedlePlan::Ascii, "BER", {}, 0, 1, "", false},
        {"Ü\x9C", NeedlePlan::Chain, "", {{"Ü", "ü"}}, 0, 1, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.needle);
        const NeedlePlan plan = planNeedle(c.needle);
        EXPECT_EQ(plan.kind, c.kind);
        EXPECT_EQ(plan.ascii, c.ascii);
        ASSERT_EQ(plan.chain.size(), c.chain.size());
        for (size_t k = 0; k < c.chain.size(); ++k)
            for (const std::string& t : c.chain[k])
                EXPECT_NE(std::find(plan.chain[k].begin(), plan.chain[k].end(), t),
                          plan.chain[k].end())
                    << t;
        if (plan.kind == NeedlePlan::Chain) {
            EXPECT_EQ(plan.anchor, c.anchor);
            EXPECT_EQ(plan.anchorEnd, c.anchorEnd);
            EXPECT_EQ(plan.asciiAnchor, c.asciiAnchor);
            EXPECT_EQ(plan.exact, c.exact);
        }
    }
}

// The finder of several texts must agree with the first place any of them starts, around
// the edges of its blocks and in its tail.
TEST(AnyOfFinder, AgreesWithPlainSearch) {
    std::mt19937 rng(17);
    const std::vector<std::string> alphabet = {"a", "\xC3", "\xBC", "\x9C", "ü",
                                               "Ü", "Ÿ",    "ÿ",    "€",    "\n"};
    const std::vector<std::string> forms = {"ü", "Ü", "ÿ", "Ÿ", "€"};
    for (int round = 0; round < 300; ++round) {
        std::string hay;
        for (int n = static_cast<int>(rng() % 120); n > 0; --n)
            hay += alphabet[rng() % alphabet.size()];
        std::vector<std::string> some(forms.begin(), forms.begin() + 1 + rng() % forms.size());
        AnyOfFinder finder;
        ASSERT_TRUE(finder.set(some));
        for (size_t from = 0; from <= hay.size(); from += 1 + rng() % 5) {
            const std::string_view h = std::string_view(hay).substr(from);
            size_t want = std::string_view::npos, wantLen = 0;
            for (const std::string& f : some) {
                const size_t at = h.find(f);
                if (at < want) {
                    want = at;
                    wantLen = f.size();
                }
            }
            size_t len = 0;
            const char* got = finder.find(h.data(), h.size(), len);
            ASSERT_EQ(got ? static_cast<size_t>(got - h.data()) : std::string_view::npos, want)
                << hay;
            if (got) {
                EXPECT_EQ(len, wantLen);
            }
        }
    }
    // More distinct first bytes than it takes.
    AnyOfFinder wide;
    std::vector<std::string> many;
    for (char32_t cp = 0x100; cp < 0x100 + 64 * 12; cp += 64) many.push_back(utf8Of(cp));
    EXPECT_FALSE(wide.set(many));
    EXPECT_FALSE(wide.set({"a"}));  // one byte
}

TEST(LinkListContaining, NeedlesPastAsciiInEitherCase) {
    const LinkList l = listOf({
        "https://x.org/übersicht^bücher",  // 0
        "ÜBER^x",                          // 1
        "uber^x",                          // 2
        "straße^de",                       // 3
        "ΐ^el",                            // 4
        "ᾳ^el",                            // 5
        "ΣΟΦΊΑ σοφία^el",                  // 6
        "ÿ^fr",                            // 7
        "ⱥ^x",                             // 8
        "\xC3\x9C\xFF^bad",                // 9: "Ü" then a stray byte
        "\xEF\xBB\xBFÜ^bom",               // 10
        "𐐨^dsrt",                          // 11
        "ᾳb^x",                            // 12: "ΑΙB"
        "αb^x",                            // 13
    });
    const std::vector<std::pair<std::string, std::vector<int>>> cases = {
        {"ÜBER", {0, 1}},
        {"Ü", {0, 1, 9, 10}},
        {"ÜCHER", {0}},
        {"STRASSE^", {3}},
        {"\xCE\x99\xCC\x88\xCC\x81", {4}},  // "Ϊ́", three characters
        {"\xCC\x88", {4}},                  // the diaeresis of "Ϊ́" on its own
        {"ΑΙ", {5, 12}},
        {"ΑB", {13}},
        {"ΙB", {12}},
        {"ΣΟΦΊΑ", {6}},
        {"ΣΟΦΊΑ ΣΟΦΊΑ", {6}},
        {"Ÿ^", {7}},
        {"Ⱥ", {8}},
        {"Ü\xFF", {9}},
        {"\xFF", {9}},
        {"\x9C", {0, 1, 9, 10}},  // the second byte of "Ü"
        {"\xEF\xBB\xBFÜ", {10}},
        {"𐐀", {11}},
        {"é", {}},
        {"ü", {}},
        {"ΑΙ\n", {}},
    };
    for (const auto& [needle, want] : cases) {
        EXPECT_EQ(l.indexesContaining(needle), want) << needle;
        EXPECT_EQ(upperThenFind(l, needle), want) << needle;  // the table itself is right
    }
}

// Upper-case-then-find on random text of the characters that make upper-casing hard, for
// needles cut anywhere out of upper-cased lines, even inside a character.
TEST(LinkListContaining, RandomTextAgreesWithUpperCaseThenFind) {
    // Pieces between "|": letters whose upper case grows, shrinks or gains ASCII, a byte order
    // mark, stray and overlong bytes, an encoded surrogate.
    const std::string_view kPieces =
        "a|B|s|S|i|I|n|^| |α|Α|ß|ẞ|ſ|ı|İ|ü|Ü|é|É|σ|ς|Σ|ΐ|\xCD\x85|ι|ᾳ|ﬃ|ŉ|ǰ|\xE2\x84\xAA|Å|å|𐐨|𐐀|"
        "ⱥ|Ⱥ|ɐ|ж|Ж|😀|\xEF\xBB\xBF|\xC3|\x9C|\xE2\x82|\xFF|\xED\xA0\x80|\xC0\xAF|\r";
    std::vector<std::string> pieces;
    for (size_t at = 0; at <= kPieces.size();) {
        const size_t bar = std::min(kPieces.find('|', at), kPieces.size());
        pieces.emplace_back(kPieces.substr(at, bar - at));
        at = bar + 1;
    }
    std::mt19937 rng(23);
    auto randomText = [&](int most) {
        std::string s;
        for (int n = static_cast<int>(rng() % (most + 1)); n > 0; --n)
            s += pieces[rng() % pieces.size()];
        return s;
    };
    for (int round = 0; round < 1000; ++round) {
        std::vector<std::string> lines;
        for (int n = 1 + static_cast<int>(rng() % 30); n > 0; --n) {
            std::string line = randomText(12);
            line.erase(std::remove(line.begin(), line.end(), '\r'), line.end());
            lines.push_back(line);
        }
        LinkList l = listOf(lines);
        // Appended lines touch in the arena, with no line end between.
        for (int n = static_cast<int>(rng() % 4); n > 0; --n) {
            std::string line = randomText(6);
            line.erase(std::remove(line.begin(), line.end(), '\r'), line.end());
            l.append(line);
        }
        if (rng() % 2) l.replace(static_cast<int>(rng() % l.size()), "ÜBER ß");
        for (int k = 0; k < 24; ++k) {
            std::string needle;
            if (k % 3 == 0) {
                needle = text::toUpper(randomText(3));
            } else {
                const std::string up = text::toUpper(l.line(static_cast<int>(rng() % l.size())));
                if (up.empty()) continue;
                const size_t from = rng() % up.size();
                needle = up.substr(from, 1 + rng() % 8);
            }
            if (needle.empty() || needle.find_first_of("\r\n") != std::string::npos) continue;
            ASSERT_EQ(l.indexesContaining(needle), upperThenFind(l, needle)) << "needle " << needle;
        }
    }
}

// Lookups by Path and Tag compare upper-cased fields, also for lines that keep no copy.
TEST(LinkListFind, FieldsPastAsciiInEitherCase) {
    const LinkList l = listOf(
        {"/home/user/Bücher^.dir", "Straße^de", "/home/user/BÜCHER^x", "ΣΟΦΊΑ^σοφία", "/ı^x"});
    EXPECT_EQ(l.findByPath("/HOME/USER/bücher"), 2);
    EXPECT_EQ(l.findByPath("/home/user/bücher/"), -1);
    EXPECT_EQ(l.findByPath("strasse"), 1);
    EXPECT_EQ(l.findByTag("ΣΟΦΊΑ"), 3);
    EXPECT_EQ(l.findByTag("σοφία"), 3);
    EXPECT_EQ(l.findByTag("ΣΟΦ"), -1);
    EXPECT_EQ(l.findByPath("/I"), 4);
    std::string scratch;
    EXPECT_EQ(l.upperField(l.slotAt(0), 0, scratch), "/HOME/USER/BÜCHER");
    EXPECT_EQ(l.upperField(l.slotAt(3), 1, scratch), "ΣΟΦΊΑ");
    EXPECT_EQ(l.upperLine(3), "ΣΟΦΊΑ^ΣΟΦΊΑ");
}

// A long list is scanned in two halves at once, also for needles past ASCII.
TEST(LinkListContaining, LongListPastAsciiAgreesWithUpperCaseThenFind) {
    const char* const words[] = {"übersicht", "straße", "käse", "новости",
                                 "café",      "plain",  "ΣΟΦΊΑ"};
    std::vector<std::string> lines;
    size_t bytes = 0;
    for (int i = 0; bytes < (size_t{17} << 20); ++i) {
        lines.push_back("https://example.org/" + std::string(words[i % 7]) + "/" +
                        std::to_string(i) + "^" + words[(i / 7) % 7] +
                        "^0^22.01.01 10:00:00^22.01.01 10:00:00");
        bytes += lines.back().size() + 1;
    }
    LinkList l = listOf(lines);
    l.replace(3, "ÜBERSICHT^x");
    for (const char* needle : {"ÜBERSICHT/1", "НОВОСТИ^", "É/", "Ä", "STRASSE^Κ", "σοφ"}) {
        SCOPED_TRACE(needle);
        EXPECT_EQ(l.indexesContaining(needle), upperThenFind(l, needle));
    }
}

}  // namespace
