/*
 * Turns an upper-cased needle into a plan for searching lines that are not upper-cased, and finds
 * and compares the plan's texts in them. planNeedle splits the needle with readNeedleChar, asks
 * AnyOfFinder::set which characters can be scanned for, and settles on an ASCII run or a chain
 * around an anchor. AnyOfFinder::find gives the place and length of a text it was set with, the
 * two values chainAt needs to compare the rest of a chain on both sides.
 */
#include "links/upper_needle.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "text/text.h"
#include "text/upper_sources.h"

namespace {

// One character of the needle and the texts a line may hold for it.
struct NeedleChar {
    size_t at = 0, len = 0;
    bool valid = false;  // a whole character, not a stray byte
    std::vector<std::string> sources;
    bool alone = false;  // every source upper-cases into this character alone
};

// Three results are possible: valid with sources; valid without sources, which makes the whole
// needle impossible to find; and not valid, which only breaks a chain. at must lie inside the
// needle, and planNeedle steps by len, so a len of 0 would keep its loop from ending.
NeedleChar readNeedleChar(std::string_view needle, size_t at) {
    NeedleChar c;
    const text::Utf8Step step = text::readUtf8(needle.substr(at));
    c.at = at;
    c.len = step.len;
    const unsigned char b = static_cast<unsigned char>(needle[at]);
    if (b < 0x80) {
        // In these lines ASCII comes only from ASCII; a..z never does.
        c.valid = true;
        c.alone = true;
        if (b >= 'a' && b <= 'z') return c;
        c.sources.emplace_back(1, static_cast<char>(b));
        if (b >= 'A' && b <= 'Z') c.sources.emplace_back(1, static_cast<char>(b + 32));
        return c;
    }
    if (step.cp < 0x80) return c;
    c.valid = true;
    c.alone = true;
    const std::string self(needle.substr(at, step.len));
    for (char32_t cp : text::upperSources(step.cp)) {
        std::string& form = c.sources.emplace_back();
        text::appendUtf8(cp, form);
        // One source whose upper case is more than this character clears alone for good. The extra
        // characters could stand between this one and its neighbours in the upper-cased text, so
        // neighbours in the needle need not be neighbours in the line.
        c.alone = c.alone && text::toUpper(form) == self;
    }
    return c;
}

}  // namespace

