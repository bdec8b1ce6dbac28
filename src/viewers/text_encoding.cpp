/*
 * Decides how a file's first bytes are to be read and converts text between encodings, without
 * keeping state between calls. The choice tests for a UTF-16 mark, then walks the sample with a
 * strict UTF-8 check and falls back to Windows-1252 at the first sequence that fails. The
 * conversion writes UTF-8 and, in step with it, a table that leads from each output byte back to
 * its source offset, so that a search can run on UTF-8 and still report file positions.
 */
#include "viewers/text_encoding.h"

#include "text/byte_codes.h"

namespace {

// The length of the valid UTF-8 sequence at s[i], 0 when there is none, or -1 when the bytes
// end inside one that is valid so far.
int utf8Length(const unsigned char* s, size_t n, size_t i) {
    const unsigned char b = s[i];
    int len;
    // The second byte has narrower bounds after four lead bytes: E0 and F0 would otherwise admit
    // overlong forms, ED surrogates, and F4 values above U+10FFFF. So E0 80 80 is rejected, while
    // E0 A0 80 passes.
    unsigned char lo = 0x80, hi = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
        len = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
        len = 3;
        if (b == 0xE0) lo = 0xA0;
        if (b == 0xED) hi = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        len = 4;
        if (b == 0xF0) lo = 0x90;
        if (b == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    for (int k = 1; k < len; ++k) {
        const size_t at = i + static_cast<size_t>(k);
        // Bytes are tested in order, so a wrong byte before the end still gives 0: E2 82 at the
        // end gives -1, E2 41 gives 0.
        if (at >= n) return -1;
        const unsigned char c = s[at];
        if (k == 1 ? (c < lo || c > hi) : (c & 0xC0) != 0x80) return 0;
    }
    return len;
}

}  // namespace

TextEncoding chooseEncoding(std::string_view head, bool whole) {
    if (head.starts_with("\xFF\xFE")) return TextEncoding::Utf16LE;
    if (head.starts_with("\xFE\xFF")) return TextEncoding::Utf16BE;
    const auto* s = reinterpret_cast<const unsigned char*>(head.data());
    const size_t n = head.size();
    size_t i = 0;
    while (i < n) {
        // Eight ASCII bytes at a time: most of a log.
        if (i + 8 <= n) {
            uint64_t v;
            // Copied because s + i may be unaligned; the mask is the same in each byte, so byte
            // order does not matter.
            __builtin_memcpy(&v, s + i, 8);
            if ((v & 0x8080808080808080ULL) == 0) {
                i += 8;
                continue;
            }
        }
        if (s[i] < 0x80) {
            ++i;
            continue;
        }
        const int len = utf8Length(s, n, i);
        // A cut sequence is excused only when more of the file follows the sample; at the true end
        // of the file it is invalid.
        if (len < 0) return whole ? TextEncoding::Windows1252 : TextEncoding::Utf8;
        if (len == 0) return TextEncoding::Windows1252;
        i += static_cast<size_t>(len);
    }
    return TextEncoding::Utf8;
}

size_t byteOrderMarkBytes(std::string_view head, TextEncoding e) {
    switch (e) {
        case TextEncoding::Utf8:
            return head.starts_with("\xEF\xBB\xBF") ? 3 : 0;
        case TextEncoding::Utf16LE:
            return head.starts_with("\xFF\xFE") ? 2 : 0;
        case TextEncoding::Utf16BE:
            return head.starts_with("\xFE\xFF") ? 2 : 0;
        case TextEncoding::Windows1252:
            return 0;
    }
    return 0;
}

const char* encodingName(TextEncoding e) {
    switch (e) {
        case TextEncoding::Utf8:
            return "UTF-8";
        case TextEncoding::Utf16LE:
            return "UTF-16 LE";
        case TextEncoding::Utf16BE:
            return "UTF-16 BE";
        case TextEncoding::Windows1252:
            return "Windows-1252";
    }
    return "";
}

char16_t windows1252(unsigned char b) {
    static constexpr char16_t kHigh[32] = {
        0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};
    // Outside 0x80 to 0x9F the byte value is already the code point.
    return b >= 0x80 && b < 0xA0 ? kHigh[b - 0x80] : static_cast<char16_t>(b);
}

void toUtf8(std::string_view bytes, TextEncoding e, std::string& out,
            std::vector<uint32_t>& sourceOf) {
    out.clear();
    sourceOf.clear();
    const size_t n = bytes.size();
    // Repeats the source offset for each UTF-8 byte written: a Windows-1252 0x80 at offset 5
    // becomes E2 82 AC and adds 5, 5, 5.
    auto put = [&](char32_t cp, size_t at) {
        const size_t before = out.size();
        text::appendUtf8(cp, out);
        sourceOf.insert(sourceOf.end(), out.size() - before, static_cast<uint32_t>(at));
    };
    if (e == TextEncoding::Windows1252) {
        for (size_t i = 0; i < n; ++i) put(windows1252(static_cast<unsigned char>(bytes[i])), i);
    } else if (unitBytes(e) == 2) {
        size_t i = 0;
        for (; i + 2 <= n; i += 2) {
            const char16_t u = unitAt(bytes.data() + i, e);
            if (u >= 0xD800 && u <= 0xDBFF && i + 4 <= n) {
                const char16_t l = unitAt(bytes.data() + i + 2, e);
                if (l >= 0xDC00 && l <= 0xDFFF) {
                    // For example D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The extra
                    // step below skips the low half.
                    put(0x10000 + ((char32_t(u) - 0xD800) << 10) + (l - 0xDC00), i);
                    i += 2;
                    continue;
                }
            }
            // An unpaired surrogate uses up one unit, so the unit after it is still read on its
            // own.
            put(u >= 0xD800 && u <= 0xDFFF ? 0xFFFD : u, i);
        }
        if (i < n) put(0xFFFD, i);  // an odd byte at the end
    } else {
        // UTF-8 is copied byte for byte without validation, so the table is the identity.
        out.assign(bytes);
        sourceOf.resize(n);
        for (size_t i = 0; i < n; ++i) sourceOf[i] = static_cast<uint32_t>(i);
    }
    sourceOf.push_back(static_cast<uint32_t>(n));
}
