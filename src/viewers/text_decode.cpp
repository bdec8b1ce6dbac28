/*
 * Turns raw file bytes into UTF-16 text for display and finds line ends in bytes not yet decoded.
 * showBytes decodes UTF-8 itself and passes other encodings to showOther; both note, for each
 * UTF-16 unit, the byte its character starts at, and the list closes with the total byte count,
 * which lets positionOf search it. The line-end functions step by whole units, so a 0x0A that is
 * half of a two-byte unit is not taken for a line feed. For that, their input has to start on a
 * unit boundary.
 */
#include "viewers/text_decode.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr char16_t kReplacement = 0xFFFD;

// The length of the valid sequence at s[i], or 0; valid means shortest form, no surrogate
// and at most U+10FFFF. bad returns how many bytes one replacement character stands for:
// the lead byte and the continuation bytes that still fitted it.
int sequenceLength(const unsigned char* s, size_t n, size_t i, uint32_t& cp, int& bad) {
    const unsigned char b = s[i];
    int len;
    unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    // 0xC0 and 0xC1 could only start overlong forms, and 0xF5 upwards would pass U+10FFFF, so they
    // fall through to the last branch with stray continuation bytes.
    if (b >= 0xC2 && b <= 0xDF) {
        len = 2;
        cp = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        len = 3;
        cp = b & 0x0F;
        // E0 A0 80 is U+0800, the first code point that needs three bytes; ED A0 80 would be the
        // surrogate U+D800.
        if (b == 0xE0) lo = 0xA0;
        if (b == 0xED) hi = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        len = 4;
        cp = b & 0x07;
        if (b == 0xF0) lo = 0x90;
        if (b == 0xF4) hi = 0x8F;
    } else {
        bad = 1;
        return 0;
    }
    for (int k = 1; k < len; ++k) {
        const size_t at = i + static_cast<size_t>(k);
        const unsigned char c = at < n ? s[at] : 0;
        const bool fits = at < n && (k == 1 ? (c >= lo && c <= hi) : (c & 0xC0) == 0x80);
        if (!fits) {
            // For E2 82 41 the third byte fails at k = 2: one replacement covers E2 82, and 41 is
            // decoded afresh. As k is at least 1, the caller moves on.
            bad = k;
            return 0;
        }
        cp = (cp << 6) | (c & 0x3F);
    }
    return len;
}

}  // namespace

// A byte inside a sequence gives the position after that character: with byteOf 0, 2, 3, byte 1
// gives 1. For a surrogate pair, whose halves share a byte, it gives the first half.
int ShownText::positionOf(uint32_t byte) const {
    const auto it = std::lower_bound(byteOf.begin(), byteOf.end(), byte);
    return static_cast<int>(it - byteOf.begin());
}

namespace {

// Control characters as their pictures, as UTF-8 text shows them.
char16_t visible(char16_t u) {
    if (u < 0x20 && u != '\t') return static_cast<char16_t>(0x2400 + u);
    if (u == 0x7F) return 0x2421;
    return u;
}

void showOther(std::string_view bytes, TextEncoding e, ShownText& out) {
    const size_t n = bytes.size();
    auto put = [&](char16_t u, size_t at) {
        out.text.append(QChar(u));
        out.byteOf.push_back(static_cast<uint32_t>(at));
    };
    if (e == TextEncoding::Windows1252) {
        for (size_t i = 0; i < n; ++i)
            put(visible(windows1252(static_cast<unsigned char>(bytes[i]))), i);
        return;
    }
    size_t i = 0;
    for (; i + 2 <= n; i += 2) {
        const char16_t u = unitAt(bytes.data() + i, e);
        if (u >= 0xD800 && u <= 0xDBFF && i + 4 <= n) {
            const char16_t l = unitAt(bytes.data() + i + 2, e);
            if (l >= 0xDC00 && l <= 0xDFFF) {
                // Both halves carry the pair's first byte; this step and the loop's own together
                // pass four bytes.
                put(u, i);
                put(l, i);
                i += 2;
                continue;
            }
        }
        // An unpaired surrogate uses up only its own two bytes, so the unit after it is still
        // judged by itself.
        put(u >= 0xD800 && u <= 0xDFFF ? kReplacement : visible(u), i);
    }
    // An odd byte left at the end still shows, as one replacement.
    if (i < n) put(kReplacement, i);
}

}  // namespace

