#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/big_alloc.h"

// Reading and writing links.txt. The file is read whole; LinkList::assignContent splits it at
// LF, CR LF and lone CR without copying. Bytes pass through unchanged.

// What we saw of a file on disk: enough to tell that someone else has written it since.
struct FileStamp {
    bool exists = false;
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = 0;
    int64_t mtimeSec = 0;
    int64_t mtimeNsec = 0;
    bool operator==(const FileStamp&) const = default;
};
// The stamp of what path names now, following symbolic links; exists is false when nothing is
// there.
FileStamp fileStampOf(const std::string& path);

struct LoadResult {
    enum Status { Missing, Loaded, Failed } status = Missing;
    BigString content;
    std::string error;  // set when Failed
    FileStamp stamp;    // of the file that was read
};
// A symbolic link is followed; one whose target is missing (a synced folder not mounted) is a
// failure, not a missing file. Anything but a regular file is refused without blocking on it.
LoadResult loadLinksFile(const std::string& path);

// Where a write to path has to land: the end of a chain of symbolic links, or path itself.
// error is set when a link's target is missing or the chain loops.
struct WriteTarget {
    std::string path;
    std::string error;
};
WriteTarget writeTargetOf(const std::string& path);

// Replaces the whole content of the file at path, durably and all at once: a temporary file
// beside the target is written, flushed, given the target's mode, owner and group (where we
// may), renamed over the target, and the folder is flushed. A crash or a full disk never
// leaves a truncated file. A symbolic link stays a link: its target is replaced. A target that
// is not a regular file, or one we may not write (no write bit at all counts as read-only,
// also for root), is refused and left alone. Returns "" on success, else a message; written,
// when given, receives the stamp of the new file.
std::string writeFileAtomically(const std::string& path, std::string_view content,
                                FileStamp* written = nullptr);

// links.txt is written by the atomic write above.
inline std::string saveLinksFile(const std::string& path, std::string_view content,
                                 FileStamp* written = nullptr) {
    return writeFileAtomically(path, content, written);
}

// The temporary files of writeFileAtomically for a target named name start with this.
std::string tempFilePrefix(std::string_view name);

// Removes the temporary files a killed save left beside path's target: only names of our own
// pattern, regular files of our own user, last written more than maxAgeSeconds before
// nowSeconds (so another instance's save in flight is left alone). Returns how many went.
int removeStaleTempFiles(const std::string& path, int64_t nowSeconds, int maxAgeSeconds = 60);

// Removes from folder the temporary files of ours (base/own_temp_name.h) a killed write left
// behind: only our pattern, regular files of our own user, unchanged for more than
// kStaleTempSeconds before nowSeconds. Returns how many went.
int removeStaleOwnTemps(const std::string& folder, int64_t nowSeconds);

// The links.txt that sits in the given folder.
std::string linkFilePathIn(const std::string& folder);
