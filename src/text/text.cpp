#include "text/text.h"

#include <cstring>

namespace text {

bool isAscii(std::string_view s) {
    for (unsigned char c : s)
        if (c >= 0x80) return false;
    return true;
}

void appendUpper(std::string_view s, std::string& out) {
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
    out += qs(s).toUpper().toStdString();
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

}  // namespace text
