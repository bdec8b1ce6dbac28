#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/own_temp_name.h"
#include "io/file_system.h"

// A temporary file of ours (base/own_temp_name.h) left behind by a killed run is removed when
// its folder is listed.

// Removes name from folder (with its trailing separator) when it is a temporary file of
// ours left behind: our pattern, a regular file (a link is never followed or removed), our
// own user's, unchanged for more than kStaleTempSeconds before nowSeconds. True when removed.
bool removeIfStaleTemp(FileSystem& fs, const std::string& folder, std::string_view name,
                       int64_t nowSeconds, uint32_t user);
