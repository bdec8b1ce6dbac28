#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "links/link_list.h"
#include "links/sort_order.h"

namespace {

std::string twoDigits(int v) { return std::string(1, char('0' + v / 10)) + char('0' + v % 10); }

// Lines whose dates take few values, so that many are equal, at both ends of every digit.
std::vector<std::string> linesWithDates(int n) {
    std::vector<std::string> lines;
    for (int i = 0; i < n; ++i) {
        const int y = (i * 7) % 3 == 0 ? 99 : (i % 5) * 20, mo = 1 + i % 12, d = 1 + i % 31;
        const std::string added = twoDigits(y) + "." + twoDigits(mo) + "." + twoDigits(d) + " " +
                                  twoDigits(i % 4 * 7) + ":" + twoDigits(i % 3 * 59) + ":" +
                                  twoDigits(i % 2 * 59);
        const std::string changed = i % 9 == 0 ? "00.01.01 00:00:00" : added;
        lines.push_back("https://s" + std::to_string(i) + ".example/^t" + std::to_string(i % 4) +
                        "^0^" + added + "^" + changed);
    }
    return lines;
}

// The order of the lines that every line's date is of the list's own form, and the order of
// the same lines sorted as texts: a last line without dates makes the sort go by the texts,
// and draws its tie last, so the others' ties are drawn as before.
std::vector<uint32_t> orderWithoutLast(std::vector<std::string> lines, SortKey key, uint64_t seed) {
    LinkList list;
    list.assign(lines);
    std::vector<uint32_t> order;
    for (uint32_t i : sortOrder(list, key, seed))
        if (i + 1 < lines.size() || lines.back().find('^') == std::string::npos) order.push_back(i);
    return order;
}

}  // namespace

// Small lists sort on one thread, big ones in two halves that are merged; both sort the
// numbers by radix, and the undated line of the text sort lies in the second half.
TEST(DateSort, DatesOfTheListsOwnFormSortAsTheirTextsDo) {
    for (const int n : {100, 600, 40000}) {
        const std::vector<std::string> dated = linesWithDates(n);
        std::vector<std::string> withUndated = dated;
        withUndated.push_back("undated line without fields");
        for (SortKey key : {SortKey::DateA, SortKey::DateM})
            for (uint64_t seed : {uint64_t{0}, uint64_t{7}, uint64_t{0x123456789ABCull}}) {
                LinkList list;
                list.assign(dated);
                const BigVector<uint32_t> byNumbers = sortOrder(list, key, seed);
                std::vector<uint32_t> packed(byNumbers.begin(), byNumbers.end());
                std::vector<uint32_t> byTexts = orderWithoutLast(withUndated, key, seed);
                byTexts.erase(std::remove(byTexts.begin(), byTexts.end(), static_cast<uint32_t>(n)),
                              byTexts.end());
                EXPECT_EQ(packed, byTexts) << n << " " << static_cast<int>(key) << " " << seed;
            }
    }
}

// A date in another form, or none, anywhere in the list: the texts decide (the date, then the
// filler, letters folded), later first.
TEST(DateSort, OtherFormsAreSortedAsTexts) {
    for (const char* odd : {"", "2022-05-27 10:00:00", "22.05.27 10:00", "2a.05.27 10:00:00",
                            "22.05.27T10:00:00", "22.05.27 10:00:00 ", "22.05.27 10:00:0x"}) {
        std::vector<std::pair<std::string, std::string>> dates = {
            {"https://a.example/", "21.01.01 10:00:00"},
            {"https://odd.example/", odd},
            {"https://b.example/", "23.01.01 10:00:00"},
            {"https://c.example/", "22.05.27 10:00:00"}};
        std::vector<std::string> lines;
        for (const auto& [path, date] : dates) lines.push_back(path + "^t^0^" + date + "^" + date);
        LinkList list;
        list.assign(lines);
        sortLinks(list, SortKey::DateA, 3);
        auto keyOf = [](std::string date) {
            date += kDateFiller;
            for (char& ch : date)
                if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 32);
            return date;
        };
        std::stable_sort(dates.begin(), dates.end(), [&](const auto& x, const auto& y) {
            return keyOf(x.second) > keyOf(y.second);
        });
        for (int i = 0; i < list.size(); ++i)
            EXPECT_TRUE(list.line(i).starts_with(dates[static_cast<size_t>(i)].first + "^"))
                << odd << " at " << i;
    }
}