NeedlePlan planNeedle(std::string_view needle) {
    NeedlePlan plan;
    std::vector<NeedleChar> chars;
    for (size_t at = 0; at < needle.size(); at += chars.back().len) {
        chars.push_back(readNeedleChar(needle, at));
        if (chars.back().valid && chars.back().sources.empty()) {
            plan.kind = NeedlePlan::Nothing;
            return plan;
        }
    }
    std::string_view longestAscii;
    // Bytes past ASCII are stepped over one at a time, and the first of equally long runs stays.
    // "ABÉCDE" has the runs "AB" and "CDE", and "CDE" wins with 3 bytes.
    for (size_t i = 0; i < needle.size();) {
        size_t j = i;
        while (j < needle.size() && static_cast<unsigned char>(needle[j]) < 0x80) ++j;
        if (j - i > longestAscii.size()) longestAscii = needle.substr(i, j - i);
        i = j + 1;
    }
    // The anchor: a character past ASCII whose texts the scan takes, in the longest chain of
    // characters that each come from one character alone; the fewest texts among equals.
    size_t bestFirst = 0, bestLast = 0, bestAnchor = 0, bestCount = 0;
    bool haveAnchor = false;
    // Only the answer of set matters here: it refuses texts under two bytes and too many distinct
    // lead bytes. The other characters of a chain need not pass, since chainAt compares them
    // directly.
    AnyOfFinder probe;
    for (size_t k = 0; k < chars.size(); ++k) {
        const NeedleChar& c = chars[k];
        if (!c.valid || static_cast<unsigned char>(needle[c.at]) < 0x80 || !probe.set(c.sources))
            continue;
        size_t first = k, last = k;
        if (c.alone) {
            while (first > 0 && chars[first - 1].valid && chars[first - 1].alone) --first;
            while (last + 1 < chars.size() && chars[last + 1].valid && chars[last + 1].alone)
                ++last;
        }
        const bool longer = last - first > bestLast - bestFirst;
        const bool asLong = last - first == bestLast - bestFirst;
        if (!haveAnchor || longer || (asLong && c.sources.size() < bestCount)) {
            haveAnchor = true;
            bestFirst = first;
            bestLast = last;
            bestAnchor = k;
            bestCount = c.sources.size();
        }
    }
    // A needle of one character can be exact even when alone is false, because the upper case of
    // each source still holds that character.
    const bool exact = haveAnchor && bestFirst == 0 && bestLast + 1 == chars.size();
    // Short of the whole needle, a run of three ASCII bytes is rarer than most characters
    // and is found faster.
    if (!exact && (longestAscii.size() >= 3 || (!haveAnchor && !longestAscii.empty()))) {
        plan.kind = NeedlePlan::Ascii;
        plan.ascii = longestAscii;
    } else if (haveAnchor) {
        plan.kind = NeedlePlan::Chain;
        plan.exact = exact;
        plan.anchor = bestAnchor - bestFirst;
        plan.anchorEnd = plan.anchor + 1;
        for (size_t k = bestFirst; k <= bestLast; ++k) plan.chain.push_back(chars[k].sources);
        // An ASCII character is one byte, so j - k counts characters and bytes alike. If every
        // character of "ÉTAGE" is alone, "TAGE" becomes asciiAnchor with anchor 1 and anchorEnd 5,
        // and chainAt has only É left to compare. Only an exact chain can hold such a run, as
        // otherwise three ASCII bytes have already chosen Ascii above.
        for (size_t k = bestFirst; k <= bestLast;) {
            size_t j = k;
            while (j <= bestLast && static_cast<unsigned char>(needle[chars[j].at]) < 0x80) ++j;
            if (j - k >= 3 && j - k > plan.asciiAnchor.size()) {
                plan.asciiAnchor = needle.substr(chars[k].at, j - k);
                plan.anchor = k - bestFirst;
                plan.anchorEnd = j - bestFirst;
            }
            k = j + 1;
        }
    }
    return plan;
}

// Works outwards from an anchor text the caller has already matched. The texts of one place are
// whole UTF-8 characters, none of which is the beginning or end of another, so the first that fits
// is the only one and nothing has to be tried again. at + len must not pass the end of the line,
// or line.size() - end would wrap.
bool NeedlePlan::chainAt(std::string_view line, size_t at, size_t len) const {
    size_t end = at + len;
    for (size_t k = anchorEnd; k < chain.size(); ++k) {
        size_t took = 0;
        for (const std::string& f : chain[k])
            if (f.size() <= line.size() - end &&
                AnyOfFinder::sameShortBytes(line.data() + end, f)) {
                took = f.size();
                break;
            }
        if (took == 0) return false;
        end += took;
    }
    size_t begin = at;
    // Visits anchor - 1 down to 0, and nothing when anchor is 0; here each text has to end at
    // begin.
    for (size_t k = anchor; k-- > 0;) {
        size_t took = 0;
        for (const std::string& f : chain[k])
            if (f.size() <= begin &&
                AnyOfFinder::sameShortBytes(line.data() + begin - f.size(), f)) {
                took = f.size();
                break;
            }
        if (took == 0) return false;
        begin -= took;
    }
    return true;
}

// On false forms_ stays empty, so find reports nothing until a later set succeeds.
bool AnyOfFinder::set(std::vector<std::string> forms) {
    firstCount_ = secondCount_ = 0;
    forms_.clear();
    // A byte already noted takes no new slot, so the limit counts distinct values: É (C3 89) and é
    // (C3 A9) use one first byte and two second bytes.
    auto note = [](uint8_t* values, int& count, uint8_t b) {
        if (std::find(values, values + count, b) != values + count) return true;
        if (count == kMaxBytes) return false;
        values[count++] = b;
        return true;
    };
    for (const std::string& f : forms) {
        if (f.size() < 2) return false;
        if (!note(first_, firstCount_, static_cast<uint8_t>(f[0])) ||
            !note(second_, secondCount_, static_cast<uint8_t>(f[1])))
            return false;
    }
    forms_ = std::move(forms);
    return true;
}

