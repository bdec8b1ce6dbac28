#include "text/upper_sources.h"

#include <QChar>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

#include "text/text.h"

namespace text {

Utf8Step readUtf8(std::string_view s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const size_t n = s.size();
    if (n == 0) return {0, 0};
    const unsigned char c = p[0];
    if (c < 0x80) return {c, 1};
    size_t len;
    unsigned char lo = 0x80, hi = 0xBF;  // range of the second byte
    char32_t cp;
    if (c >= 0xC2 && c <= 0xDF) {
        len = 2;
        cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        len = 3;
        cp = c & 0x0F;
        if (c == 0xE0) lo = 0xA0;
        if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4;
        cp = c & 0x07;
        if (c == 0xF0) lo = 0x90;
        if (c == 0xF4) hi = 0x8F;
    } else {
        return {0, 1};
    }
    if (len > n || p[1] < lo || p[1] > hi) return {0, 1};
    for (size_t k = 1; k < len; ++k) {
        if ((p[k] & 0xC0) != 0x80) return {0, 1};
        cp = (cp << 6) | (p[k] & 0x3F);
    }
    return {cp, len};
}

namespace {

// (code point of an upper case, code point whose upper case holds it), for every code point
// that upper-cases into something else; sorted. Built once, on the first search that needs it.
class UpperSourceTable {
public:
    UpperSourceTable() {
        std::string one, up;
        for (char32_t cp = 0x80; cp <= 0x10FFFF; ++cp) {
            if (cp >= 0xD800 && cp <= 0xDFFF) continue;
            // Past the first plane no character grows into several, so the simple mapping
            // tells which ones change at all.
            if (cp >= 0x10000 && QChar::toUpper(cp) == cp) continue;
            one.clear();
            appendUtf8(cp, one);
            up.clear();
            appendUpper(one, up);
            if (up == one) continue;
            for (std::string_view rest = up; !rest.empty();) {
                const Utf8Step step = readUtf8(rest);
                if (step.cp >= 0x80) pairs_.emplace_back(step.cp, cp);
                rest.remove_prefix(step.len);
            }
        }
        std::sort(pairs_.begin(), pairs_.end());
        pairs_.erase(std::unique(pairs_.begin(), pairs_.end()), pairs_.end());
    }

    void sourcesOf(char32_t target, std::vector<char32_t>& out) const {
        auto it =
            std::lower_bound(pairs_.begin(), pairs_.end(), std::make_pair(target, char32_t{0}));
        for (; it != pairs_.end() && it->first == target; ++it) out.push_back(it->second);
    }

private:
    std::vector<std::pair<char32_t, char32_t>> pairs_;
};

}  // namespace

std::vector<char32_t> upperSources(char32_t cp) {
    static const UpperSourceTable table;
    std::vector<char32_t> out;
    table.sourcesOf(cp, out);
    std::string one, up;
    appendUtf8(cp, one);
    appendUpper(one, up);
    if (up == one) out.push_back(cp);
    std::sort(out.begin(), out.end());
    return out;
}

bool mayUpperIntoAscii(std::string_view s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const size_t n = s.size();
    // Lead bytes only: a continuation byte is below 0xC0, so no match starts inside a character.
    for (size_t i = 0; i + 1 < n; ++i) {
        // Eight ASCII bytes at a time: a line past ASCII is mostly ASCII still.
        while (i + 9 <= n) {
            uint64_t w;
            std::memcpy(&w, p + i, 8);
            if (w & 0x8080808080808080ull) break;
            i += 8;
        }
        if (p[i] < 0xC3) continue;
        const unsigned char b = p[i + 1];
        switch (p[i]) {
            case 0xC3:  // U+00DF
                if (b == 0x9F) return true;
                break;
            case 0xC4:  // U+0131
                if (b == 0xB1) return true;
                break;
            case 0xC5:  // U+0149, U+017F
                if (b == 0x89 || b == 0xBF) return true;
                break;
            case 0xC7:  // U+01F0
                if (b == 0xB0) return true;
                break;
            case 0xE1:  // U+1E96..U+1E9A
                if (b == 0xBA && i + 2 < n && p[i + 2] >= 0x96 && p[i + 2] <= 0x9A) return true;
                break;
            case 0xEF:  // U+FB00..U+FB06
                if (b == 0xAC && i + 2 < n && p[i + 2] >= 0x80 && p[i + 2] <= 0x86) return true;
                break;
            default:
                break;
        }
    }
    return false;
}

}  // namespace text
