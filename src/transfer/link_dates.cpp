#include "transfer/link_dates.h"

#include <time.h>

#include <algorithm>
#include <cstring>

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

}  // namespace

namespace {

// localtime_r reads the zone once per process (tzset in the constructor takes up a changed TZ);
// Qt's local time calls tzset, and so stats /etc/localtime, on every conversion.
int zoneOffset(int64_t e) {
    const time_t t = static_cast<time_t>(e);
    struct tm tm {};
    if (!::localtime_r(&t, &tm)) return 0;
    return static_cast<int>(tm.tm_gmtoff);
}

}  // namespace

LinkDates::Day LinkDates::zoneDay(int64_t day) {
    const int64_t from = day * 86400, last = from + 86399;
    Day d{last + 1, zoneOffset(from), zoneOffset(last)};
    if (d.before != d.after) {
        // One change within the day: the first second that has the later offset.
        int64_t lo = from, hi = last;
        while (lo < hi) {
            const int64_t mid = lo + (hi - lo) / 2;
            if (zoneOffset(mid) == d.after)
                hi = mid;
            else
                lo = mid + 1;
        }
        d.switchAt = lo;
    }
    return d;
}

LinkDates::LinkDates() { ::tzset(); }

LinkDates::Day LinkDates::dayAt(int64_t day) {
    // Dates centuries apart are not worth a table that wide: worked out each time.
    constexpr int64_t kMaxDays = 1 << 17;
    if (!days_.empty() &&
        std::max(day, firstDay_ + static_cast<int64_t>(days_.size())) - std::min(day, firstDay_) >
            kMaxDays)
        return zoneDay(day);
    if (days_.empty()) firstDay_ = day;
    if (day < firstDay_) {
        const size_t more = static_cast<size_t>(firstDay_ - day);
        days_.insert(days_.begin(), more, Slot{});
        firstDay_ = day;
    }
    const size_t k = static_cast<size_t>(day - firstDay_);
    if (k >= days_.size()) days_.resize(k + 1);
    Slot& slot = days_[k];
    if (!slot.known) slot = {zoneDay(day), true};
    return slot.day;
}

namespace {

// 2000-01-01 and the days to 2099-12-31, and a month's days more: a day 31 of a shorter
// month counts on into the next one.
constexpr int64_t kFirstDateDay = 10957;
constexpr size_t kDateDays = 36525 + 31;
// The UTC days from 1970 to 2099.
constexpr size_t kUtcDays = kFirstDateDay + kDateDays;
constexpr uint8_t kIrregularDay = 255;

}  // namespace

uint8_t LinkDates::codeOfOffset(int offset) {
    const auto known = std::find(offsets_.begin(), offsets_.end(), offset);
    if (known != offsets_.end()) return static_cast<uint8_t>(known - offsets_.begin() + 1);
    if (offsets_.size() + 1 >= kIrregularDay) return kIrregularDay;
    offsets_.push_back(offset);
    return static_cast<uint8_t>(offsets_.size());
}

int LinkDates::offsetAt(int64_t e) {
    const int64_t day = floorDiv(e, 86400);
    // A UTC day with one offset throughout: found in a byte.
    if (day >= 0 && static_cast<size_t>(day) < kUtcDays) {
        if (utcDayOffset_.empty()) utcDayOffset_.assign(kUtcDays, 0);
        uint8_t& code = utcDayOffset_[static_cast<size_t>(day)];
        if (code == 0) {
            const Day d = dayAt(day);
            code = d.before == d.after ? codeOfOffset(d.before) : kIrregularDay;
        }
        if (code != kIrregularDay) return offsets_[code - 1];
    }
    if (day != lastDay_) {
        last_ = dayAt(day);
        lastDay_ = day;
    }
    return e < last_.switchAt ? last_.before : last_.after;
}

std::string LinkDates::stamp(int64_t e) {
    std::string out;
    out.reserve(17);
    appendStamp(e, out);
    return out;
}

void LinkDates::appendStamp(int64_t e, std::string& out) {
    const int64_t local = e + offsetAt(e);
    const int64_t days = floorDiv(local, 86400);
    const int64_t secs = local - days * 86400;
    // Written in place, then appended in one piece.
    char s[17];
    auto two = [&s](int at, int64_t v) {
        s[at] = static_cast<char>('0' + v / 10 % 10);
        s[at + 1] = static_cast<char>('0' + v % 10);
    };
    // The calendar part of a day met lately is copied: an import's dates fall on a few
    // thousand days, each met many times.
    if (dayTexts_.empty()) dayTexts_.resize(kDayTexts);
    DayText& known = dayTexts_[static_cast<size_t>(days) & (kDayTexts - 1)];
    if (known.day != days) {
        int64_t y;
        unsigned m, d;
        civilFromDays(days, y, m, d);
        two(0, ((y % 100) + 100) % 100);
        s[2] = '.';
        two(3, m);
        s[5] = '.';
        two(6, d);
        s[8] = ' ';
        known.day = days;
        std::memcpy(known.text, s, sizeof known.text);
    } else {
        std::memcpy(s, known.text, sizeof known.text);
    }
    two(9, secs / 3600);
    s[11] = ':';
    two(12, secs / 60 % 60);
    s[14] = ':';
    two(15, secs % 60);
    out.append(s, sizeof s);
}

uint8_t LinkDates::offsetCodeOf(int64_t day) {
    if (dayOffset_.empty()) dayOffset_.assign(kDateDays, 0);
    uint8_t& code = dayOffset_[static_cast<size_t>(day - kFirstDateDay)];
    if (code != 0) return code;
    // No zone is more than a day off UTC: every look-up for a time of this day lands in
    // these three UTC days.
    const Day before = dayAt(day - 1), on = dayAt(day), after = dayAt(day + 1);
    const int offset = on.before;
    code = kIrregularDay;
    for (const Day& d : {before, on, after})
        if (d.before != offset || d.after != offset) return code;
    code = codeOfOffset(offset);
    return code;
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
    const int64_t day =
        daysFromCivil(2000 + v[0], static_cast<unsigned>(v[1]), static_cast<unsigned>(v[2]));
    const int64_t local = day * 86400 + v[3] * 3600 + v[4] * 60 + v[5];
    // Most days have one offset throughout, and round them too: found in a byte.
    const uint8_t code = offsetCodeOf(day);
    if (code != kIrregularDay) return local - offsets_[code - 1];
    // The offset that holds at the instant we land on; a second look settles a zone change.
    int64_t e = local - offsetAt(local);
    const int second = offsetAt(e);
    if (local - second != e) e = local - second;
    return e;
}
