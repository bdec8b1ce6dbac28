#include "links/sort_order.h"

#include <algorithm>
#include <cstring>
#include <random>
#include <utility>

#include "io/two_parts.h"
#include "links/link_list.h"
#include "text/text.h"

namespace {

// A sort key that is the concatenation of two texts, compared in the folded text order
// without building the concatenation.
struct CatKey {
    std::string_view a, b;
    size_t size() const { return a.size() + b.size(); }
    unsigned char at(size_t i) const {
        return text::foldAZ(static_cast<unsigned char>(i < a.size() ? a[i] : b[i - a.size()]));
    }
};

// What the sort keeps of each line's key, half the size of a CatKey: a million-line sort
// holds one per line. The key is the field at [off, off + len) of the line, followed by the
// Path for the Tag order (it ends one byte before the tag) or by the filler for the dates.
struct KeyRef {
    const char* line;
    uint32_t off, len;
};

CatKey expand(const KeyRef& k, SortKey key) {
    const std::string_view a(k.line + k.off, k.len);
    switch (key) {
        case SortKey::Tag:
            return {a, std::string_view(k.line, k.off - 1)};
        case SortKey::DateA:
        case SortKey::DateM:
            return {a, kDateFiller};
        default:
            return {a, {}};
    }
}

// Keys are sorted eight folded bytes at a time: items are ordered by their current chunk
// (big-endian, zero-padded) and by how much of the key is left, and only runs that tie on a
// chunk and go on load the next one. Most comparisons are one integer compare on data held
// in the item, instead of a walk through two lines far apart in memory.
struct __attribute__((packed, aligned(4))) Item {
    uint64_t chunk;
    uint32_t index;
    uint32_t tie;
    uint8_t rest;  // bytes of the key from this chunk on, 9 meaning "more than eight"
};

// a..z to A..Z in all eight bytes at once; every other byte stays.
uint64_t foldAZ8(uint64_t v) {
    constexpr uint64_t kOnes = 0x0101010101010101ull, kHigh = 0x8080808080808080ull;
    const uint64_t low7 = v & ~kHigh;
    const uint64_t atLeastA = low7 + (0x80 - 'a') * kOnes;
    const uint64_t aboveZ = low7 + (0x80 - 'z' - 1) * kOnes;
    const uint64_t lower = atLeastA & ~aboveZ & ~v & kHigh;
    return v - (lower >> 2);
}

void loadChunk(Item& it, const CatKey& k, size_t level) {
    const size_t from = level * 8;
    const size_t len = k.size();
    // Bytes [from, from + 8) of a then b, zero past the end, read as a big-endian number.
    unsigned char bytes[8] = {};
    size_t have = 0;
    if (from < k.a.size()) {
        have = std::min<size_t>(8, k.a.size() - from);
        std::memcpy(bytes, k.a.data() + from, have);
    }
    if (have < 8 && from + have < len) {
        const size_t inB = from + have - k.a.size();
        std::memcpy(bytes + have, k.b.data() + inB, std::min(8 - have, k.b.size() - inB));
    }
    uint64_t v;
    std::memcpy(&v, bytes, 8);
    it.chunk = __builtin_bswap64(foldAZ8(v));
    it.rest = static_cast<uint8_t>(len <= from ? 0 : std::min<size_t>(len - from, 9));
}

void sortRange(Item* lo, Item* hi, size_t level, const BigVector<KeyRef>& keys, SortKey key,
               bool desc, bool shuffleTies) {
    for (Item* p = lo; p != hi; ++p) loadChunk(*p, expand(keys[p->index], key), level);
    if (desc)
        std::sort(lo, hi, [](const Item& x, const Item& y) {
            return x.chunk != y.chunk ? x.chunk > y.chunk : x.rest > y.rest;
        });
    else
        std::sort(lo, hi, [](const Item& x, const Item& y) {
            return x.chunk != y.chunk ? x.chunk < y.chunk : x.rest < y.rest;
        });
    for (Item* run = lo; run != hi;) {
        Item* next = run + 1;
        while (next != hi && next->chunk == run->chunk && next->rest == run->rest) ++next;
        if (next - run > 1) {
            if (run->rest > 8)
                sortRange(run, next, level + 1, keys, key, desc, shuffleTies);
            else if (shuffleTies)  // equal keys: the order drawn for this sort
                std::sort(run, next, [](const Item& x, const Item& y) {
                    return x.tie != y.tie ? x.tie < y.tie : x.index < y.index;
                });
        }
        run = next;
    }
}

// The sort's order for two whole lines: negative when a goes before b, 0 when their keys are
// equal. The same comparison as the chunked sort above, one line pair at a time.
int compareFolded(const CatKey& a, const CatKey& b) {
    const size_t n = std::min(a.size(), b.size());
    size_t i = 0;
    // Eight bytes at a time while both keys are still in their first text: folded and read
    // big-endian, the numbers compare as the bytes do.
    for (const size_t both = std::min(a.a.size(), b.a.size()); i + 8 <= both; i += 8) {
        uint64_t x, y;
        std::memcpy(&x, a.a.data() + i, 8);
        std::memcpy(&y, b.a.data() + i, 8);
        if (x == y) continue;
        x = __builtin_bswap64(foldAZ8(x));
        y = __builtin_bswap64(foldAZ8(y));
        if (x != y) return x < y ? -1 : 1;
    }
    for (; i < n; ++i) {
        const unsigned char x = a.at(i), y = b.at(i);
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

// What a line is sorted by, cut out of it once: a comparison then touches no separator.
struct LineKey {
    CatKey text;
    long long count = 0;
};

LineKey lineKey(SortKey key, std::string_view line) {
    switch (key) {
        case SortKey::Path:
            return {{fieldOf(line, 0), {}}};
        case SortKey::Tag:
            return {{fieldOf(line, 1), fieldOf(line, 0)}};
        case SortKey::Count:
            return {{}, countValue(fieldOf(line, 2))};
        case SortKey::DateA:
        case SortKey::DateM:
            return {{fieldOf(line, key == SortKey::DateA ? 3 : 4), kDateFiller}};
    }
    return {};
}

// Negative when a goes before b in the key's order, 0 when their keys are equal.
int compareKeys(SortKey key, const LineKey& a, const LineKey& b) {
    switch (key) {
        case SortKey::Count:
            return a.count > b.count ? -1 : (a.count < b.count ? 1 : 0);
        case SortKey::DateA:
        case SortKey::DateM:  // later dates first
            return compareFolded(b.text, a.text);
        default:
            return compareFolded(a.text, b.text);
    }
}

int compareLines(SortKey key, std::string_view a, std::string_view b) {
    return compareKeys(key, lineKey(key, a), lineKey(key, b));
}

// A date in the form lists are written in, "yy.mm.dd hh:mm:ss", as its twelve digits of four
// bits each: two such dates compare as their keys (the date, then the filler) do.
bool packedDate(std::string_view d, uint64_t& packed) {
    if (d.size() != 17 || d[2] != '.' || d[5] != '.' || d[8] != ' ' || d[11] != ':' || d[14] != ':')
        return false;
    static constexpr size_t kDigitsAt[] = {0, 1, 3, 4, 6, 7, 9, 10, 12, 13, 15, 16};
    uint64_t v = 0;
    for (const size_t at : kDigitsAt) {
        const unsigned digit = static_cast<unsigned char>(d[at]) - unsigned{'0'};
        if (digit > 9) return false;
        v = v << 4 | digit;
    }
    packed = v;
    return true;
}

// Sorts n items by their packed dates, later first, and equal dates by tie and index (the
// order `before` gives): a radix sort of the 48 bits a date packs into, twelve at a time,
// which keeps the items' order among equal dates, then each run of equal dates by its ties.
// scratch has room for n items.
template <class Dated, class Before>
void sortDated(Dated* items, Dated* scratch, size_t n, Before before) {
    if (n < 256) {
        std::sort(items, items + n, before);
        return;
    }
    constexpr int kBits = 12, kPasses = 4;
    constexpr uint64_t kDigit = (uint64_t{1} << kBits) - 1;
    constexpr uint64_t kDateBits = (uint64_t{1} << (kBits * kPasses)) - 1;
    // Ascending in this key is descending in the date.
    auto keyOf = [](const Dated& d) { return ~d.date & kDateBits; };
    std::vector<uint32_t> counts(size_t{kPasses} << kBits, 0);
    for (size_t i = 0; i < n; ++i) {
        const uint64_t k = keyOf(items[i]);
        for (int p = 0; p < kPasses; ++p)
            ++counts[(size_t{1} * p << kBits) | (k >> (p * kBits) & kDigit)];
    }
    Dated* from = items;
    Dated* to = scratch;
    for (int p = 0; p < kPasses; ++p) {
        uint32_t* start = counts.data() + (size_t{1} * p << kBits);
        // A digit every item shares moves nothing: dates of a few years share their decade.
        if (start[keyOf(from[0]) >> (p * kBits) & kDigit] == n) continue;
        uint32_t sum = 0;
        for (size_t d = 0; d <= kDigit; ++d) sum += std::exchange(start[d], sum);
        for (size_t i = 0; i < n; ++i)
            to[start[keyOf(from[i]) >> (p * kBits) & kDigit]++] = from[i];
        std::swap(from, to);
    }
    if (from != items) std::copy(from, from + n, items);
    for (size_t i = 0; i < n;) {
        size_t j = i + 1;
        while (j < n && items[j].date == items[i].date) ++j;
        if (j - i > 1) std::sort(items + i, items + j, before);
        i = j;
    }
}

// Lists from this size sort their packed dates in two halves at once, then merge them.
constexpr size_t kSortInTwoFrom = 16384;

// The date orders when every line has a date of that form, as nearly every list has: one sort
// of numbers instead of two passes over the texts. Later dates first, equal ones in the order
// drawn, as the sort of the texts gives. Nothing when some line has another date or none.
std::optional<BigVector<uint32_t>> sortByPackedDates(const LinkList& links, SortKey key,
                                                     std::mt19937& rng) {
    struct Dated {
        uint64_t date;
        uint32_t tie, index;
    };
    const size_t n = static_cast<size_t>(links.size());
    const int field = key == SortKey::DateA ? 3 : 4;
    BigBuffer<Dated> items(n), scratch(n);
    auto before = [](const Dated& x, const Dated& y) {
        if (x.date != y.date) return x.date > y.date;
        return x.tie != y.tie ? x.tie < y.tie : x.index < y.index;
    };
    // Packs and sorts the lines [from, to), whose ties are the draws of `draws` from its
    // current state on; false when one of them has no date of that form.
    auto sortPart = [&](size_t from, size_t to, std::mt19937& draws) {
        for (size_t i = from; i < to; ++i) {
            if (!packedDate(fieldOf(links.line(static_cast<int>(i)), field), items[i].date))
                return false;
            items[i].index = static_cast<uint32_t>(i);
            items[i].tie = static_cast<uint32_t>(draws());
        }
        sortDated(items.data() + from, scratch.data() + from, to - from, before);
        return true;
    };
    const Dated* sorted = items.data();
    if (n < kSortInTwoFrom) {
        if (!sortPart(0, n, rng)) return std::nullopt;
    } else {
        // The second half's ties are the draws after the first half's, as one pass draws them.
        const size_t half = n / 2;
        std::mt19937 secondDraws = rng;
        bool firstDated = false, secondDated = false;
        runTwoParts([&] { firstDated = sortPart(0, half, rng); },
                    [&] {
                        secondDraws.discard(half);
                        secondDated = sortPart(half, n, secondDraws);
                    });
        if (!firstDated || !secondDated) return std::nullopt;
        // The radix passes are over: their scratch takes the merge.
        std::merge(items.data(), items.data() + half, items.data() + half, items.data() + n,
                   scratch.data(), before);
        sorted = scratch.data();
    }
    BigVector<uint32_t> order(n);
    for (size_t k = 0; k < n; ++k) order[k] = sorted[k].index;
    return order;
}

BigVector<uint32_t> indexesOf(const BigVector<Item>& items) {
    BigVector<uint32_t> order(items.size());
    for (size_t k = 0; k < items.size(); ++k) order[k] = items[k].index;
    return order;
}

}  // namespace

std::optional<SortKey> sortKeyFromText(std::string_view t) {
    if (t == "path") return SortKey::Path;
    if (t == "tag") return SortKey::Tag;
    if (t == "count") return SortKey::Count;
    if (t == "datea") return SortKey::DateA;
    if (t == "datem") return SortKey::DateM;
    return std::nullopt;
}

const char* sortKeyText(SortKey key) {
    switch (key) {
        case SortKey::Path:
            return "path";
        case SortKey::Tag:
            return "tag";
        case SortKey::Count:
            return "count";
        case SortKey::DateA:
            return "datea";
        case SortKey::DateM:
            return "datem";
    }
    return "datea";
}

BigVector<uint32_t> sortOrder(const LinkList& links, SortKey key, uint64_t tieSeed) {
    const size_t n = static_cast<size_t>(links.size());
    if (key == SortKey::Count) {
        BigVector<std::pair<long long, uint32_t>> items(n);
        for (size_t i = 0; i < n; ++i)
            items[i] = {countValue(fieldOf(links.line(static_cast<int>(i)), 2)),
                        static_cast<uint32_t>(i)};
        std::sort(items.begin(), items.end(),
                  [](const auto& x, const auto& y) { return x.first > y.first; });
        BigVector<uint32_t> order(n);
        for (size_t k = 0; k < n; ++k) order[k] = items[k].second;
        return order;
    }

    const bool byDate = key == SortKey::DateA || key == SortKey::DateM;
    std::mt19937 rng(static_cast<std::mt19937::result_type>(tieSeed ^ (tieSeed >> 32)));
    if (byDate) {
        // Drawn afresh if the texts must be sorted after all, so the ties come out the same.
        std::mt19937 packedRng = rng;
        if (std::optional<BigVector<uint32_t>> order = sortByPackedDates(links, key, packedRng))
            return std::move(*order);
    }

    // Each line's key is built once per sort.
    BigVector<KeyRef> keys(n);
    for (size_t i = 0; i < n; ++i) {
        const std::string_view line = links.line(static_cast<int>(i));
        auto at = [&](std::string_view field, size_t off) {
            keys[i] = {line.data(), static_cast<uint32_t>(off),
                       static_cast<uint32_t>(field.size())};
        };
        switch (key) {
            case SortKey::Path:
                at(fieldOf(line, 0), 0);
                break;
            // A line without "^" has an empty tag; the Path is still all of it.
            case SortKey::Tag:
                at(fieldOf(line, 1), fieldOf(line, 0).size() + 1);
                break;
            default: {
                const std::string_view date = fieldOf(line, key == SortKey::DateA ? 3 : 4);
                at(date, date.empty() ? 0 : static_cast<size_t>(date.data() - line.data()));
            }
        }
    }
    BigVector<Item> items(n);
    for (size_t i = 0; i < n; ++i)
        items[i] = {0, static_cast<uint32_t>(i), byDate ? static_cast<uint32_t>(rng()) : 0u, 0};
    // Later dates first; equal dates in the order drawn above.
    if (n > 1) sortRange(items.data(), items.data() + n, 0, keys, key, byDate, byDate);
    // Gone before the result is made: the sort's peak is what a load's peak is.
    BigVector<KeyRef>().swap(keys);
    return indexesOf(items);
}

void sortLinks(LinkList& links, SortKey key, uint64_t tieSeed) {
    links.reorder(sortOrder(links, key, tieSeed));
    links.markOrdered(key);
}

namespace {

// Up to this many changed lines each finds its place by binary search and moves in; past it
// they are sorted among themselves and merged with the rest in one pass.
constexpr size_t kPlaceOneByOne = 64;

void placeEach(LinkList& links, SortKey key, const std::vector<LinkList::Slot>& changed,
               std::mt19937& rng) {
    const bool byDate = key == SortKey::DateA || key == SortKey::DateM;
    for (const LinkList::Slot s : changed) {
        const std::string_view line = links.slotText(s);
        // The run of lines whose key equals this one's is [lo, hi).
        int lo = 0, hi = links.size();
        while (lo < hi) {
            const int mid = lo + (hi - lo) / 2;
            if (compareLines(key, links.line(mid), line) < 0)
                lo = mid + 1;
            else
                hi = mid;
        }
        int end = links.size();
        hi = lo;
        while (hi < end) {
            const int mid = hi + (end - hi) / 2;
            if (compareLines(key, line, links.line(mid)) < 0)
                end = mid;
            else
                hi = mid + 1;
        }
        // Equal dates take a random place among their equals; other equal keys go last.
        const int at =
            byDate ? lo + static_cast<int>(rng() % static_cast<uint32_t>(hi - lo + 1)) : hi;
        links.insertSlot(at, s);
    }
}

// The same result for many lines in O(n + k log k): an import of thousands of bookmarks into
// a big list costs one pass over the list instead of a whole sort.
// The first sixteen folded bytes of a line's key as two big-endian numbers, zero past its end,
// turned round for the orders that put larger keys first (for Count, the count itself): two
// lines whose prefixes differ are in the order of their prefixes, and only lines with equal
// prefixes need their whole keys compared. A merge then reads its keys front to back instead
// of following a pointer into the arena for every comparison.
struct KeyPrefix {
    uint64_t high = 0, low = 0;
    auto operator<=>(const KeyPrefix&) const = default;
};

KeyPrefix prefixOf(SortKey key, const LineKey& k) {
    if (key == SortKey::Count) {
        const uint64_t ascending = static_cast<uint64_t>(k.count) ^ (uint64_t{1} << 63);
        return {~ascending, 0};
    }
    Item first{}, second{};
    loadChunk(first, k.text, 0);
    loadChunk(second, k.text, 1);
    if (key == SortKey::DateA || key == SortKey::DateM) return {~first.chunk, ~second.chunk};
    return {first.chunk, second.chunk};
}

void mergeAll(LinkList& links, SortKey key, const std::vector<LinkList::Slot>& changed,
              std::mt19937& rng) {
    const bool byDate = key == SortKey::DateA || key == SortKey::DateM;
    struct New {
        KeyPrefix prefix;
        LineKey key;
        LinkList::Slot slot;
        uint32_t tie;
    };
    std::vector<New> fresh(changed.size());
    for (size_t j = 0; j < changed.size(); ++j) {
        const LineKey k = lineKey(key, links.slotText(changed[j]));
        fresh[j] = {prefixOf(key, k), k, changed[j], byDate ? static_cast<uint32_t>(rng()) : 0u};
    }
    // Equal keys keep the order they were stored in, or for dates the order drawn above.
    std::stable_sort(fresh.begin(), fresh.end(), [&](const New& x, const New& y) {
        if (x.prefix != y.prefix) return x.prefix < y.prefix;
        const int c = compareKeys(key, x.key, y.key);
        return c != 0 ? c < 0 : x.tie < y.tie;
    });
    const size_t n = static_cast<size_t>(links.size()), k = fresh.size();
    // The old lines' prefixes by position, cut out in arena order: front to back through
    // memory, where list order would jump to a far place for every line of a big list.
    BigVector<KeyPrefix> old(n);
    for (LinkList::Slot s = 0; s < links.slotCount(); ++s) {
        const int at = links.positionOf(s);
        if (at >= 0) old[static_cast<size_t>(at)] = prefixOf(key, lineKey(key, links.slotText(s)));
    }
    BigVector<LinkList::Slot> merged(n + k);
    size_t i = 0, j = 0, o = 0;
    while (i < n && j < k) {
        const int c =
            old[i] != fresh[j].prefix
                ? (old[i] < fresh[j].prefix ? -1 : 1)
                : compareKeys(key, lineKey(key, links.line(static_cast<int>(i))), fresh[j].key);
        // Among equal dates a new line goes before an old one at random; other equal keys
        // put the new line after the old ones.
        if (c > 0 || (c == 0 && byDate && (rng() & 1u)))
            merged[o++] = fresh[j++].slot;
        else
            merged[o++] = links.slotAt(static_cast<int>(i++));
    }
    while (i < n) merged[o++] = links.slotAt(static_cast<int>(i++));
    while (j < k) merged[o++] = fresh[j++].slot;
    links.setSlotOrder(std::move(merged));
}

}  // namespace

void placeChangedLines(LinkList& links, SortKey key, uint64_t tieSeed) {
    // When the changed lines are a good part of the list, the whole sort is the quicker way.
    if (links.orderKey() != key ||
        links.outOfPlaceCount() * 4 > static_cast<size_t>(links.size())) {
        sortLinks(links, key, tieSeed);
        return;
    }
    std::mt19937 rng(static_cast<std::mt19937::result_type>(tieSeed ^ (tieSeed >> 32)));
    const std::vector<LinkList::Slot> changed = links.takeOutOfPlace();
    if (changed.size() <= kPlaceOneByOne)
        placeEach(links, key, changed, rng);
    else
        mergeAll(links, key, changed, rng);
    links.markOrdered(key);
}

SortLabels sortLabels(const LinkList& links, SortKey active) {
    auto label = [&](SortKey k, const std::string& caption) {
        return k == active ? "== " + caption + " ==" : caption;
    };
    SortLabels l;
    l.path = label(SortKey::Path, links.translate("sort-by-path"));
    l.tag = label(SortKey::Tag, links.translate("sort-by-tag"));
    l.count = active == SortKey::Count ? "= N." : "N.";
    l.dateA = label(SortKey::DateA, links.translate("date-added"));
    l.dateM = label(SortKey::DateM, links.translate("date-accessed"));
    return l;
}
