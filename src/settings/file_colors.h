#pragma once

#include <string_view>

#include "settings/settings.h"

// The colour of the first of the six coloured tables of base/file_types.h (audio, image, video,
// document, archive, package) that the extension matches; ColorMainText when none does. The file
// list uses it.
Rgb fileTypeColor(std::string_view extension, const Settings& settings);

// A tree row's name colour: short extensions (under 6 characters, dot included) are coloured
// by file type; no extension or a long one (".config", ".appimage") reads as a folder.
Rgb treeNameColor(std::string_view extension, const Settings& settings);
