#include "transfer/link_dates.h"

#include <QDateTime>

namespace {

// Days since 1970-01-01 of a civil date, and back (proleptic Gregorian).
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void civilFromDays(int64_t z, int64_t& y, unsigned& m, unsigned& d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2;
}

int64_t floorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

void two(std::string& out, int64_t v) {
    out += static_cast<char>('0' + v / 10 % 10);
    out += static_cast<char>('0' + v % 10);
}

}  // namespace

int LinkDates::offsetAt(int64_t e) {
    const int64_t quarter = floorDiv(e, 900);
    const auto it = offsets_.find(quarter);
    if (it != offsets_.end()) return it->second;
    const int off = QDateTime::fromSecsSinceEpoch(quarter * 900).offsetFromUtc();
    offsets_.emplace(quarter, off);
    return off;
}

std::string LinkDates::stamp(int64_t e) {
    const int64_t local = e + offsetAt(e);
    const int64_t days = floorDiv(local, 86400);
    const int64_t secs = local - days * 86400;
    int64_t y;
    unsigned m, d;
    civilFromDays(days, y, m, d);
    std::string out;
    out.reserve(17);
    two(out, ((y % 100) + 100) % 100);
    out += '.';
    two(out, m);
    out += '.';
    two(out, d);
    out += ' ';
    two(out, secs / 3600);
    out += ':';
    two(out, secs / 60 % 60);
    out += ':';
    two(out, secs % 60);
    return out;
}

std::optional<int64_t> LinkDates::epochOf(std::string_view s) {
    if (s.size() != 17) return std::nullopt;
    int v[6];
    for (int k = 0; k < 6; ++k) {
        const char a = s[static_cast<size_t>(k * 3)], b = s[static_cast<size_t>(k * 3 + 1)];
        if (a < '0' || a > '9' || b < '0' || b > '9') return std::nullopt;
        v[k] = (a - '0') * 10 + (b - '0');
        if (k < 5) {
            const char sep = s[static_cast<size_t>(k * 3 + 2)];
            if (sep != (k < 2 ? '.' : k == 2 ? ' ' : ':')) return std::nullopt;
        }
    }
    if (v[1] < 1 || v[1] > 12 || v[2] < 1 || v[2] > 31 || v[3] > 23 || v[4] > 59 || v[5] > 59)
        return std::nullopt;
    const int64_t local =
        daysFromCivil(2000 + v[0], static_cast<unsigned>(v[1]), static_cast<unsigned>(v[2])) *
            86400 +
        v[3] * 3600 + v[4] * 60 + v[5];
    // The offset that holds at the instant we land on; a second look settles a zone change.
    int64_t e = local - offsetAt(local);
    const int second = offsetAt(e);
    if (local - second != e) e = local - second;
    return e;
}
