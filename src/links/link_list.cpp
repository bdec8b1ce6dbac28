#include "links/link_list.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <optional>
#include <system_error>
#include <thread>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "io/two_parts.h"
#include "links/file_pieces.h"
#include "links/upper_needle.h"
#include "text/text.h"
#include "text/upper_sources.h"

namespace {

// Block-wise search: a position is a candidate only where the needle's first two bytes and
// its last byte all sit at the right distances, which rules out nearly every position with
// three vector compares; the few candidates are checked with memcmp. Several times faster
// than memmem on the short needles typed into the search box. The tail goes to memmem.
#define MURROWEN_FIND_BLOCKS(WIDTH, VEC, SPLAT, LOAD, CMPEQ, AND, MOVEMASK, ON_HIT, ON_TAIL) \
    const size_t k = needle.size();                                                          \
    const size_t lastAt = k - 1;                                                             \
    const size_t midLen = k > 3 ? k - 3 : 0;                                                 \
    const VEC first = SPLAT(needle[0]);                                                      \
    const VEC second = SPLAT(needle[1]);                                                     \
    const VEC last = SPLAT(needle[lastAt]);                                                  \
    size_t i = 0;                                                                            \
    if (hayLen >= k + (WIDTH)) {                                                             \
        const size_t end = hayLen - lastAt - (WIDTH);                                        \
        for (; i <= end; i += (WIDTH)) {                                                     \
            const VEC x = CMPEQ(first, LOAD(reinterpret_cast<const VEC*>(hay + i)));         \
            const VEC y = CMPEQ(last, LOAD(reinterpret_cast<const VEC*>(hay + i + lastAt))); \
            const VEC z = CMPEQ(second, LOAD(reinterpret_cast<const VEC*>(hay + i + 1)));    \
            uint32_t mask = static_cast<uint32_t>(MOVEMASK(AND(AND(x, y), z)));              \
            while (mask) {                                                                   \
                const unsigned bit = static_cast<unsigned>(__builtin_ctz(mask));             \
                if (std::memcmp(hay + i + bit + 2, needle.data() + 2, midLen) == 0)          \
                    ON_HIT(i + bit);                                                         \
                mask &= mask - 1;                                                            \
            }                                                                                \
        }                                                                                    \
    }                                                                                        \
    ON_TAIL(i)

#define MURROWEN_RETURN_HIT(at) return hay + (at)
#define MURROWEN_RETURN_TAIL(from)        \
    if ((from) >= hayLen) return nullptr; \
    return static_cast<const char*>(memmem(hay + (from), hayLen - (from), needle.data(), k));
#if defined(__x86_64__)
const char* findSse2(const char* hay, size_t hayLen, std::string_view needle) {
    MURROWEN_FIND_BLOCKS(16, __m128i, _mm_set1_epi8, _mm_loadu_si128, _mm_cmpeq_epi8, _mm_and_si128,
                         _mm_movemask_epi8, MURROWEN_RETURN_HIT, MURROWEN_RETURN_TAIL)
}

__attribute__((target("avx2"))) const char* findAvx2(const char* hay, size_t hayLen,
                                                     std::string_view needle) {
    MURROWEN_FIND_BLOCKS(32, __m256i, _mm256_set1_epi8, _mm256_loadu_si256, _mm256_cmpeq_epi8,
                         _mm256_and_si256, _mm256_movemask_epi8, MURROWEN_RETURN_HIT,
                         MURROWEN_RETURN_TAIL)
}

const bool kHasAvx2 = __builtin_cpu_supports("avx2");
#endif

}  // namespace

const char* findBytes(const char* hay, size_t hayLen, std::string_view needle) {
    if (needle.empty()) return hay;
    if (needle.size() == 1) return static_cast<const char*>(std::memchr(hay, needle[0], hayLen));
#if defined(__x86_64__)
    if (kHasAvx2) return findAvx2(hay, hayLen, needle);
    return findSse2(hay, hayLen, needle);
#else
    return static_cast<const char*>(memmem(hay, hayLen, needle.data(), needle.size()));
#endif
}

