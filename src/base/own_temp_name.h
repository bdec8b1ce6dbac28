#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The temporary files this program writes beside a user's file (an image copy or a bookmark
// export in the making, a file being moved across disks) carry a name of their own pattern,
// so one left behind by a killed run is recognised as ours, and nothing else ever is.

// ".NAME.murrowen-tmp-PID-N" for a target named NAME (cut so the whole fits a file name).
std::string ownTempName(std::string_view targetName, long pid, uint64_t n);
// Whether a name has that pattern.
bool isOwnTempName(std::string_view name);

// How old (by its status change time) a temporary file of ours must be before it is taken
// for left behind: one in flight is written to far more often than this.
inline constexpr int64_t kStaleTempSeconds = 60;
