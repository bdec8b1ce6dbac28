#pragma once

#include <string>
#include <string_view>
#include <vector>

class LinkList;

// The words of one Tag: the first " - " and the first ".dir" removed, ", " read as a space,
// then split at every single space (adjacent spaces give empty words).
std::vector<std::string> tagWords(std::string_view tag);

// The lines of the popular tags box: " word=count" for every word seen more than once in the
// Tags of all lines, most frequent first. skipOwnLines leaves the settings and translation
// lines out, as the link list does while it hides them.
std::vector<std::string> popularTags(const LinkList& links, bool skipOwnLines = false);

// The word a click on a box line stands for: the part before the first "=", without leading
// control characters and spaces.
std::string popularTagWord(std::string_view line);
