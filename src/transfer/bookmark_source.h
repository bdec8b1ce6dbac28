#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "base/message.h"
#include "transfer/bookmark_import.h"

// Reads a file of bookmarks into a collector, whichever kind it is: the bookmark HTML file
// browsers export, a Chromium-family "Bookmarks" file or a Firefox-family places.sqlite. The
// kind is told by the content, not the name.
struct ImportProgress {
    std::atomic<int64_t> done{0};  // bytes read, or bookmarks for a database
    std::atomic<int64_t> total{0};
    std::atomic<bool> cancel{false};
};

struct CollectResult {
    enum Status { Done, NotBookmarks, Unreadable, Cancelled } status = Done;
    std::string error;  // for Unreadable
};

CollectResult collectBookmarksFrom(const std::string& path, ImportCollector& collector,
                                   ImportProgress* progress = nullptr);

inline std::string notBookmarksNotice() { return msg("not-bookmarks", "Not a bookmark file"); }
inline std::string importCancelledNotice() {
    return msg("import-cancelled", "Import cancelled; nothing changed");
}
