#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "text/byte_codes.h"

namespace text {

// The code points whose upper case, as appendUpper makes it, holds the non-ASCII code point
// cp: cp itself when it is its own upper case, its lower cases ("ü" for "Ü") and the
// characters that grow into several ("ᾳ" into "ΑΙ" for "Ι"). Ascending; empty when no text
// upper-cases into cp, as for a lower-case letter.
std::vector<char32_t> upperSources(char32_t cp);

// One step of the strict UTF-8 reading that upper-casing does: the code point at s[0] and its
// length, or 0 with length 1 for a byte that starts no well-formed character there.
struct Utf8Step {
    char32_t cp;
    size_t len;
};
Utf8Step readUtf8(std::string_view s);

// False when upper-casing s turns no character past ASCII into ASCII. Only a handful do:
// "ß", "ı", "ŉ", "ſ", "ǰ", "ẖ".."ẚ" and the ligatures "ﬀ".."ﬆ"; a line without any of them
// upper-cases run for run, and need not be upper-cased to know it. True may be a false alarm.
bool mayUpperIntoAscii(std::string_view s);

}  // namespace text
