#pragma once

#include <QDateTime>
#include <string>
#include <string_view>

namespace text {

// Appends the upper-cased form of s to out. Pure ASCII is folded inline, so no allocation
// happens when out already has the room; anything else goes through Qt's Unicode tables.
void appendUpper(std::string_view s, std::string& out);
std::string toUpper(std::string_view s);

bool isAscii(std::string_view s);

// Drops leading and trailing bytes with codes 0..32.
std::string_view trimControl(std::string_view s);

inline int byteLength(std::string_view s) { return static_cast<int>(s.size()); }

// Local time as "yy.mm.dd hh:mm:ss", whatever the locale.
std::string timestamp(const QDateTime& when);

// The sort's text order: byte-wise, folding only a..z onto A..Z; a prefix sorts first.
int compareFolded(std::string_view a, std::string_view b);

inline unsigned char foldAZ(unsigned char c) { return (c >= 'a' && c <= 'z') ? c - 32 : c; }

inline QString qs(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}
inline std::string str(const QString& s) { return s.toStdString(); }

}  // namespace text
