#include "explorer/size_text.h"

#include <charconv>

namespace {

// How many groups of three digits the unit of a count asks for: 0 up to 1000 bytes, 1 for
// KB, 2 for MB, 3 for GB, 4 for TB.
int unitOf(int64_t b) {
    if (b > 1'000'000'000'000) return 4;
    if (b > 1'000'000'000) return 3;
    if (b > 1'000'000) return 2;
    if (b <= 1'000) return 0;
    return 1;
}

}  // namespace

std::string sizeText(int64_t b) {
    if (b == -1) return {};
    static const char* const kUnits[] = {" B", " KB", " MB", " GB", " TB"};
    static const double kDivisors[] = {1.0, 1e3, 1e6, 1e9, 1e12};
    const int u = unitOf(b);
    // to_chars ignores the locale, so the decimal separator is always ".".
    char buf[64];
    const auto r =
        std::to_chars(buf, buf + sizeof buf, double(b) / kDivisors[u], std::chars_format::fixed, 2);
    return std::string(buf, r.ptr) + kUnits[u];
}

std::string sizeBytesText(int64_t b) {
    char digits[32];
    const auto r = std::to_chars(digits, digits + sizeof digits, b);
    const std::string_view d(digits, size_t(r.ptr - digits));
    const size_t groups = size_t(unitOf(b));
    std::string out;
    out.reserve(d.size() + groups + 6);
    // The leftmost place takes every digit beyond the grouped ones.
    const size_t lead = d.size() > 3 * groups ? d.size() - 3 * groups : 0;
    out.append(d.substr(0, lead));
    for (size_t i = lead; i < d.size(); i += 3) {
        if (!out.empty()) out += ' ';
        out.append(d.substr(i, 3));
    }
    return out + " bytes";
}

std::string fileSizeCaption(int64_t bytes) {
    return "   " + sizeText(bytes) + "   /   " + sizeBytesText(bytes);
}
