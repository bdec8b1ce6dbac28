#include "links/link_list.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "text/text.h"

namespace {

// Block-wise search: a block of positions is a candidate only where both the needle's first
// and its last byte sit at the right distance, which rules out nearly every position with two
// vector compares; candidates are checked with memcmp. Several times faster than memmem on the
// short needles typed into the search box. The tail shorter than a block goes to memmem.
#define MURROWEN_FIND_BLOCKS(WIDTH, VEC, SPLAT, LOAD, CMPEQ, AND, MOVEMASK)                   \
    const size_t k = needle.size();                                                          \
    const size_t lastAt = k - 1;                                                             \
    const VEC first = SPLAT(needle[0]);                                                      \
    const VEC last = SPLAT(needle[lastAt]);                                                  \
    size_t i = 0;                                                                            \
    if (hayLen >= k + (WIDTH)) {                                                             \
        const size_t end = hayLen - lastAt - (WIDTH);                                        \
        for (; i <= end; i += (WIDTH)) {                                                     \
            const VEC x = CMPEQ(first, LOAD(reinterpret_cast<const VEC*>(hay + i)));         \
            const VEC y = CMPEQ(last, LOAD(reinterpret_cast<const VEC*>(hay + i + lastAt))); \
            uint32_t mask = static_cast<uint32_t>(MOVEMASK(AND(x, y)));                      \
            while (mask) {                                                                   \
                const unsigned bit = static_cast<unsigned>(__builtin_ctz(mask));             \
                if (std::memcmp(hay + i + bit + 1, needle.data() + 1, k - 2) == 0)           \
                    return hay + i + bit;                                                    \
                mask &= mask - 1;                                                            \
            }                                                                                \
        }                                                                                    \
    }                                                                                        \
    if (i >= hayLen) return nullptr;                                                         \
    return static_cast<const char*>(memmem(hay + i, hayLen - i, needle.data(), k));

#if defined(__x86_64__)
const char* findSse2(const char* hay, size_t hayLen, std::string_view needle) {
    MURROWEN_FIND_BLOCKS(16, __m128i, _mm_set1_epi8, _mm_loadu_si128, _mm_cmpeq_epi8,
                         _mm_and_si128, _mm_movemask_epi8)
}

__attribute__((target("avx2"))) const char* findAvx2(const char* hay, size_t hayLen,
                                                     std::string_view needle) {
    MURROWEN_FIND_BLOCKS(32, __m256i, _mm256_set1_epi8, _mm256_loadu_si256, _mm256_cmpeq_epi8,
                         _mm256_and_si256, _mm256_movemask_epi8)
}

const bool kHasAvx2 = __builtin_cpu_supports("avx2");
#endif

}  // namespace

const char* findBytes(const char* hay, size_t hayLen, std::string_view needle) {
    if (needle.empty()) return hay;
    if (needle.size() == 1)
        return static_cast<const char*>(std::memchr(hay, needle[0], hayLen));
#if defined(__x86_64__)
    if (kHasAvx2) return findAvx2(hay, hayLen, needle);
    return findSse2(hay, hayLen, needle);
#else
    return static_cast<const char*>(memmem(hay, hayLen, needle.data(), needle.size()));
#endif
}

std::string_view LinkList::upperLine(int i) const {
    const size_t b = upperStart_[static_cast<size_t>(i)];
    const size_t e = upperStart_[static_cast<size_t>(i) + 1] - 1;  // without the '\n'
    return std::string_view(upper_).substr(b, e - b);
}

int LinkList::lineAt(size_t offset, int from) const {
    const size_t n = upperStart_.size();
    size_t lo = static_cast<size_t>(from), step = 1, hi = lo + 1;
    while (hi < n && upperStart_[hi] <= offset) {
        lo = hi;
        step *= 2;
        hi = lo + step;
    }
    if (hi > n) hi = n;
    const auto it = std::upper_bound(upperStart_.begin() + static_cast<std::ptrdiff_t>(lo),
                                     upperStart_.begin() + static_cast<std::ptrdiff_t>(hi), offset);
    return static_cast<int>(it - upperStart_.begin()) - 1;
}