namespace {

// A place is a candidate where its byte is one of the first bytes and the next one of the
// second bytes; the few candidates are checked whole.
#define MURROWEN_FIND_ANY(WIDTH, VEC, SPLAT, LOAD, CMPEQ, AND, OR, MOVEMASK)                     \
    size_t i = 0;                                                                                \
    if (hayLen > (WIDTH)) {                                                                      \
        VEC first[AnyOfFinder::kMaxBytes], second[AnyOfFinder::kMaxBytes];                       \
        for (int k = 0; k < firstCount; ++k) first[k] = SPLAT(static_cast<char>(firstBytes[k])); \
        for (int k = 0; k < secondCount; ++k)                                                    \
            second[k] = SPLAT(static_cast<char>(secondBytes[k]));                                \
        for (; i + (WIDTH) < hayLen; i += (WIDTH)) {                                             \
            const VEC x = LOAD(reinterpret_cast<const VEC*>(hay + i));                           \
            const VEC y = LOAD(reinterpret_cast<const VEC*>(hay + i + 1));                       \
            VEC a = CMPEQ(x, first[0]);                                                          \
            for (int k = 1; k < firstCount; ++k) a = OR(a, CMPEQ(x, first[k]));                  \
            VEC b = CMPEQ(y, second[0]);                                                         \
            for (int k = 1; k < secondCount; ++k) b = OR(b, CMPEQ(y, second[k]));                \
            uint32_t mask = static_cast<uint32_t>(MOVEMASK(AND(a, b)));                          \
            while (mask) {                                                                       \
                const size_t at = i + static_cast<unsigned>(__builtin_ctz(mask));                \
                if ((len = finder.matchAt(hay + at, hayLen - at)) != 0) return hay + at;         \
                mask &= mask - 1;                                                                \
            }                                                                                    \
        }                                                                                        \
    }                                                                                            \
    for (; i < hayLen; ++i)                                                                      \
        if ((len = finder.matchAt(hay + i, hayLen - i)) != 0) return hay + i;                    \
    return nullptr

#if defined(__x86_64__)
// The vector loop needs one byte more than its width because y is loaded one past x: with 17 bytes
// its single round reads bytes 0 to 16, and the plain loop then tests place 16. First and second
// bytes are compared as separate sets, so a mixed pair can become a candidate that matchAt turns
// down. Taking the lowest mask bit first makes the hit the earliest one.
const char* findAnySse2(const AnyOfFinder& finder, const uint8_t* firstBytes, int firstCount,
                        const uint8_t* secondBytes, int secondCount, const char* hay, size_t hayLen,
                        size_t& len) {
    MURROWEN_FIND_ANY(16, __m128i, _mm_set1_epi8, _mm_loadu_si128, _mm_cmpeq_epi8, _mm_and_si128,
                      _mm_or_si128, _mm_movemask_epi8);
}

// Built with AVX2 instructions whatever the rest of the program targets, so it may run only after
// the processor check in find.
__attribute__((target("avx2"))) const char* findAnyAvx2(const AnyOfFinder& finder,
                                                        const uint8_t* firstBytes, int firstCount,
                                                        const uint8_t* secondBytes, int secondCount,
                                                        const char* hay, size_t hayLen,
                                                        size_t& len) {
    MURROWEN_FIND_ANY(32, __m256i, _mm256_set1_epi8, _mm256_loadu_si256, _mm256_cmpeq_epi8,
                      _mm256_and_si256, _mm256_or_si256, _mm256_movemask_epi8);
}

const bool kFindAnyHasAvx2 = __builtin_cpu_supports("avx2");
#endif

}  // namespace

const char* AnyOfFinder::find(const char* hay, size_t hayLen, size_t& len) const {
    len = 0;
    // The vector code reads first[0] and second[0] without looking at the counts, so it needs at
    // least one text.
    if (forms_.empty()) return nullptr;
#if defined(__x86_64__)
    if (kFindAnyHasAvx2)
        return findAnyAvx2(*this, first_, firstCount_, second_, secondCount_, hay, hayLen, len);
    return findAnySse2(*this, first_, firstCount_, second_, secondCount_, hay, hayLen, len);
#else
    for (size_t i = 0; i < hayLen; ++i)
        if ((len = matchAt(hay + i, hayLen - i)) != 0) return hay + i;
    return nullptr;
#endif
}
