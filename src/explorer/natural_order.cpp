#include "explorer/natural_order.h"

#include <algorithm>

#include "text/text.h"

namespace {

bool isDigit(int c) { return c >= '0' && c <= '9'; }

// The byte at i, folded as the name order folds it; -1 past the end, which sorts first.
int foldedAt(const SplitText& t, size_t i) { return i < t.size() ? text::foldAZ(t.at(i)) : -1; }

size_t runEnd(const SplitText& t, size_t i) {
    while (i < t.size() && isDigit(t.at(i))) ++i;
    return i;
}

size_t skipZeros(const SplitText& t, size_t i, size_t end) {
    while (i < end && t.at(i) == '0') ++i;
    return i;
}

}  // namespace

int compareNatural(SplitText a, SplitText b) {
    // Most pairs differ early in the paths: run through the equal part of the heads first.
    size_t k = 0;
    const size_t heads = std::min(a.head.size(), b.head.size());
    while (k < heads && text::foldAZ(static_cast<unsigned char>(a.head[k])) ==
                            text::foldAZ(static_cast<unsigned char>(b.head[k])))
        ++k;
    if (k == heads)
        while (k < a.size() && k < b.size() && foldedAt(a, k) == foldedAt(b, k)) ++k;
    const int x = foldedAt(a, k), y = foldedAt(b, k);
    if (x == y) return 0;  // both ended

    // The run of digits the first difference falls in starts where the digits both texts
    // share before it start.
    size_t start = k;
    while (start > 0 && isDigit(a.at(start - 1))) --start;
    const bool inRun = start < k ? (isDigit(x) || isDigit(y)) : (isDigit(x) && isDigit(y));
    if (!inRun) return x < y ? -1 : 1;

    const size_t endA = runEnd(a, start), endB = runEnd(b, start);
    const size_t sigA = skipZeros(a, start, endA), sigB = skipZeros(b, start, endB);
    // More significant digits is the larger number.
    if (endA - sigA != endB - sigB) return endA - sigA < endB - sigB ? -1 : 1;
    for (size_t i = sigA, j = sigB; i < endA; ++i, ++j)
        if (a.at(i) != b.at(j)) return a.at(i) < b.at(j) ? -1 : 1;
    // The same value: fewer leading zeros first. Equal runs cannot differ, so this decides.
    if (endA - start != endB - start) return endA - start < endB - start ? -1 : 1;
    return x < y ? -1 : 1;
}
