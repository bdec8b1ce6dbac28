/*
 * Sorts lists of '^'-separated lines by path, tag, count and the two dates, and checks the order,
 * the labels and the later placing of changed lines. Most tests build a LinkList, call sortLinks
 * with a key and a seed, and read the lines back by position. The placing tests go on to edit the
 * sorted list, call placeChangedLines and compare the result with a full sort of the same lines.
 * Lines with equal keys may stand in any order, so those comparisons use the keys instead of the
 * lines. Random data comes from fixed seeds, so a failure can be repeated.
 */
#include <gtest/gtest.h>

#include "link_list_of.h"
#include "links/link_list.h"
#include "links/sort_order.h"
#include "text/text.h"

#include <algorithm>
#include <functional>
#include <random>
#include <set>

namespace {

// Returns one field of each line in sorted order, so that a case can list just the texts that
// matter. The seed only plays a part where keys are equal.
std::vector<std::string> fieldAfterSort(std::vector<std::string> lines, SortKey key, int field,
                                        uint64_t seed = 1) {
    LinkList l = listOf(std::move(lines));
    sortLinks(l, key, seed);
    std::vector<std::string> out;
    // The list ends with this function, so the field texts are copied into strings of their own.
    for (int i = 0; i < l.size(); ++i) out.emplace_back(fieldOf(l.line(i), field));
    return out;
}

TEST(SortKeyText, KnownKeysOnly) {
    // Every key must survive the way to text and back; a new key has to be added to this list by
    // hand.
    for (SortKey k : {SortKey::Path, SortKey::Tag, SortKey::Count, SortKey::DateA, SortKey::DateM})
        EXPECT_EQ(sortKeyFromText(sortKeyText(k)), k);
    EXPECT_FALSE(sortKeyFromText(""));
    EXPECT_FALSE(sortKeyFromText("Path"));
    EXPECT_FALSE(sortKeyFromText("date"));
}

// The expected orders show that letters are folded to upper case: 'Z' (0x5A) sorts before '_'
// (0x5F) and '[' (0x5B), which would come before the letters if these were folded to lower case.
// Bytes outside a..z are compared as they are, so "É" (C3 89) comes before "é" (C3 A9). Dates are
// compared as text, which puts year 99 above 21.
TEST(SortOrder, EveryKey) {
    const struct {
        const char* name;
        SortKey key;
        int field;  // the field printed to compare
        std::vector<std::string> lines;
        std::vector<std::string> want;
    } cases[] = {
        {"path folds a..z only",
         SortKey::Path,
         0,
         {"banana^t", "Apple^t", "apple pie^t", "_under^t", "Zebra^t", "éclair^t", "Éclair^t",
          "ab^t"},
         {"ab", "Apple", "apple pie", "banana", "Zebra", "_under", "Éclair", "éclair"}},
        {"path folds eight bytes at a time, the bytes beside a..z stay",
         SortKey::Path,
         0,
         {"{x^t", "`x^t", "[x^t", "@x^t", "ax2^t", "Ax^t", "AbcdefghZ^t", "abcdefgh^t"},
         {"@x", "abcdefgh", "AbcdefghZ", "Ax", "ax2", "[x", "`x", "{x"}},
        {"tag of a line without separator is empty, its path the whole line",
         SortKey::Tag,
         0,
         {"zz", "b^a", "a^"},
         {"a", "b", "zz"}},
        {"tag then path without separator",
         SortKey::Tag,
         0,
         {"zeta^news", "alpha^news2", "m^-settings-Color-Main", "b^.dir", "a^News"},
         {"m", "b", "alpha", "a", "zeta"}},  // "-" sorts before "."
        {"count descending, non-numbers are 0",
         SortKey::Count,
         2,
         {"a^t^3", "b^t^12x", "c^t^40", "d^t^-1", "e^t", "f^t^7"},
         {"40", "7", "3", "", "12x", "-1"}},
        {"date added descending, empty dates just before 2020",
         SortKey::DateA,
         3,
         {"a^t^0^19.12.31 23:59:59^", "b^t^0^^", "c^t^0^21.03.04 10:00:00^",
          "d^t^0^20.01.01 00:00:00^", "e^t^0^99.01.01 00:00:00^", "f^t^0^05.06.07 08:09:10^"},
         {"99.01.01 00:00:00", "21.03.04 10:00:00", "20.01.01 00:00:00", "", "19.12.31 23:59:59",
          "05.06.07 08:09:10"}},
        {"date used descending",
         SortKey::DateM,
         4,
         {"a^t^0^x^22.01.01 00:00:00", "b^t^0^x", "c^t^0^x^22.01.01 00:00:01",
          "d^t^0^x^18.01.01 00:00:00"},
         {"22.01.01 00:00:01", "22.01.01 00:00:00", "", "18.01.01 00:00:00"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> got = fieldAfterSort(c.lines, c.key, c.field);
        if (c.key == SortKey::Count) {
            // Equal counts come out in no defined order; compare the counts' values only.
            ASSERT_EQ(got.size(), c.want.size());
            // Both sides go through countValue, so "" and "12x", which both count as 0, may change
            // places.
            for (size_t i = 0; i < got.size(); ++i)
                EXPECT_EQ(countValue(got[i]), countValue(c.want[i])) << i;
        } else {
            EXPECT_EQ(got, c.want);
        }
    }
}

TEST(SortOrder, TagExampleFromTheHeader) {
    // news2alpha against newszeta: the digit sorts before the letter.
    EXPECT_EQ(fieldAfterSort({"zeta^news", "alpha^news2"}, SortKey::Tag, 1),
              std::vector<std::string>({"news2", "news"}));
}

TEST(SortOrder, SortMovesWholeLines) {
    // One line has a sixth field and the other has none, so a sort that moved only the five known
    // fields would show.
    LinkList l = listOf({"b^x^1^d1^m1^six", "a^y^2^d2^m2"});
    sortLinks(l, SortKey::Path, 0);
    EXPECT_EQ(l.line(0), "a^y^2^d2^m2");
    EXPECT_EQ(l.line(1), "b^x^1^d1^m1^six");
    // The search with capitals must find "six" at its new index 1, so the data used for searching
    // has to move along with the lines.
    EXPECT_EQ(l.indexesContaining("SIX"), std::vector<int>({1}));
}

// Builds 30 lines with the same date between one newer and one older line and returns their paths
// after sorting. Only the 30 in the middle may depend on the seed.
std::vector<std::string> tiedDates(uint64_t seed) {
    std::vector<std::string> lines;
    for (int i = 0; i < 30; ++i) {
        std::string line = "p";
        line += std::to_string(i);
        line += "^t^0^22.05.27 14:03:09^";
        lines.push_back(line);
    }
    lines.push_back("newest^t^0^23.01.01 00:00:00^");
    lines.push_back("oldest^t^0^10.01.01 00:00:00^");
    return fieldAfterSort(lines, SortKey::DateA, 0, seed);
}

TEST(SortOrder, EqualDatesShuffledBySeed) {
    const auto a = tiedDates(1);
    const auto b = tiedDates(2);
    // Deterministic for one seed.
    EXPECT_EQ(a, tiedDates(1));
    EXPECT_EQ(b, tiedDates(2));
    // Another seed orders the ties differently, and only the ties.
    EXPECT_NE(a, b);
    for (const auto& order : {a, b}) {
        EXPECT_EQ(order.front(), "newest");
        EXPECT_EQ(order.back(), "oldest");
    }
    // Sorted copies are compared to show that both seeds return the same 32 lines, with none lost
    // or doubled.
    auto sa = a, sb = b;
    std::sort(sa.begin(), sa.end());
    std::sort(sb.begin(), sb.end());
    EXPECT_EQ(sa, sb);
}

TEST(SortLabels, MarkersAndTranslations) {
    // The list has no line for the count label, which reads "N." in every case below.
    const LinkList translated =
        listOf({"Path^-translation-sort-by-path", "Tag^-translation-sort-by-tag",
                "Added^-translation-date-added", "Used^-translation-date-accessed"});
    // The chosen key's label is put between "==" marks and the others stay plain. The count label
    // differs: it only gets a single "=" in front.
    SortLabels l = sortLabels(translated, SortKey::Path);
    EXPECT_EQ(l.path, "== Path ==");
    EXPECT_EQ(l.tag, "Tag");
    EXPECT_EQ(l.count, "N.");
    EXPECT_EQ(l.dateA, "Added");
    EXPECT_EQ(l.dateM, "Used");

    l = sortLabels(translated, SortKey::Count);
    EXPECT_EQ(l.path, "Path");
    EXPECT_EQ(l.count, "= N.");

    l = sortLabels(translated, SortKey::DateM);
    EXPECT_EQ(l.dateA, "Added");
    EXPECT_EQ(l.dateM, "== Used ==");

    // Without translation lines only the markers show.
    const LinkList bare = listOf({"a^b"});
    // The marks are put around an empty label, which leaves the two spaces between them.
    l = sortLabels(bare, SortKey::DateA);
    EXPECT_EQ(l.path, "");
    EXPECT_EQ(l.tag, "");
    EXPECT_EQ(l.count, "N.");
    EXPECT_EQ(l.dateA, "==  ==");
    EXPECT_EQ(l.dateM, "");
}

}  // namespace

namespace {

// Long keys that share long prefixes, short ones that are prefixes of others, and NUL bytes
// that look like padding: every order must agree with the text order taken pairwise.
TEST(SortOrder, AgreesWithTextOrderOnLongSharedPrefixes) {
    std::mt19937 rng(9);
    // The NUL part needs the length constructor, because a plain literal would end at the NUL and
    // give an empty string. The eight-character parts make keys that differ only after one or more
    // whole blocks of eight bytes.
    const std::string parts[] = {"https://", "www.example",        ".org/",    "a", "B", "_",
                                 "é",        std::string(1, '\0'), "12345678", ""};
    std::vector<std::string> lines;
    for (int i = 0; i < 400; ++i) {
        std::string path, tag, date;
        for (int k = rng() % 6; k > 0; --k) path += parts[rng() % 10];
        for (int k = rng() % 3; k > 0; --k) tag += parts[rng() % 10];
        // About one line in four has no date. The others share six date texts, all shorter than a
        // full date, so ties and the filler both come into play.
        if (rng() % 4)
            date = "22.05." + std::to_string(10 + rng() % 3) + " 1" + std::to_string(rng() % 2);
        lines.push_back(path + "^" + tag + "^" + std::to_string(rng() % 5) + "^" + date + "^" +
                        date);
    }
    // Builds the text by which a line should be ordered, in the plainest way, as a check on the
    // sort. Tag and path are joined without a separator, and a date is followed by kDateFiller, so
    // that an empty date compares as the filler itself. Case is left alone here because
    // compareFolded folds it.
    auto keyOf = [](std::string_view line, SortKey k) {
        switch (k) {
            case SortKey::Path:
                return std::string(fieldOf(line, 0));
            case SortKey::Tag:
                return std::string(fieldOf(line, 1)) + std::string(fieldOf(line, 0));
            case SortKey::DateA:
                return std::string(fieldOf(line, 3)) + std::string(kDateFiller);
            default:
                return std::string(fieldOf(line, 4)) + std::string(kDateFiller);
        }
    };
    for (SortKey k : {SortKey::Path, SortKey::Tag, SortKey::DateA, SortKey::DateM}) {
        SCOPED_TRACE(sortKeyText(k));
        LinkList l;
        l.assign(lines);
        sortLinks(l, k, 3);
        ASSERT_EQ(l.size(), 400);
        // Both dates run from newest to oldest; path and tag ascend.
        const bool desc = k == SortKey::DateA || k == SortKey::DateM;
        for (int i = 1; i < l.size(); ++i) {
            // Comparing neighbours is enough, since the text order is transitive. Equal keys give
            // 0 and pass in either direction.
            const int c = text::compareFolded(keyOf(l.line(i - 1), k), keyOf(l.line(i), k));
            ASSERT_TRUE(desc ? c >= 0 : c <= 0) << i;
        }
        // A list can be in order and still have lost or doubled a line, so the full contents are
        // compared as well.
        auto sorted = l.copyLines();
        auto original = lines;
        std::sort(sorted.begin(), sorted.end());
        std::sort(original.begin(), original.end());
        EXPECT_EQ(sorted, original);
    }
}

}  // namespace

namespace {

// What each order compares, as one text: lines with equal texts may stand in any order.
std::string sortKeyOf(SortKey key, std::string_view line) {
    std::string k;
    auto folded = [&](std::string_view s) {
        for (unsigned char c : s) k += static_cast<char>(text::foldAZ(c));
    };
    switch (key) {
        case SortKey::Path:
            folded(fieldOf(line, 0));
            break;
        case SortKey::Tag:
            folded(fieldOf(line, 1));
            folded(fieldOf(line, 0));
            break;
        case SortKey::Count:
            // The parsed value is used, so "7x" and an empty count give equal keys.
            k = std::to_string(countValue(fieldOf(line, 2)));
            break;
        case SortKey::DateA:
            k = std::string(fieldOf(line, 3)) + std::string(kDateFiller);
            break;
        case SortKey::DateM:
            k = std::string(fieldOf(line, 4)) + std::string(kDateFiller);
            break;
    }
    return k;
}

std::vector<std::string> keysOf(const LinkList& l, SortKey key) {
    std::vector<std::string> out;
    for (int i = 0; i < l.size(); ++i) out.push_back(sortKeyOf(key, l.line(i)));
    return out;
}

// Few distinct values per field, so every order has long runs of equal keys.
std::string randomLine(std::mt19937& rng, int n) {
    const char* paths[] = {"https://a.example/", "https://B.example/", "/home/u/", "note "};
    const char* tags[] = {"news", "News", "tag1", ".dir", "-settings-x", ""};
    const char* counts[] = {"0", "1", "12", "7x", "", "3"};
    const char* dates[] = {"22.05.27 14:03:09", "21.01.02 10:00:00", "", "19.12.31 23:59:59"};
    auto pick = [&](auto& arr) { return std::string(arr[rng() % std::size(arr)]); };
    return pick(paths) + std::to_string(rng() % 5) + "^" + pick(tags) + "^" + pick(counts) + "^" +
           pick(dates) + "^" + pick(dates) + "^n" + std::to_string(n);
}

}  // namespace

// After appends, replacements and removals, placing the changed lines gives the same order as
// sorting the whole list, for every key; the lines that did not change keep their order. A few
// changed lines are placed one by one, more are merged.
TEST(PlaceChangedLines, AgreesWithAFullSortAndMovesOnlyTheChangedLines) {
    // With 4 appended lines few of the 300 have changed; with 80 the merging path is taken.
    for (int appends : {4, 80})
        for (SortKey key :
             {SortKey::Path, SortKey::Tag, SortKey::Count, SortKey::DateA, SortKey::DateM}) {
            SCOPED_TRACE(std::string(sortKeyText(key)) + " after " + std::to_string(appends));
            // Each key gets its own data, which is the same on every run.
            std::mt19937 rng(static_cast<unsigned>(key) + 1);
            std::vector<std::string> lines;
            for (int i = 0; i < 300; ++i) lines.push_back(randomLine(rng, i));
            LinkList l = listOf(lines);
            sortLinks(l, key, 5);
            // The list remembers which key it is sorted by. The edits below are meant as changes
            // to a known order, so the test stops if that key was not recorded.
            ASSERT_EQ(l.orderKey(), key);

            std::vector<std::string> changed;
            for (int i = 0; i < appends; ++i) {
                changed.push_back(randomLine(rng, 1000 + i));
                l.append(changed.back());
            }
            // The first, a middle and the last of the sorted lines are replaced; the appended
            // lines already stand behind index 299.
            for (int i : {0, 150, 299}) {
                changed.push_back(randomLine(rng, 2000 + i));
                l.replace(i, changed.back());
            }
            // Index 77 is none of the replaced ones, so an unchanged line goes away.
            l.remove(77);
            l.replace(l.size() - 1, randomLine(rng, 3000));  // stored over a line appended above
            // The new text was handed straight to replace, so it is read back here to be counted
            // among the changed lines. The appended text it replaced stays in the vector but no
            // longer matches a line.
            changed.push_back(std::string(l.line(l.size() - 1)));
            std::vector<std::string> unchangedBefore;
            // Collected after the removal and before the placing, so it holds the order that the
            // placing has to keep.
            for (const std::string& line : l.copyLines())
                if (std::find(changed.begin(), changed.end(), line) == changed.end())
                    unchangedBefore.push_back(line);

            placeChangedLines(l, key, 9);
            // The full sort starts from the edited list, so both results hold the same lines.
            LinkList full = listOf(l.copyLines());
            sortLinks(full, key, 9);
            // Only keys are compared, because the two ways may order equal keys differently.
            EXPECT_EQ(keysOf(l, key), keysOf(full, key));
            std::vector<std::string> unchangedAfter;
            for (const std::string& line : l.copyLines())
                if (std::find(changed.begin(), changed.end(), line) == changed.end())
                    unchangedAfter.push_back(line);
            EXPECT_EQ(unchangedAfter, unchangedBefore);
            // 300 lines plus the appended ones, less the one removed; replacing changes no size.
            EXPECT_EQ(l.size(), 300 + appends - 1);
            EXPECT_EQ(l.orderKey(), key);
            // The upper-cased copy and the positions follow the placement.
            for (int i = 0; i < l.size(); ++i) {
                EXPECT_EQ(l.upperLine(i), text::toUpper(l.line(i)));
                // A slot found by position must lead back to the same position, so both directions
                // of the lookup have to be updated.
                EXPECT_EQ(l.positionOf(l.slotAt(i)), i);
            }
        }
}

// An equal date takes a random place among its equals, drawn from the seed; never outside them.
TEST(PlaceChangedLines, AnEqualDateLandsAnywhereAmongItsEquals) {
    std::vector<std::string> lines = {"newest^t^0^23.01.01 00:00:00^"};
    for (int i = 0; i < 40; ++i)
        lines.push_back(std::string("p") + std::to_string(i) + "^t^0^22.05.27 14:03:09^");
    lines.push_back("oldest^t^0^10.01.01 00:00:00^");
    std::set<int> places;
    for (uint64_t seed = 0; seed < 20; ++seed) {
        LinkList l = listOf(lines);
        sortLinks(l, SortKey::DateA, 3);
        l.append("new^t^0^22.05.27 14:03:09^");
        placeChangedLines(l, SortKey::DateA, seed);
        const int at = l.lastIndexOf("new^t^0^22.05.27 14:03:09^");
        // After sorting, "newest" is at 0, the 40 equal dates at 1 to 40 and "oldest" at 41. The
        // new line can go before, between or after the equals, which gives the places 1 to 41.
        EXPECT_GE(at, 1);
        EXPECT_LE(at, 41);
        places.insert(at);
        EXPECT_EQ(l.line(0), lines.front());
        EXPECT_EQ(l.line(l.size() - 1), lines.back());
    }
    // Twenty seeds over 41 places will repeat some, so more than five different places is enough
    // to show that the place is not fixed.
    EXPECT_GT(places.size(), 5u);
}

// The whole list is sorted when it did not stand in the key's order (after a load, after
// another order) and when a good part of it changed.
TEST(PlaceChangedLines, SortsTheWholeListWhenTheOrderIsNotKnown) {
    std::mt19937 rng(3);
    std::vector<std::string> lines;
    for (int i = 0; i < 200; ++i) lines.push_back(randomLine(rng, i));
    // Each case brings a fresh list into a state from which placing single lines would not do,
    // then all go through the same check.
    struct Case {
        const char* name;
        std::function<void(LinkList&)> before;
    };
    const Case cases[] = {
        {"loaded", [](LinkList&) {}},
        {"sorted by another key", [](LinkList& l) { sortLinks(l, SortKey::Path, 1); }},
        {"many changes",
         [&](LinkList& l) {
             // The order by this key is known here, but 150 of the 200 lines are then replaced.
             sortLinks(l, SortKey::DateM, 1);
             for (int i = 0; i < 150; ++i) l.replace(i, randomLine(rng, 500 + i));
         }},
    };
    for (const Case& c : cases) {
        LinkList l = listOf(lines);
        c.before(l);
        placeChangedLines(l, SortKey::DateM, 2);
        // Copied after the placing, so the comparison sorts exactly the lines that
        // placeChangedLines left.
        LinkList full = listOf(l.copyLines());
        sortLinks(full, SortKey::DateM, 2);
        EXPECT_EQ(keysOf(l, SortKey::DateM), keysOf(full, SortKey::DateM)) << c.name;
    }
}
