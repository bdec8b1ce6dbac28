#pragma once

#include <cstdint>
#include <string>

#include "io/file_system.h"

// What a path names on the disk.
enum class EntryKind { Missing, Folder, File };

// The kind of what is at a path and, for a file, its size. A symbolic link answers for its
// target; a broken one is Missing.
struct EntryInfo {
    EntryKind kind = EntryKind::Missing;
    int64_t size = 0;  // bytes of a file; 0 otherwise
};

inline EntryInfo entryAt(FileSystem& fs, const std::string& path) {
    EntryStat st;
    if (fs.stat(path, st, Follow::Links) != 0) return {};
    return st.isFolder ? EntryInfo{EntryKind::Folder, 0} : EntryInfo{EntryKind::File, st.size};
}
