#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/big_alloc.h"
#include "base/message.h"
#include "links/link_list.h"
#include "links/link_snapshot.h"

struct ExportCounts {
    int64_t exported = 0;
    int64_t skipped = 0;  // an ordinary line whose Path is neither a web address nor a path
};

// The bookmark HTML file browsers import, from the list's link lines in list order: web links
// with title, folders and tags read back out of the Tag (link_tag.h), ".dir" lines and links
// to local paths as file:// addresses with every byte outside the plain ASCII set
// percent-encoded. Settings, translation and note lines, and empty lines, are no bookmarks and
// are left out. ADD_DATE comes from DateA, LAST_VISIT and LAST_MODIFIED from DateM. Every
// text is escaped; a link without a title has its address as its text. Folders come out in
// the order they are first met, each once; an outermost one that came in as a browser's
// toolbar (linktag::isToolbarFolder) is marked PERSONAL_TOOLBAR_FOLDER, as browsers mark it.
BigString exportBookmarkHtml(const LinkList& links, ExportCounts& counts);

// Told how far an export on a worker has come (lines looked at, of total), and asked to stop.
struct ExportProgress {
    std::atomic<int64_t> done{0};
    std::atomic<int64_t> total{0};
    std::atomic<bool> cancel{false};
};

// The same from a snapshot of the list, taken on the window's thread and exported on a worker
// while the list goes on changing. Nothing once cancelled.
std::optional<BigString> exportBookmarkHtml(const LinkSnapshot& lines, ExportCounts& counts,
                                            ExportProgress* progress = nullptr);

// The same written straight to a new file at path, in pieces (writeNewFile of
// links/file_pieces.h: an existing file is never replaced, and nothing is left behind on a
// failure or a cancel): "" or why not.
std::string exportBookmarkFile(const std::string& path, const LinkList& links,
                               ExportCounts& counts);
// From a snapshot of the list on a worker; nullopt once cancelled.
std::optional<std::string> exportBookmarkFile(const std::string& path, const LinkSnapshot& lines,
                                              ExportCounts& counts,
                                              ExportProgress* progress = nullptr);

inline std::string exportCancelledNotice() {
    return msg("export-cancelled", "Export cancelled; nothing written");
}

// "file://" and the path, percent-encoded byte for byte.
std::string fileUrlOf(std::string_view path);

// "Exported 1,204 links" and, when some were left out, "; 3 skipped".
std::string exportNotice(const ExportCounts& c);

// Writes content to a file that must not exist yet: a user's file is never replaced. "" on
// success, else why not; nothing half written is left.
std::string writeNewFile(const std::string& path, std::string_view content);
