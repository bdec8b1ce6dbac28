#pragma once

#include <cstddef>
#include <string_view>

// The name order with numbers read as numbers: img2 < img10 < img100. Everything else stays
// as in the plain name order (bytes, a-z folded onto A-Z, a prefix first), so the two orders
// differ only where both texts hold a run of digits at the same place. Bytes only: no locale,
// no collation tables, the same order on every machine.

// Which of the two the name order uses; the natural one when links.txt switches it on.
enum class NameOrder { Plain, Natural };

// A text held in two pieces, read as one: an entry line is its path, then "?size?time".
struct SplitText {
    std::string_view head;
    std::string_view tail;

    size_t size() const { return head.size() + tail.size(); }
    unsigned char at(size_t i) const {
        return static_cast<unsigned char>(i < head.size() ? head[i] : tail[i - head.size()]);
    }
};

// Negative, zero or positive as a comes before, equals or comes after b. Runs of ASCII digits
// compare by their value, however long; equal values (a01, a1) then by the run's length, the
// shorter first. All other bytes compare as in the plain order.
int compareNatural(SplitText a, SplitText b);
inline int compareNatural(std::string_view a, std::string_view b) {
    return compareNatural(SplitText{a, {}}, SplitText{b, {}});
}
