#pragma once

#include <string_view>

#include "base/file_types.h"

// True when the upper-cased extension contains one of the table's entries. The folding is the
// full Unicode one, so it lives here and not beside the tables.
bool matchesExtension(std::string_view extension, ExtTable table);