namespace {

bool isAsciiLetterUpper(char c) { return c >= 'A' && c <= 'Z'; }

// Whether hay starts with the upper-cased ASCII needle once its a..z are upper-cased.
bool startsFolded(const char* hay, std::string_view upperNeedle) {
    for (size_t j = 0; j < upperNeedle.size(); ++j)
        if (text::foldAZ(static_cast<unsigned char>(hay[j])) !=
            static_cast<unsigned char>(upperNeedle[j]))
            return false;
    return true;
}

const char* findFoldedTail(const char* hay, size_t hayLen, std::string_view upperNeedle) {
    if (hayLen < upperNeedle.size()) return nullptr;
    for (size_t i = 0; i + upperNeedle.size() <= hayLen; ++i)
        if (startsFolded(hay + i, upperNeedle)) return hay + i;
    return nullptr;
}

// The block-wise search above, where a letter of the needle also takes its lower case: the
// byte read is or-ed with 0x20 at the needle's letters only, so "@" never passes for "`".
// Every candidate is checked whole.
#define MURROWEN_FIND_FOLDED(WIDTH, VEC, SPLAT, LOAD, CMPEQ, AND, OR, MOVEMASK)                \
    const size_t k = upperNeedle.size();                                                       \
    const size_t lastAt = k - 1;                                                               \
    const size_t secondAt = k > 1 ? 1 : 0;                                                     \
    auto caseBit = [](char c) { return static_cast<char>(isAsciiLetterUpper(c) ? 0x20 : 0); }; \
    const char b0 = caseBit(upperNeedle[0]), b1 = caseBit(upperNeedle[secondAt]),              \
               bl = caseBit(upperNeedle[lastAt]);                                              \
    const VEC m0 = SPLAT(b0), m1 = SPLAT(b1), ml = SPLAT(bl);                                  \
    const VEC first = SPLAT(static_cast<char>(upperNeedle[0] | b0));                           \
    const VEC second = SPLAT(static_cast<char>(upperNeedle[secondAt] | b1));                   \
    const VEC last = SPLAT(static_cast<char>(upperNeedle[lastAt] | bl));                       \
    size_t i = 0;                                                                              \
    if (hayLen >= k + (WIDTH)) {                                                               \
        const size_t end = hayLen - lastAt - (WIDTH);                                          \
        for (; i <= end; i += (WIDTH)) {                                                       \
            const VEC x = CMPEQ(first, OR(m0, LOAD(reinterpret_cast<const VEC*>(hay + i))));   \
            const VEC y =                                                                      \
                CMPEQ(last, OR(ml, LOAD(reinterpret_cast<const VEC*>(hay + i + lastAt))));     \
            const VEC z =                                                                      \
                CMPEQ(second, OR(m1, LOAD(reinterpret_cast<const VEC*>(hay + i + secondAt)))); \
            uint32_t mask = static_cast<uint32_t>(MOVEMASK(AND(AND(x, y), z)));                \
            while (mask) {                                                                     \
                const unsigned bit = static_cast<unsigned>(__builtin_ctz(mask));               \
                if (startsFolded(hay + i + bit, upperNeedle)) return hay + i + bit;            \
                mask &= mask - 1;                                                              \
            }                                                                                  \
        }                                                                                      \
    }                                                                                          \
    return findFoldedTail(hay + i, hayLen - i, upperNeedle)

#if defined(__x86_64__)
const char* findFoldedSse2(const char* hay, size_t hayLen, std::string_view upperNeedle) {
    MURROWEN_FIND_FOLDED(16, __m128i, _mm_set1_epi8, _mm_loadu_si128, _mm_cmpeq_epi8, _mm_and_si128,
                         _mm_or_si128, _mm_movemask_epi8);
}

__attribute__((target("avx2"))) const char* findFoldedAvx2(const char* hay, size_t hayLen,
                                                           std::string_view upperNeedle) {
    MURROWEN_FIND_FOLDED(32, __m256i, _mm256_set1_epi8, _mm256_loadu_si256, _mm256_cmpeq_epi8,
                         _mm256_and_si256, _mm256_or_si256, _mm256_movemask_epi8);
}
#endif

}  // namespace

const char* findFolded(const char* hay, size_t hayLen, std::string_view upperNeedle) {
    if (upperNeedle.empty()) return hay;
#if defined(__x86_64__)
    if (kHasAvx2) return findFoldedAvx2(hay, hayLen, upperNeedle);
    return findFoldedSse2(hay, hayLen, upperNeedle);
#else
    return findFoldedTail(hay, hayLen, upperNeedle);
#endif
}

uint32_t LinkList::hashOf(std::string_view s) {
    // Sixteen bytes per step in two lanes whose multiplies overlap: every line is hashed at
    // load and at an import, and a byte at a time was a tenth of the load.
    constexpr uint64_t kMul = 0x9E3779B97F4A7C15ull, kMul2 = 0xC2B2AE3D27D4EB4Full;
    const char* p = s.data();
    size_t n = s.size();
    uint64_t h = 0x243F6A8885A308D3ull ^ (n * kMul), g = 0x13198A2E03707344ull;
    for (; n >= 16; p += 16, n -= 16) {
        uint64_t w, v;
        std::memcpy(&w, p, 8);
        std::memcpy(&v, p + 8, 8);
        h = (h ^ w) * kMul;
        g = (g ^ v) * kMul2;
        h ^= h >> 29;
        g ^= g >> 31;
    }
    if (n >= 8) {
        uint64_t w;
        std::memcpy(&w, p, 8);
        h = (h ^ w) * kMul;
        h ^= h >> 29;
        p += 8;
        n -= 8;
    }
    if (n > 0) {
        uint64_t w = 0;
        std::memcpy(&w, p, n);
        g = (g ^ w) * kMul2;
    }
    h ^= g * kMul;
    h ^= h >> 32;
    h *= 0xD6E8FEB86659FD93ull;
    return static_cast<uint32_t>(h ^ (h >> 32));
}

