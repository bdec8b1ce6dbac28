#pragma once

#include <string>
#include <string_view>

namespace text {

// Appends cp as UTF-8; the caller has checked it is a Unicode scalar value.
inline void appendUtf8(char32_t cp, std::string& out) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// The bytes a percent-encoded path keeps as they are: the unreserved ones and "/".
inline bool keptInAddress(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~' || c == '/';
}

// Writes path with every byte but the unreserved ones and "/" as %XX at o, which has room for
// three bytes per byte of path, and gives the end: a file:// address and a trash info file
// carry a path of any bytes.
inline char* putPercentEncoded(std::string_view path, char* o) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (const char ch : path) {
        const auto c = static_cast<unsigned char>(ch);
        if (keptInAddress(c)) {
            *o++ = ch;
        } else {
            *o++ = '%';
            *o++ = kHex[c >> 4];
            *o++ = kHex[c & 15];
        }
    }
    return o;
}

// Appends path percent-encoded as above.
inline void appendPercentEncoded(std::string_view path, std::string& out) {
    const size_t at = out.size();
    out.resize(at + 3 * path.size());
    out.resize(static_cast<size_t>(putPercentEncoded(path, out.data() + at) - out.data()));
}

}  // namespace text
