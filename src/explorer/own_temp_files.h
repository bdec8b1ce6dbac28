#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "explorer/file_system.h"

// The temporary files this program writes beside a user's file (an image copy in the making,
// a file being moved across disks) carry a name of their own pattern, so one left behind by
// a killed run is recognised and removed when its folder is listed, and never anything else.

// ".NAME.murrowen-tmp-PID-N" for a target named NAME (cut so the whole fits a file name).
std::string ownTempName(std::string_view targetName, long pid, uint64_t n);
// Whether a name has that pattern.
bool isOwnTempName(std::string_view name);

// How old (by its status change time) a temporary file of ours must be before a listing
// takes it for left behind: a copy in flight is written to far more often than this.
inline constexpr int64_t kStaleTempSeconds = 60;

// Removes name from folder (with its trailing separator) when it is a temporary file of
// ours left behind: our pattern, a regular file (a link is never followed or removed), our
// own user's, unchanged for more than kStaleTempSeconds before nowSeconds. True when removed.
bool removeIfStaleTemp(FileSystem& fs, const std::string& folder, std::string_view name,
                       int64_t nowSeconds, uint32_t user);
