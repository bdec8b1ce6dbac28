#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/file_types.h"

// True when the upper-cased extension contains one of the table's entries. The folding is the
// full Unicode one, so it lives here and not beside the tables.
bool matchesExtension(std::string_view extension, ExtTable table);

// The image table in use: ImageExts unless links.txt lists others (useImageExtensions). Every
// place that asks whether a file is a picture asks this one, so the explorer's colour, its
// middle click, Ctrl and the viewer's stepping agree.
bool matchesImageExtension(std::string_view extension);

// The entries of a settings value, upper-cased, separated by spaces or commas; ImageExts when
// there are none. An entry is matched as a part of the extension, as the built-in ones are.
std::vector<std::string> imageExtensionsFrom(std::string_view value);
// Makes the table of that settings value the one in use; any thread may ask it.
void useImageExtensions(std::string_view value);
