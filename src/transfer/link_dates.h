#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

// The dates of links.txt ("yy.mm.dd hh:mm:ss", local time) to and from seconds since 1970, for
// a million lines at a time. The calendar is done by arithmetic; only the local zone's offset
// comes from Qt, once per quarter of an hour met (offsets change only at such marks).
class LinkDates {
  public:
    std::string stamp(int64_t epochSeconds);
    // nullopt for a text that is no such date. Two-digit years are 2000 to 2099.
    std::optional<int64_t> epochOf(std::string_view stamp);

  private:
    int offsetAt(int64_t epochSeconds);
    std::unordered_map<int64_t, int> offsets_;  // quarter-hour number -> seconds east of UTC
};