std::string_view LinkList::slotText(Slot s) const {
    return std::string_view(text_).substr(textStart_[s], textLen_[s]);
}

void LinkList::UpperCopies::clear() {
    text = BigString();
    owners.clear();
    start.clear();
}

void LinkList::UpperCopies::add(Slot s, std::string_view upperLine, size_t room) {
    // Growing by doubling would hold two copies of the block for a moment; room never
    // written to costs no memory.
    if (owners.empty()) {
        text.reserve(room);
        start.push_back(text.size());
    }
    text += upperLine;
    text += '\n';
    start.push_back(text.size());
    owners.push_back(s);
}

std::optional<std::string_view> LinkList::UpperCopies::find(Slot s) const {
    const auto it = std::lower_bound(owners.begin(), owners.end(), s);
    if (it == owners.end() || *it != s) return std::nullopt;
    const size_t k = static_cast<size_t>(it - owners.begin());
    return std::string_view(text).substr(start[k], start[k + 1] - 1 - start[k]);  // without '\n'
}

template <class F>
void LinkList::UpperCopies::scan(std::string_view needle, Slot first, Slot last, F&& hit) const {
    size_t j =
        static_cast<size_t>(std::lower_bound(owners.begin(), owners.end(), first) - owners.begin());
    const size_t to = static_cast<size_t>(
        std::lower_bound(owners.begin() + static_cast<std::ptrdiff_t>(j), owners.end(), last) -
        owners.begin());
    if (j == to) return;
    const char* base = text.data();
    size_t pos = start[j];
    const size_t end = start[to];
    while (pos < end) {
        const char* at = findBytes(base + pos, end - pos, needle);
        if (!at) break;
        const size_t off = static_cast<size_t>(at - base);
        while (start[j + 1] <= off) ++j;
        hit(owners[j]);
        pos = start[j + 1];
        ++j;
    }
}

std::string LinkList::slotUpper(Slot s) const {
    if (const auto kept = keptUpper(s)) return std::string(*kept);
    std::string out;
    text::appendUpper(slotText(s), out);
    return out;
}

std::string_view LinkList::upperField(Slot s, int n, std::string& scratch) const {
    // The upper-cased line splits at the same "^" as the line itself: no upper-casing
    // turns a character into or out of "^", and each character upper-cases on its own.
    if (const auto kept = keptUpper(s)) return fieldOf(*kept, n);
    scratch.clear();
    text::appendUpper(fieldOf(slotText(s), n), scratch);
    return scratch;
}

int LinkList::positionOf(Slot s) const {
    return s < position_.size() && position_[s] != kNoSlot ? static_cast<int>(position_[s]) : -1;
}

namespace {

// Whether the ASCII bytes of upper are those of line upper-cased, run for run between the
// same stretches of other bytes. Then an ASCII text lies in upper exactly where it lies in
// line with its letters in either case, and the line is searched for one in itself. Not so
// where a character upper-cases into ASCII ("ß" into "SS", the dotless "ı" into "I").
bool sameAsciiRuns(std::string_view line, std::string_view upper) {
    auto high = [](std::string_view t, size_t k) {
        return k < t.size() && static_cast<unsigned char>(t[k]) >= 0x80;
    };
    size_t i = 0, j = 0;
    for (;;) {
        const bool inLine = high(line, i);
        if (inLine != high(upper, j)) return false;
        if (inLine) {
            while (high(line, i)) ++i;
            while (high(upper, j)) ++j;
            continue;
        }
        if (i == line.size() || j == upper.size()) return i == line.size() && j == upper.size();
        if (text::foldAZ(static_cast<unsigned char>(line[i])) !=
            static_cast<unsigned char>(upper[j]))
            return false;
        ++i;
        ++j;
    }
}

}  // namespace

void LinkList::addUpper(Slot s, std::string_view line) {
    if (text::isAscii(line) || !text::mayUpperIntoAscii(line)) return;
    thread_local std::string upper;
    upper.clear();
    text::appendUpper(line, upper);
    if (!sameAsciiRuns(line, upper)) oddUpper_.add(s, upper, text_.size() / 8 + 1);
}

