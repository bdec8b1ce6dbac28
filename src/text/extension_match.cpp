#include "text/extension_match.h"

#include <string>

#include "text/text.h"

bool matchesExtension(std::string_view extension, ExtTable table) {
    // The table entries are stored upper-case already; only the extension needs folding.
    const std::string upper = text::toUpper(extension);
    for (std::string_view entry : table)
        if (upper.find(entry) != std::string::npos) return true;
    return false;
}
