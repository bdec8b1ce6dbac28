#include "text/text.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace text {

bool isAscii(std::string_view s) {
    // Eight bytes at a time: every line is asked this at load, every Path of an import too.
    const char* p = s.data();
    size_t n = s.size();
    uint64_t any = 0;
    for (; n >= 8; p += 8, n -= 8) {
        uint64_t w;
        std::memcpy(&w, p, 8);
        any |= w;
    }
    for (; n > 0; ++p, --n) any |= static_cast<unsigned char>(*p);
    return (any & 0x8080808080808080ull) == 0;
}

namespace {

// The upper case of every code point below U+10000 whose upper case is one code point, taken
// once from Qt's tables; 0 marks the few that grow into several (such as the sharp s), which
// go to Qt with their whole text.
class UpperTable {
public:
    UpperTable() : map_(0x10000) {
        for (char32_t cp = 0x80; cp < 0x10000; ++cp) {
            if (cp >= 0xD800 && cp <= 0xDFFF) continue;
            const QString up = QString(QChar(static_cast<char16_t>(cp))).toUpper();
            if (up.size() == 1) map_[cp] = up.at(0).unicode();
        }
    }
    char16_t operator[](char32_t cp) const { return map_[cp]; }

private:
    std::vector<char16_t> map_;
};

const UpperTable& upperTable() {
    static const UpperTable table;
    return table;
}

void appendCodePoint(char32_t cp, std::string& out) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

bool isCont(unsigned char c) { return (c & 0xC0) == 0x80; }

// Upper-cases well-formed UTF-8 of the first plane through the table. Returns false, with out
// unchanged, for anything else (bad bytes, four-byte characters, one that grows), which Qt
// then handles, so both ways give the same bytes.
bool appendUpperFast(std::string_view s, std::string& out) {
    const size_t start = out.size();
    const UpperTable& table = upperTable();
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const size_t n = s.size();
    for (size_t i = 0; i < n;) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            out += static_cast<char>((c >= 'a' && c <= 'z') ? c - 32 : c);
            ++i;
            continue;
        }
        char32_t cp;
        if (c >= 0xC2 && c <= 0xDF && i + 1 < n && isCont(p[i + 1])) {
            cp = (char32_t(c & 0x1F) << 6) | (p[i + 1] & 0x3F);
            i += 2;
        } else if (c >= 0xE0 && c <= 0xEF && i + 2 < n && isCont(p[i + 1]) && isCont(p[i + 2])) {
            cp = (char32_t(c & 0x0F) << 12) | (char32_t(p[i + 1] & 0x3F) << 6) | (p[i + 2] & 0x3F);
            i += 3;
            if (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF)) {  // overlong or a surrogate
                out.resize(start);
                return false;
            }
        } else {
            out.resize(start);
            return false;
        }
        const char16_t up = table[cp];
        if (up == 0) {
            out.resize(start);
            return false;
        }
        appendCodePoint(up, out);
    }
    return true;
}

}  // namespace

namespace {

// Length of the well-formed UTF-8 at the start of s (no overlong forms, surrogates or code
// points past U+10FFFF).
size_t validPrefix(std::string_view s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const size_t n = s.size();
    size_t i = 0;
    while (i < n) {
        const unsigned char c = p[i];
        size_t len;
        unsigned char lo = 0x80, hi = 0xBF;  // range of the second byte
        if (c < 0x80) {
            len = 1;
        } else if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            if (c == 0xE0) lo = 0xA0;
            if (c == 0xED) hi = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            if (c == 0xF0) lo = 0x90;
            if (c == 0xF4) hi = 0x8F;
        } else {
            break;
        }
        if (i + len > n) break;
        if (len > 1 && (p[i + 1] < lo || p[i + 1] > hi)) break;
        bool ok = true;
        for (size_t k = 2; k < len; ++k) ok = ok && isCont(p[i + k]);
        if (!ok) break;
        i += len;
    }
    return i;
}

void appendUpperValid(std::string_view s, std::string& out) {
    if (appendUpperFast(s, out)) return;
    // Qt would drop a leading byte order mark; the line keeps it.
    constexpr std::string_view kBom = "\xEF\xBB\xBF";
    if (s.starts_with(kBom)) {
        out += kBom;
        s.remove_prefix(kBom.size());
    }
    out += qs(s).toUpper().toStdString();
}

}  // namespace

void appendUpperUnicode(std::string_view s, std::string& out) {
    if (appendUpperFast(s, out)) return;
    // A byte that is not UTF-8 stays itself: replaced by U+FFFD, two different file names
    // would compare equal, and a folder could not be bookmarked beside its look-alike.
    while (!s.empty()) {
        const size_t n = validPrefix(s);
        if (n > 0) {
            appendUpperValid(s.substr(0, n), out);
            s.remove_prefix(n);
        } else {
            out += s.front();
            s.remove_prefix(1);
        }
    }
}

std::string toUpper(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    appendUpper(s, out);
    return out;
}

std::string_view trimControl(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= 32) ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= 32) --e;
    return s.substr(b, e - b);
}

std::string timestamp(const QDateTime& when) {
    return when.toString(QStringLiteral("yy.MM.dd HH:mm:ss")).toStdString();
}

namespace {

// Seconds on the local wall clock since an arbitrary origin: a date and a time of day.
int64_t wallSeconds(const QDateTime& t) {
    const QDateTime local = t.toLocalTime();
    return local.date().toJulianDay() * 86400 + local.time().msecsSinceStartOfDay() / 1000;
}

}  // namespace

int daysBetween(const QDateTime& now, int64_t secondsSince1970) {
    const int64_t then = wallSeconds(QDateTime::fromSecsSinceEpoch(secondsSince1970));
    const int64_t d = wallSeconds(now) - then;
    return static_cast<int>((d < 0 ? -d : d) / 86400);
}

int compareFolded(std::string_view a, std::string_view b) {
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        const unsigned char x = foldAZ(static_cast<unsigned char>(a[i]));
        const unsigned char y = foldAZ(static_cast<unsigned char>(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

std::string_view utf8Prefix(std::string_view s, size_t max) {
    if (s.size() <= max) return s;
    size_t n = max;
    // Back off over continuation bytes to the lead byte of the character that is cut.
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
    return s.substr(0, n);
}

QString shown(std::string_view s) {
    if (!isCutForShow(s)) return qs(s);
    return qs(utf8Prefix(s, kShownBytes)) + QChar(0x2026);
}

}  // namespace text