LinkList::Slot LinkList::addSlot(std::string_view line) {
    // The line may be a view of this very arena (a line stored again), so everything that
    // reads it runs before the arena can grow and move.
    const Slot s = static_cast<Slot>(textStart_.size());
    hash_.push_back(hashOf(line));
    addUpper(s, line);
    keepForReaders(line.size(), 1);
    textStart_.push_back(text_.size());
    textLen_.push_back(static_cast<uint32_t>(line.size()));
    text_.append(line);
    position_.push_back(kNoSlot);
    return s;
}

void LinkList::assign(const std::vector<std::string>& lines) {
    BigString content;
    for (const auto& l : lines) {
        content += l;
        content += '\n';
    }
    assignContent(std::move(content));
}

uint64_t LinkList::newArenaName() {
    static std::atomic<uint64_t> next{1};
    return next++;
}

void LinkList::assignContent(BigString content) {
    ++version_;
    orderKey_.reset();
    outOfPlace_.clear();
    arena_ = newArenaName();
    giveBuffersToReaders();
    text_ = std::move(content);
    oddUpper_.clear();
    textStart_.clear();
    textLen_.clear();
    hash_.clear();
    order_.clear();
    position_.clear();
    // Every line ends in LF or CR (or the content's end), so this is room for all of them
    // and for the lines a session adds: the tables do not grow by copying.
    const char* p = text_.data();
    size_t lines = static_cast<size_t>(std::count(p, p + text_.size(), '\n') +
                                       std::count(p, p + text_.size(), '\r')) +
                   1;
    lines += lines / 32 + 1024;
    textStart_.reserve(lines);
    for (auto* v : {&textLen_, &hash_, &order_, &position_}) v->reserve(lines);
    // The bytes of each line stay where they were read.
    forEachLine(text_, [&](std::string_view line) {
        const Slot s = static_cast<Slot>(textStart_.size());
        textStart_.push_back(static_cast<uint64_t>(line.data() - p));
        textLen_.push_back(static_cast<uint32_t>(line.size()));
        hash_.push_back(hashOf(line));
        addUpper(s, line);
        position_.push_back(s);
        order_.push_back(s);
    });
}

void LinkList::noteOutOfPlace(Slot s) {
    if (orderKey_) outOfPlace_.push_back(s);
}

void LinkList::markOrdered(SortKey key) {
    orderKey_ = key;
    outOfPlace_.clear();
}

std::vector<LinkList::Slot> LinkList::takeOutOfPlace() {
    std::vector<Slot> taken;
    for (Slot s : outOfPlace_)
        if (position_[s] != kNoSlot) taken.push_back(s);
    outOfPlace_.clear();
    if (taken.empty()) return taken;
    ++version_;
    size_t first = order_.size();
    for (Slot s : taken) {
        first = std::min<size_t>(first, position_[s]);
        position_[s] = kNoSlot;
    }
    const auto kept = std::remove_if(order_.begin() + static_cast<std::ptrdiff_t>(first),
                                     order_.end(), [&](Slot s) { return position_[s] == kNoSlot; });
    order_.erase(kept, order_.end());
    renumberFrom(first);
    return taken;
}

void LinkList::insertSlot(int position, Slot s) {
    ++version_;
    order_.insert(order_.begin() + position, s);
    renumberFrom(static_cast<size_t>(position));
}

void LinkList::append(std::string_view line) {
    ++version_;
    const Slot s = addSlot(line);
    noteOutOfPlace(s);
    position_[s] = static_cast<uint32_t>(order_.size());
    order_.push_back(s);
}

namespace {

// Room for more elements, at least doubling, so that many small batches still grow the
// container a logarithmic number of times.
template <class C>
void roomForMore(C& c, size_t more) {
    if (c.capacity() - c.size() < more) c.reserve(std::max(c.size() + more, c.capacity() * 2));
}

}  // namespace

void LinkList::appendLines(const std::vector<std::string>& lines) {
    size_t bytes = 0;
    for (const std::string& l : lines) bytes += l.size();
    keepForReaders(bytes, lines.size());
    roomForMore(text_, bytes);
    roomForMore(textStart_, lines.size());
    for (auto* perSlot : {&textLen_, &hash_, &order_, &position_})
        roomForMore(*perSlot, lines.size());
    if (orderKey_) roomForMore(outOfPlace_, lines.size());
    for (const std::string& l : lines) append(l);
}

namespace {

// Batches from this many lines are measured in two halves at once.
constexpr size_t kMeasureInTwoFrom = 16384;

}  // namespace

