#pragma once

#include <string>
#include <string_view>

#include "links/big_alloc.h"
#include <vector>

// Reading and writing links.txt as lines of bytes.
struct LoadResult {
    enum Status { Missing, Loaded, Failed } status = Missing;
    std::vector<std::string> lines;
    std::string error;  // set when Failed
};

// The whole file as read, for LinkList::assignContent, which splits it without copying.
struct ContentResult {
    LoadResult::Status status = LoadResult::Missing;
    BigString content;
    std::string error;
};
ContentResult loadLinksContent(const std::string& path);

// Accepts LF, CR LF and a lone CR as line ends; bytes pass through unchanged.
LoadResult loadLinksFile(const std::string& path);
std::vector<std::string> splitLines(std::string_view content);

// Writes every line followed by LF. The content goes to a temporary file in the same folder,
// is flushed to disk and then renamed over the target, so a crash or a full disk never leaves
// a truncated file; the target's permissions are kept. Returns "" on success, else a message.
std::string saveLinksFile(const std::string& path, const std::vector<std::string>& lines);
// The same with the content already joined, every line followed by LF.
std::string saveLinksContent(const std::string& path, std::string_view content);

// The links.txt that sits in the given folder.
std::string linkFilePathIn(const std::string& folder);