void LinkList::rebuildUpper() {
    upper_.clear();
    upperStart_.clear();
    upperStart_.reserve(lines_.size() + 1);
    size_t total = 0;
    for (const auto& l : lines_) total += l.size() + 1;
    upper_.reserve(total + total / 16);
    for (const auto& l : lines_) {
        upperStart_.push_back(upper_.size());
        text::appendUpper(l, upper_);
        upper_ += '\n';
    }
    upperStart_.push_back(upper_.size());
}

void LinkList::assign(std::vector<std::string> lines) {
    lines_ = std::move(lines);
    rebuildUpper();
}

void LinkList::append(std::string line) {
    if (upperStart_.empty()) upperStart_.push_back(0);
    text::appendUpper(line, upper_);
    upper_ += '\n';
    upperStart_.push_back(upper_.size());
    lines_.push_back(std::move(line));
}

void LinkList::replace(int i, std::string line) {
    if (!valid(i)) return;
    std::string up = text::toUpper(line);
    up += '\n';
    const size_t b = upperStart_[static_cast<size_t>(i)];
    const size_t oldLen = upperStart_[static_cast<size_t>(i) + 1] - b;
    upper_.replace(b, oldLen, up);
    const int64_t delta = static_cast<int64_t>(up.size()) - static_cast<int64_t>(oldLen);
    if (delta != 0)
        for (size_t k = static_cast<size_t>(i) + 1; k < upperStart_.size(); ++k)
            upperStart_[k] = static_cast<uint64_t>(static_cast<int64_t>(upperStart_[k]) + delta);
    lines_[static_cast<size_t>(i)] = std::move(line);
}

void LinkList::remove(int i) {
    if (!valid(i)) return;
    const size_t b = upperStart_[static_cast<size_t>(i)];
    const size_t len = upperStart_[static_cast<size_t>(i) + 1] - b;
    upper_.erase(b, len);
    upperStart_.erase(upperStart_.begin() + i);
    for (size_t k = static_cast<size_t>(i); k < upperStart_.size(); ++k) upperStart_[k] -= len;
    lines_.erase(lines_.begin() + i);
}

void LinkList::reorder(const std::vector<uint32_t>& order) {
    std::vector<std::string> lines(order.size());
    std::string upper;
    upper.reserve(upper_.size());
    std::vector<uint64_t> starts;
    starts.reserve(order.size() + 1);
    for (size_t k = 0; k < order.size(); ++k) {
        const size_t from = order[k];
        lines[k] = std::move(lines_[from]);
        starts.push_back(upper.size());
        upper.append(upper_, upperStart_[from], upperStart_[from + 1] - upperStart_[from]);
    }
    starts.push_back(upper.size());
    lines_ = std::move(lines);
    upper_ = std::move(upper);
    upperStart_ = std::move(starts);
}

FavRecord LinkList::readLink(int i) const {
    if (!valid(i)) return {};
    return splitLine(lines_[static_cast<size_t>(i)]);
}

int LinkList::findByField(std::string_view textIn, int field) const {
    std::string want;
    text::appendUpper(textIn, want);
    // The upper-cased line splits at the same "^" as the line itself: no upper-casing
    // turns a character into or out of "^".
    for (int i = size() - 1; i >= 0; --i)
        if (fieldOf(upperLine(i), field) == want) return i;
    return -1;
}

int LinkList::findByPath(std::string_view text) const { return findByField(text, 0); }
int LinkList::findByTag(std::string_view text) const { return findByField(text, 1); }

std::string LinkList::valueOf(std::string_view key) const {
    const int i = findByTag(key);
    return i < 0 ? std::string() : std::string(fieldOf(line(i), 0));
}

std::string LinkList::translate(std::string_view name) const {
    std::string key = "-translation-";
    key += name;
    return valueOf(key);
}

std::vector<int> LinkList::indexesContaining(std::string_view upperNeedle) const {
    std::vector<int> out;
    forEachContaining(upperNeedle, [&](int i) { out.push_back(i); });
    return out;
}