void LinkList::appendBatch(LineBatch& batch) {
    const size_t n = batch.size();
    if (n == 0) return;
    ++version_;
    keepForReaders(batch.bytes().size(), n);
    for (auto* perSlot : {&textLen_, &hash_, &order_, &position_}) roomForMore(*perSlot, n);
    if (orderKey_) roomForMore(outOfPlace_, n);
    const Slot first = static_cast<Slot>(textStart_.size());
    if (textStart_.empty()) {
        LineBatch::Taken taken = batch.take();
        text_ = std::move(taken.text);
        textStart_ = std::move(taken.starts);
        // The tables grow with the lines a session adds, without a copy soon after.
        textStart_.reserve(n + n / 32 + 1024);
    } else {
        const uint64_t base = text_.size();
        roomForMore(textStart_, n);
        roomForMore(text_, batch.bytes().size());
        text_.append(batch.bytes());
        for (const uint64_t start : batch.starts()) textStart_.push_back(base + start);
        batch.clear();
    }
    const Slot last = static_cast<Slot>(textStart_.size());
    // Each line ends at its LF, which the next line's start follows.
    auto lineAt = [&](Slot s) {
        const uint64_t end = s + 1 < last ? textStart_[s + 1] - 1 : text_.size() - 1;
        return std::string_view(text_.data() + textStart_[s], end - textStart_[s]);
    };
    // The pass that reads every byte (the hash, and the look for characters that upper-case
    // into ASCII) runs over the two halves of a big batch at once.
    textLen_.resize(last);
    hash_.resize(last);
    std::vector<Slot> oddFirst, oddSecond;
    auto measure = [&](Slot from, Slot to, std::vector<Slot>& odd) {
        for (Slot s = from; s < to; ++s) {
            const std::string_view line = lineAt(s);
            textLen_[s] = static_cast<uint32_t>(line.size());
            hash_[s] = hashOf(line);
            if (!text::isAscii(line) && text::mayUpperIntoAscii(line)) odd.push_back(s);
        }
    };
    if (n < kMeasureInTwoFrom) {
        measure(first, last, oddFirst);
    } else {
        const Slot mid = first + static_cast<Slot>(n / 2);
        runTwoParts([&] { measure(first, mid, oddFirst); }, [&] { measure(mid, last, oddSecond); });
    }
    for (const std::vector<Slot>* odd : {&oddFirst, &oddSecond})
        for (const Slot s : *odd) addUpper(s, lineAt(s));
    for (Slot s = first; s < last; ++s) {
        position_.push_back(static_cast<uint32_t>(order_.size()));
        order_.push_back(s);
        noteOutOfPlace(s);
    }
}

void LinkList::replace(int i, std::string_view line) {
    if (!valid(i)) return;
    ++version_;
    const Slot s = addSlot(line);
    noteOutOfPlace(s);
    position_[order_[static_cast<size_t>(i)]] = kNoSlot;
    order_[static_cast<size_t>(i)] = s;
    position_[s] = static_cast<uint32_t>(i);
}

void LinkList::renumberFrom(size_t position) {
    for (size_t k = position; k < order_.size(); ++k)
        position_[order_[k]] = static_cast<uint32_t>(k);
}

void LinkList::remove(int i) {
    if (!valid(i)) return;
    ++version_;
    position_[order_[static_cast<size_t>(i)]] = kNoSlot;
    order_.erase(order_.begin() + i);
    renumberFrom(static_cast<size_t>(i));
}

void LinkList::setSlotOrder(BigVector<Slot> order) {
    ++version_;
    order_ = std::move(order);
    renumberFrom(0);
}

void LinkList::reorder(const BigVector<uint32_t>& order) {
    ++version_;
    orderKey_.reset();
    outOfPlace_.clear();
    BigVector<Slot> next(order.size());
    for (size_t k = 0; k < order.size(); ++k) next[k] = order_[order[k]];
    order_ = std::move(next);
    renumberFrom(0);
}

std::vector<std::string> LinkList::copyLines() const {
    std::vector<std::string> out;
    out.reserve(order_.size());
    for (Slot s : order_) out.emplace_back(slotText(s));
    return out;
}

BigString LinkList::content() const {
    size_t total = 0;
    for (Slot s : order_) total += textLen_[s] + 1;
    BigString out;
    out.reserve(total);
    for (Slot s : order_) {
        out += slotText(s);
        out += '\n';
    }
    return out;
}

FavRecord LinkList::readLink(int i) const {
    if (!valid(i)) return {};
    return splitLine(line(i));
}

