#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "links/fav_record.h"

// Every line of links.txt, in order, as bytes. Beside the lines it keeps one upper-cased copy
// of all of them, end to end with "\n" between, so that searches and lookups never upper-case
// the list again; every change keeps the copy in step.
class LinkList {
public:
    int size() const { return static_cast<int>(lines_.size()); }
    bool empty() const { return lines_.empty(); }
    const std::string& line(int i) const { return lines_[static_cast<size_t>(i)]; }
    const std::vector<std::string>& lines() const { return lines_; }
    std::string_view upperLine(int i) const;

    void assign(std::vector<std::string> lines);
    void clear() { assign({}); }
    void append(std::string line);
    void replace(int i, std::string line);
    void remove(int i);
    // Reorders so that new line k is old line order[k]; order is a permutation.
    void reorder(const std::vector<uint32_t>& order);

    bool valid(int i) const { return i >= 0 && i < size(); }

    // Five empty fields for an index out of range.
    FavRecord readLink(int i) const;

    // Last line whose Path (Tag) equals text after upper-casing both, or -1.
    int findByPath(std::string_view text) const;
    int findByTag(std::string_view text) const;
    // Path of the "-translation-" line for name, or "".
    std::string translate(std::string_view name) const;
    // Value of a settings key: Path of the last line whose Tag is key, or "".
    std::string valueOf(std::string_view key) const;

    // Calls hit(i) for every line, first to last, whose upper-cased text contains upperNeedle.
    template <class F>
    void forEachContaining(std::string_view upperNeedle, F&& hit) const;
    // Same, as a list of line indexes.
    std::vector<int> indexesContaining(std::string_view upperNeedle) const;

private:
    int findByField(std::string_view text, int field) const;
    // The line that holds offset, searched from line `from` on: hits lie close together, so
    // a galloping search finds them in a few steps instead of a search of the whole list.
    int lineAt(size_t offset, int from) const;
    void rebuildUpper();

    std::vector<std::string> lines_;
    std::string upper_;                // upper-cased lines, each followed by '\n'
    std::vector<uint64_t> upperStart_;  // start of line i in upper_; one past the end last
};

const char* findBytes(const char* hay, size_t hayLen, std::string_view needle);

template <class F>
void LinkList::forEachContaining(std::string_view upperNeedle, F&& hit) const {
    if (lines_.empty()) return;
    if (upperNeedle.empty()) {
        for (int i = 0; i < size(); ++i) hit(i);
        return;
    }
    // No line holds a line break, so a needle with one finds nothing.
    if (upperNeedle.find('\n') != std::string_view::npos) return;
    const char* base = upper_.data();
    size_t pos = 0;
    int i = 0;
    while (pos < upper_.size()) {
        const char* at = findBytes(base + pos, upper_.size() - pos, upperNeedle);
        if (!at) break;
        const size_t off = static_cast<size_t>(at - base);
        // Hits come in order, so the owning line lies at or after i.
        if (upperStart_[static_cast<size_t>(i) + 1] <= off) i = lineAt(off, i);
        hit(i);
        pos = upperStart_[static_cast<size_t>(i) + 1];
        ++i;
    }
}
