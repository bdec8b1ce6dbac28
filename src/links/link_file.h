#pragma once

#include <string>
#include <string_view>

#include "links/big_alloc.h"

// Reading and writing links.txt. The file is read whole; LinkList::assignContent splits it at
// LF, CR LF and lone CR without copying. Bytes pass through unchanged.
struct LoadResult {
    enum Status { Missing, Loaded, Failed } status = Missing;
    BigString content;
    std::string error;  // set when Failed
};
LoadResult loadLinksFile(const std::string& path);

// Writes the content (every line followed by LF). It goes to a temporary file in the same
// folder, is flushed to disk and then renamed over the target, so a crash or a full disk never
// leaves a truncated file; the target's permissions are kept. Returns "" on success, else a
// message.
std::string saveLinksFile(const std::string& path, std::string_view content);

// The links.txt that sits in the given folder.
std::string linkFilePathIn(const std::string& folder);