template <class F>
void LinkList::forEachSlotContaining(std::string_view upperNeedle, Slot first, Slot last,
                                     F&& hit) const {
    // No line holds a line break, so a needle with one finds nothing.
    if (first >= last || upperNeedle.empty() || upperNeedle.find('\n') != std::string_view::npos)
        return;
    if (!text::isAscii(upperNeedle)) {
        oddUpper_.scan(upperNeedle, first, last, hit);
        forEachUnkeptContaining(upperNeedle, first, last, hit);
        return;
    }

    // An ASCII needle: in the arena itself, but for the lines whose copy gained ASCII.
    const char* base = text_.data();
    const size_t k = upperNeedle.size();
    size_t pos = textStart_[first];
    const size_t end = textStart_[last - 1] + textLen_[last - 1];
    Slot s = first;
    const BigVector<Slot>& odd = oddUpper_.owners;
    auto nextOdd = std::lower_bound(odd.begin(), odd.end(), first);
    while (pos < end) {
        const char* at = findFolded(base + pos, end - pos, upperNeedle);
        if (!at) break;
        const size_t off = static_cast<size_t>(at - base);
        // Hits come in order, so the line that holds this one lies at or after s; walking
        // there costs at most one step per line over the whole search.
        while (textStart_[s] + textLen_[s] < off + k) ++s;
        if (textStart_[s] > off) {  // across the end of a line
            pos = off + 1;
            continue;
        }
        while (nextOdd != odd.end() && *nextOdd < s) ++nextOdd;
        if (nextOdd == odd.end() || *nextOdd != s) hit(s);
        pos = textStart_[s] + textLen_[s];
        if (++s == last) break;
    }
    oddUpper_.scan(upperNeedle, first, last, hit);
}

namespace {

// Of the chain's characters past ASCII (each comes from one character alone when there are
// several), the one whose texts are met least often in a few pieces of the lines: every
// place the scan stops at costs more than the bytes it passes over.
AnyOfFinder rarestAnchor(NeedlePlan& plan, const char* hay, size_t hayLen) {
    AnyOfFinder best;
    best.set(plan.chain[plan.anchor]);
    if (plan.chain.size() < 2) return best;
    constexpr size_t kPieces = 8, kPiece = 8192;
    size_t bestCount = SIZE_MAX;
    for (size_t k = 0; k < plan.chain.size(); ++k) {
        AnyOfFinder f;
        if (plan.chain[k].front().size() < 2 || !f.set(plan.chain[k])) continue;  // ASCII
        size_t count = 0;
        for (size_t piece = 0; piece < kPieces && count < bestCount; ++piece) {
            const size_t from = hayLen / kPieces * piece;
            const size_t n = std::min(kPiece, hayLen - from);
            size_t len;
            for (const char* p = hay + from; (p = f.find(p, hay + from + n - p, len)); ++p) ++count;
        }
        if (count < bestCount) {
            bestCount = count;
            best = f;
            plan.anchor = k;
            plan.anchorEnd = k + 1;
        }
    }
    return best;
}

}  // namespace

template <class F>
void LinkList::forEachUnkeptContaining(std::string_view upperNeedle, Slot first, Slot last,
                                       F&& hit) const {
    NeedlePlan plan = planNeedle(upperNeedle);
    if (plan.kind == NeedlePlan::Nothing) return;
    const BigVector<Slot>& odd = oddUpper_.owners;
    auto nextOdd = std::lower_bound(odd.begin(), odd.end(), first);
    // Slots are asked about in ascending order.
    auto isOdd = [&](Slot s) {
        while (nextOdd != odd.end() && *nextOdd < s) ++nextOdd;
        return nextOdd != odd.end() && *nextOdd == s;  // searched in its copy
    };
    thread_local std::string upper;
    auto upperHolds = [&](std::string_view line) {
        upper.clear();
        text::appendUpper(line, upper);
        return findBytes(upper.data(), upper.size(), upperNeedle) != nullptr;
    };
    if (plan.kind == NeedlePlan::EveryLine) {
        for (Slot s = first; s < last; ++s)
            if (!isOdd(s) && !text::isAscii(slotText(s)) && upperHolds(slotText(s))) hit(s);
        return;
    }
    const char* base = text_.data();
    AnyOfFinder anchor;
    if (plan.kind == NeedlePlan::Chain && plan.asciiAnchor.empty())
        anchor = rarestAnchor(plan, base + textStart_[first],
                              textStart_[last - 1] + textLen_[last - 1] - textStart_[first]);
    const std::string& folded = plan.kind == NeedlePlan::Ascii ? plan.ascii : plan.asciiAnchor;
    size_t pos = textStart_[first];
    const size_t end = textStart_[last - 1] + textLen_[last - 1];
    Slot s = first;
    while (pos < end) {
        size_t len;
        const char* at;
        if (!folded.empty()) {
            at = findFolded(base + pos, end - pos, folded);
            len = folded.size();
        } else {
            at = anchor.find(base + pos, end - pos, len);
        }
        if (!at) break;
        const size_t off = static_cast<size_t>(at - base);
        // Texts of several lengths: find the line that holds the start, then see whether
        // the end lies in it too.
        while (textStart_[s] + textLen_[s] <= off) ++s;
        const size_t lineEnd = textStart_[s] + textLen_[s];
        if (textStart_[s] > off || off + len > lineEnd) {
            pos = off + 1;
            continue;
        }
        const std::string_view line = slotText(s);
        const bool odd = isOdd(s);  // searched in its copy
        const bool chain = plan.kind != NeedlePlan::Ascii;
        if (!odd && chain && !plan.chainAt(line, off - textStart_[s], len)) {
            pos = off + 1;  // not the chain here; it may still be further on in the line
            continue;
        }
        if (!odd && ((chain && plan.exact) || upperHolds(line))) hit(s);
        pos = lineEnd;
        if (++s == last) break;
    }
}