ShownText showBytes(std::string_view bytes, TextEncoding e) {
    ShownText out;
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t n = bytes.size();
    out.text.reserve(static_cast<qsizetype>(n));
    // Units never outnumber bytes, since four UTF-8 bytes give two units; the extra place is for
    // the closing entry.
    out.byteOf.reserve(n + 1);
    if (e != TextEncoding::Utf8) {
        showOther(bytes, e, out);
        out.byteOf.push_back(static_cast<uint32_t>(n));
        return out;
    }
    auto put = [&](char16_t u, size_t at) {
        out.text.append(QChar(u));
        out.byteOf.push_back(static_cast<uint32_t>(at));
    };
    size_t i = 0;
    while (i < n) {
        const unsigned char b = s[i];
        if (b < 0x80) {
            if (b < 0x20 && b != '\t')
                put(static_cast<char16_t>(0x2400 + b), i);
            else if (b == 0x7F)
                put(0x2421, i);
            else
                put(b, i);
            ++i;
            continue;
        }
        uint32_t cp = 0;
        int bad = 0;
        const int len = sequenceLength(s, n, i, cp, bad);
        if (len == 0) {
            put(kReplacement, i);
            i += static_cast<size_t>(bad);
            continue;
        }
        if (cp >= 0x10000) {
            // U+1F600 less 0x10000 is 0xF600: the upper bits 0x3D give 0xD83D, the low ten 0x200
            // give 0xDE00.
            put(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)), i);
            put(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)), i);
        } else {
            put(static_cast<char16_t>(cp), i);
        }
        i += static_cast<size_t>(len);
    }
    out.byteOf.push_back(static_cast<uint32_t>(n));
    return out;
}

// Counted in bytes, so CR LF is 2, or 4 with two-byte units; 0 when the line has no terminator.
size_t terminatorLength(std::string_view line, TextEncoding e) {
    if (unitBytes(e) == 2) {
        const size_t n = line.size() & ~size_t{1};
        auto unitEndingAt = [&](size_t end) { return unitAt(line.data() + end - 2, e); };
        // With an odd length the last bytes are not a whole unit, so no terminator is reported.
        if (n < 2 || line.size() != n) return 0;
        const char16_t last = unitEndingAt(n);
        if (last == '\n') return n >= 4 && unitEndingAt(n - 2) == '\r' ? 4 : 2;
        return last == '\r' ? 2 : 0;
    }
    if (line.empty()) return 0;
    if (line.back() == '\n') return line.size() >= 2 && line[line.size() - 2] == '\r' ? 2 : 1;
    return line.back() == '\r' ? 1 : 0;
}

size_t firstLineEnd(std::string_view bytes, TextEncoding e) {
    if (unitBytes(e) == 1) return bytes.find_first_of("\r\n");
    for (size_t i = 0; i + 2 <= bytes.size(); i += 2) {
        const char16_t u = unitAt(bytes.data() + i, e);
        if (u == '\n' || u == '\r') return i;
    }
    return std::string_view::npos;
}

// A lone CR does not count here, unlike in firstLineEnd.
size_t afterLastLf(std::string_view bytes, TextEncoding e) {
    if (unitBytes(e) == 1) {
        const void* lf = memrchr(bytes.data(), '\n', bytes.size());
        return lf ? static_cast<size_t>(static_cast<const char*>(lf) - bytes.data()) + 1
                  : std::string_view::npos;
    }
    // Starts from the last whole unit, so 5 bytes are searched from offset 4 down.
    for (size_t i = bytes.size() & ~size_t{1}; i >= 2; i -= 2)
        if (unitAt(bytes.data() + i - 2, e) == '\n') return i;
    return std::string_view::npos;
}
