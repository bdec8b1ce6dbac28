/*
 * Builds and recognises the names of the program's temporary files; both functions rest on kMark
 * and the PID-N tail, so the pattern must change in both together.
 */
#include "base/own_temp_name.h"

#include <algorithm>

namespace {

constexpr std::string_view kMark = ".murrowen-tmp-";
// Room for the mark, a pid and a counter within the 255 bytes of a file name.
constexpr size_t kLongestTarget = 200;

bool digits(std::string_view s) {
    return !s.empty() &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::string ownTempName(std::string_view targetName, long pid, uint64_t n) {
    std::string name = ".";
    name.append(targetName.substr(0, kLongestTarget));
    name.append(kMark);
    name.append(std::to_string(pid)).append("-").append(std::to_string(n));
    return name;
}

bool isOwnTempName(std::string_view name) {
    if (name.size() < 2 || name[0] != '.') return false;
    // Searched from the end, since the target's own name may hold the mark too; a mark at 0 leaves
    // no separate leading dot and is refused.
    const size_t mark = name.rfind(kMark);
    if (mark == std::string_view::npos || mark < 1) return false;
    const std::string_view tail = name.substr(mark + kMark.size());
    const size_t dash = tail.find('-');
    return dash != std::string_view::npos && digits(tail.substr(0, dash)) &&
           digits(tail.substr(dash + 1));
}