std::vector<int> LinkList::indexesContaining(std::string_view upperNeedle) const {
    std::vector<int> out;
    if (order_.empty()) return out;
    if (upperNeedle.empty()) {
        out.resize(order_.size());
        for (size_t k = 0; k < out.size(); ++k) out[k] = static_cast<int>(k);
        return out;
    }
    const Slot slotCount = static_cast<Slot>(textStart_.size());
    auto collect = [&](Slot first, Slot last, std::vector<uint32_t>& found) {
        forEachSlotContaining(upperNeedle, first, last, [&](Slot s) {
            if (position_[s] != kNoSlot) found.push_back(position_[s]);
        });
    };
    std::vector<uint32_t>& found = foundLow_;
    std::vector<uint32_t>& foundHigh = foundHigh_;
    found.clear();
    foundHigh.clear();
    // A long list is scanned in two halves at once: the scan is bound by how fast memory
    // can be read, and a second core doubles that. Both only read; the caller waits.
    constexpr size_t kSplitFrom = size_t{16} << 20;
    if (text_.size() >= kSplitFrom) {
        const auto mid = std::upper_bound(textStart_.begin(), textStart_.end(), text_.size() / 2);
        const Slot half = static_cast<Slot>(mid - textStart_.begin());
        // Should the second core be unavailable, or its half run out of memory, this thread
        // scans it. The helper is joined on every way out, a throw from this half included.
        bool highDone = false;
        runTwoParts([&] { collect(0, half, found); },
                    [&] {
                        try {
                            collect(half, slotCount, foundHigh);
                            highDone = true;
                        } catch (const std::bad_alloc&) {
                        }
                    });
        if (!highDone) {
            foundHigh.clear();
            collect(half, slotCount, foundHigh);
        }
    } else {
        collect(0, slotCount, found);
    }
    // Hits come in arena order; a bit per position puts them back into list order.
    BigVector<uint64_t>& bits = foundBits_;
    bits.assign((order_.size() + 63) / 64, 0);
    for (const auto* list : {&found, &foundHigh})
        for (uint32_t p : *list) bits[p >> 6] |= uint64_t{1} << (p & 63);
    out.reserve(found.size() + foundHigh.size());
    for (size_t w = 0; w < bits.size(); ++w)
        for (uint64_t m = bits[w]; m; m &= m - 1)
            out.push_back(static_cast<int>(w * 64 + static_cast<size_t>(__builtin_ctzll(m))));
    return out;
}

std::optional<OwnKind> LinkList::ownKindOfTag(std::string_view upperTag) {
    if (upperTag.starts_with("-SETTINGS-")) return OwnKind::Settings;
    if (upperTag.starts_with("-TRANSLATION-")) return OwnKind::Translation;
    return std::nullopt;
}

void LinkList::findNewOwnLines() const {
    if (ownArena_ != arena_) {
        ownArena_ = arena_;
        ownSlots_.clear();
        ownKinds_.clear();
        ownCheckedTo_ = 0;
    }
    const Slot end = static_cast<Slot>(textStart_.size());
    if (ownCheckedTo_ >= end) return;
    // Every own line holds "^-" where its Tag starts; the scan finds the few lines that hold
    // it at all, and only their Tags are upper-cased and looked at.
    std::vector<std::pair<Slot, OwnKind>> found;
    std::string scratch;
    forEachSlotContaining("^-", ownCheckedTo_, end, [&](Slot s) {
        if (const auto kind = ownKindOfTag(upperField(s, 1, scratch))) found.emplace_back(s, *kind);
    });
    // Hits in the kept upper-cased copies come after the others.
    std::sort(found.begin(), found.end());
    for (const auto& [s, kind] : found) {
        ownSlots_.push_back(s);
        ownKinds_.push_back(kind);
    }
    ownCheckedTo_ = end;
}

