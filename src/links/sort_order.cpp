#include "links/sort_order.h"

#include <algorithm>
#include <random>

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

int compareCat(const CatKey& x, const CatKey& y) {
    if (x.b.empty() && y.b.empty()) return text::compareFolded(x.a, y.a);
    const size_t n = std::min(x.size(), y.size());
    for (size_t i = 0; i < n; ++i) {
        const unsigned char p = x.at(i), q = y.at(i);
        if (p != q) return p < q ? -1 : 1;
    }
    if (x.size() == y.size()) return 0;
    return x.size() < y.size() ? -1 : 1;
}

// The first eight folded bytes, big-endian and zero-padded: a smaller prefix always means a
// smaller key, so most comparisons end on one integer compare.
uint64_t prefixOf(const CatKey& k) {
    uint64_t v = 0;
    const size_t n = std::min<size_t>(8, k.size());
    for (size_t i = 0; i < 8; ++i) v = (v << 8) | (i < n ? k.at(i) : 0);
    return v;
}

struct Item {
    uint64_t prefix;
    uint32_t index;
    uint32_t tie;
};

std::vector<uint32_t> indexesOf(const std::vector<Item>& items) {
    std::vector<uint32_t> order(items.size());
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
        case SortKey::Path: return "path";
        case SortKey::Tag: return "tag";
        case SortKey::Count: return "count";
        case SortKey::DateA: return "datea";
        case SortKey::DateM: return "datem";
    }
    return "datea";
}

std::vector<uint32_t> sortOrder(const LinkList& links, SortKey key, uint64_t tieSeed) {
    const size_t n = static_cast<size_t>(links.size());
    if (key == SortKey::Count) {
        std::vector<std::pair<long long, uint32_t>> items(n);
        for (size_t i = 0; i < n; ++i)
            items[i] = {countValue(fieldOf(links.line(static_cast<int>(i)), 2)),
                        static_cast<uint32_t>(i)};
        std::sort(items.begin(), items.end(),
                  [](const auto& x, const auto& y) { return x.first > y.first; });
        std::vector<uint32_t> order(n);
        for (size_t k = 0; k < n; ++k) order[k] = items[k].second;
        return order;
    }

    // Each line's key is built once per sort.
    std::vector<CatKey> keys(n);
    for (size_t i = 0; i < n; ++i) {
        const std::string_view line = links.line(static_cast<int>(i));
        switch (key) {
            case SortKey::Path: keys[i] = {fieldOf(line, 0), {}}; break;
            case SortKey::Tag: keys[i] = {fieldOf(line, 1), fieldOf(line, 0)}; break;
            case SortKey::DateA: keys[i] = {fieldOf(line, 3), kDateFiller}; break;
            default: keys[i] = {fieldOf(line, 4), kDateFiller}; break;
        }
    }
    std::vector<Item> items(n);
    std::mt19937 rng(static_cast<std::mt19937::result_type>(tieSeed ^ (tieSeed >> 32)));
    const bool byDate = key == SortKey::DateA || key == SortKey::DateM;
    for (size_t i = 0; i < n; ++i)
        items[i] = {prefixOf(keys[i]), static_cast<uint32_t>(i),
                    byDate ? static_cast<uint32_t>(rng()) : 0u};

    if (byDate) {
        // Later dates first; equal dates in the order drawn above.
        std::sort(items.begin(), items.end(), [&](const Item& x, const Item& y) {
            if (x.prefix != y.prefix) return x.prefix > y.prefix;
            const int c = compareCat(keys[x.index], keys[y.index]);
            if (c != 0) return c > 0;
            if (x.tie != y.tie) return x.tie < y.tie;
            return x.index < y.index;
        });
    } else {
        std::sort(items.begin(), items.end(), [&](const Item& x, const Item& y) {
            if (x.prefix != y.prefix) return x.prefix < y.prefix;
            return compareCat(keys[x.index], keys[y.index]) < 0;
        });
    }
    return indexesOf(items);
}

void sortLinks(LinkList& links, SortKey key, uint64_t tieSeed) {
    links.reorder(sortOrder(links, key, tieSeed));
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
