#pragma once

#include <optional>
#include <string_view>

// The five orders of LinkList.
enum class SortKey { Path, Tag, Count, DateA, DateM };

// "path", "tag", "count", "datea", "datem"; anything else is no key. For names in messages
// and measures; the program itself carries the key, never its text.
std::optional<SortKey> sortKeyFromText(std::string_view text);
const char* sortKeyText(SortKey key);
