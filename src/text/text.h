#pragma once

#include <QDateTime>
#include <string>
#include <string_view>
#include <type_traits>

namespace text {

bool isAscii(std::string_view s);

// Appends the upper case of a text that is not pure ASCII to out.
void appendUpperUnicode(std::string_view s, std::string& out);

// Appends the upper-cased form of s to out (any string type). Pure ASCII is folded inline, so
// no allocation happens when out already has the room; anything else goes through Unicode
// tables taken from Qt.
template <class Str>
void appendUpper(std::string_view s, Str& out) {
    if (isAscii(s)) {
        const size_t at = out.size();
        out.resize(at + s.size());
        char* dst = out.data() + at;
        for (size_t i = 0; i < s.size(); ++i) {
            const unsigned char c = static_cast<unsigned char>(s[i]);
            dst[i] = static_cast<char>((c >= 'a' && c <= 'z') ? c - 32 : c);
        }
        return;
    }
    if constexpr (std::is_same_v<Str, std::string>) {
        appendUpperUnicode(s, out);
    } else {
        thread_local std::string scratch;
        scratch.clear();
        appendUpperUnicode(s, scratch);
        out.append(scratch.data(), scratch.size());
    }
}
std::string toUpper(std::string_view s);

// Drops leading and trailing bytes with codes 0..32.
std::string_view trimControl(std::string_view s);

// Local time as "yy.mm.dd hh:mm:ss", whatever the locale.
std::string timestamp(const QDateTime& when);

// Whole days between two moments, both taken as local wall-clock time, truncated; never
// negative (a time in the future counts its distance too). Every age in days the user sees
// comes from here, so two places never disagree around a change of daylight saving time.
int daysBetween(const QDateTime& now, int64_t secondsSince1970);

// The sort's text order: byte-wise, folding only a..z onto A..Z; a prefix sorts first.
int compareFolded(std::string_view a, std::string_view b);

inline unsigned char foldAZ(unsigned char c) { return (c >= 'a' && c <= 'z') ? c - 32 : c; }

// The longest prefix of at most max bytes that does not end inside a UTF-8 sequence.
std::string_view utf8Prefix(std::string_view s, size_t max);

// Text boxes and painters lay out every character they are handed, however little of it
// fits, and a one-line field can be megabytes long: nothing longer than this goes to them.
inline constexpr size_t kShownBytes = 4096;
inline bool isCutForShow(std::string_view s) { return s.size() > kShownBytes; }
// s for showing: cut to kShownBytes, with "…" after a cut. The stored text stays whole.
QString shown(std::string_view s);

inline QString qs(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}
inline std::string str(const QString& s) { return s.toStdString(); }

}  // namespace text