std::vector<OwnLine> LinkList::ownLines() const {
    findNewOwnLines();
    std::vector<OwnLine> out;
    out.reserve(ownSlots_.size());
    for (size_t k = 0; k < ownSlots_.size(); ++k)
        if (position_[ownSlots_[k]] != kNoSlot)
            out.push_back({static_cast<int>(position_[ownSlots_[k]]), ownKinds_[k]});
    std::sort(out.begin(), out.end(),
              [](const OwnLine& a, const OwnLine& b) { return a.position < b.position; });
    return out;
}

int LinkList::findByField(std::string_view textIn, int field) const {
    std::string want;
    text::appendUpper(textIn, want);
    // A field never holds "^", so such a text equals none.
    if (want.find('^') != std::string::npos) return -1;
    std::string scratch;
    if (want.empty()) {
        for (int i = size() - 1; i >= 0; --i) {
            const Slot s = slotAt(i);
            const auto kept = keptUpper(s);
            if (fieldOf(kept ? *kept : slotText(s), field).empty()) return i;
        }
        return -1;
    }
    // Scan for the text and keep the hits that are the whole field.
    int best = -1;
    forEachSlotContaining(want, 0, static_cast<Slot>(textStart_.size()), [&](Slot s) {
        const uint32_t p = position_[s];
        if (p == kNoSlot || static_cast<int>(p) <= best) return;
        if (upperField(s, field, scratch) == want) best = static_cast<int>(p);
    });
    return best;
}

int LinkList::findByPath(std::string_view text) const { return findByField(text, 0); }
int LinkList::findByTag(std::string_view text) const {
    if (tagLookupsVersion_ != version_) {
        tagLookups_.clear();
        tagLookupsVersion_ = version_;
    }
    std::string key(text);
    const auto known = tagLookups_.find(key);
    if (known != tagLookups_.end()) return known->second;
    const int found = findByField(text, 1);
    tagLookups_.emplace(std::move(key), found);
    return found;
}

std::string LinkList::valueOf(std::string_view key) const {
    const int i = findByTag(key);
    return i < 0 ? std::string() : std::string(fieldOf(line(i), 0));
}

std::string LinkList::translate(std::string_view name) const {
    std::string key = "-translation-";
    key += name;
    return valueOf(key);
}

int LinkList::lastIndexOf(std::string_view text) const {
    const uint32_t h = hashOf(text);
    for (int i = size() - 1; i >= 0; --i) {
        const Slot s = order_[static_cast<size_t>(i)];
        if (hash_[s] == h && textLen_[s] == text.size() && slotText(s) == text) return i;
    }
    return -1;
}

void LinkList::findTwins() const {
    if (twinVersion_ == version_) return;
    twinVersion_ = version_;
    twin_.assign(textStart_.size(), 0);
    // Count the hashes of the lines in the list in an open-addressed table.
    size_t capacity = 16;
    while (capacity < order_.size() * 2) capacity *= 2;
    BigVector<uint64_t> keys(capacity, 0);  // hash + 1; 0 is empty
    BigVector<uint8_t> counts(capacity, 0);
    auto slotOf = [&](uint32_t h) {
        size_t k = (h * 2654435761u) & (capacity - 1);
        while (keys[k] != 0 && keys[k] != uint64_t{h} + 1) k = (k + 1) & (capacity - 1);
        return k;
    };
    for (Slot s : order_) {
        const size_t k = slotOf(hash_[s]);
        keys[k] = uint64_t{hash_[s]} + 1;
        if (counts[k] < 2) ++counts[k];
    }
    for (Slot s : order_) twin_[s] = counts[slotOf(hash_[s])] > 1;
}

namespace {

// Marks twinVersion_ for a version whose first question was answered without the table.
constexpr uint64_t kAskedOnce = uint64_t{1} << 63;

}  // namespace

int LinkList::lastIndexOfSlot(Slot s) const {
    const int p = positionOf(s);
    if (p >= 0) {
        bool twin;
        if (twinVersion_ == version_ || twinVersion_ == (version_ | kAskedOnce)) {
            findTwins();
            twin = twin_[s];
        } else {
            // The first question after a change gets one pass over the hashes: the table for
            // all lines pays only when more questions follow, and costs as much memory as a
            // sort.
            twinVersion_ = version_ | kAskedOnce;
            const uint32_t h = hash_[s];
            twin = false;
            for (Slot o = 0; o < static_cast<Slot>(hash_.size()) && !twin; ++o)
                twin = hash_[o] == h && o != s && position_[o] != kNoSlot;
        }
        if (!twin) return p;
    }
    return s < textStart_.size() ? lastIndexOf(slotText(s)) : -1;
}
