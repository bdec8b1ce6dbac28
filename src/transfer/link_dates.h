#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The dates of links.txt ("yy.mm.dd hh:mm:ss", local time) to and from seconds since 1970, for
// a million lines at a time. The calendar is done by arithmetic; only the local zone's offset
// comes from the C library, twice per day met (UTC days): a day whose two ends agree has one
// offset throughout, and in a day where they differ the moment of the change is searched
// once. No zone changes its offset twice within a day.
class LinkDates {
public:
    LinkDates();
    std::string stamp(int64_t epochSeconds);
    void appendStamp(int64_t epochSeconds, std::string& out);
    // nullopt for a text that is no such date. Two-digit years are 2000 to 2099.
    std::optional<int64_t> epochOf(std::string_view stamp);

private:
    struct Day {
        int64_t switchAt;   // the first second with the later offset; past the day when none
        int before, after;  // seconds east of UTC
    };
    int offsetAt(int64_t epochSeconds);
    Day dayAt(int64_t day);
    // The offsets of one UTC day, and the moment they change when they do.
    static Day zoneDay(int64_t day);
    // Days from firstDay_ on, filled as they are met (known false until then): bookmarks span
    // a few thousand days, and a direct look-up beats hashing a million times.
    struct Slot {
        Day day;
        bool known = false;
    };
    int64_t firstDay_ = 0;
    std::vector<Slot> days_;
    // The day asked last: a date's two look-ups, and neighbours in a list, share it.
    int64_t lastDay_ = INT64_MIN;
    Day last_{};
    // For epochOf, one byte per local day of the years it reads (2000 to 2099), so the days
    // a list's dates fall on stay in the cache: 0 not looked at yet; kIrregularDay when the
    // offset changes from the day before to the day after; else 1 + the offset's place in
    // offsets_, which then holds for every time of the day.
    std::vector<uint8_t> dayOffset_;
    // The same for offsetAt, per UTC day from 1970 to 2099: the offset when it holds
    // throughout the day.
    std::vector<uint8_t> utcDayOffset_;
    std::vector<int> offsets_;
    // appendStamp's "yy.mm.dd " of local days met lately, by the day's low bits.
    struct DayText {
        int64_t day = INT64_MIN;
        char text[9];
    };
    static constexpr size_t kDayTexts = 4096;
    std::vector<DayText> dayTexts_;  // made at the first stamp
    uint8_t offsetCodeOf(int64_t day);
    uint8_t codeOfOffset(int offset);
};
