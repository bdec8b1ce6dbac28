#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/big_alloc.h"
#include "base/change_stamp.h"
#include "explorer/entry_kind.h"
#include "explorer/natural_order.h"

// One explorer entry as the list hands it out. path is the full path as bytes (the listed
// folder, one separator, the name as the directory gave it). The view stays valid until the
// list is next changed.
struct FilesEntry {
    std::string_view path;
    EntryKind kind = EntryKind::Missing;  // Missing only for an index out of range
    int64_t size = 0;                     // bytes of a file; 0 for a folder
    int64_t time = 0;                     // seconds since 1970
};

// The entries on show, in order.
//
// Paths sit end to end in one byte arena and each entry is a fixed 32-byte record (where
// its path starts, its length, where the name starts, size and time), so filling the list
// with a hundred thousand entries costs a few arena doublings, never one allocation per
// entry. A sort moves records only; the arena is never touched again until the list is
// cleared, so clearing keeps the memory for the next listing.
class FilesList {
public:
    int count() const { return static_cast<int>(recs_.size()); }
    bool empty() const { return recs_.empty(); }
    // Missing, with an empty path, size and time 0, when i is out of range.
    FilesEntry entry(int i) const;
    // The last path component of entry i; empty when out of range.
    std::string_view name(int i) const;
    bool isFolder(int i) const { return valid(i) && recs_[size_t(i)].size == kFolderSize; }
    bool valid(int i) const { return i >= 0 && i < count(); }

    void clear();
    void reserve(size_t entries, size_t pathBytes);
    // Stores prefix + name as the path, so a listing never builds the path elsewhere.
    // kind is Folder or File; size counts for a file only.
    void append(std::string_view prefix, std::string_view name, EntryKind kind, int64_t size,
                int64_t time);
    void append(std::string_view path, EntryKind kind, int64_t size, int64_t time);
    // Appends every entry of other after the present ones.
    void appendAll(const FilesList& other);
    // Moves the folders before the files, each group keeping its order; returns how many
    // folders there are.
    int partitionFolders();
    // New attributes for entry i, which keeps its path and its place.
    void setStat(int i, EntryKind kind, int64_t size, int64_t time);
    // Removes the entries at these indexes (ascending); the others keep their order.
    void remove(const std::vector<int>& indexes);
    // The same entries in the same order: paths, kinds, sizes and times.
    bool sameEntries(const FilesList& other) const;
    // The first entry whose path is exactly path, or -1.
    int indexOf(std::string_view path) const;
    // Changes whenever an entry, its attributes or the order change; a copy keeps it.
    uint64_t stamp() const { return stamp_.value(); }

    // Entries first..last-1 (all by default) in the name order; the whole list by size,
    // largest first, or by time, newest first (stable: equal keys keep their order).
    void sortByName(int first = 0, int last = -1, NameOrder order = NameOrder::Plain);
    void sortBySize(bool stable = false);
    void sortByTime(bool stable = false);

    // A folder's size in the entry line, which the name and size orders compare: below every
    // file's, so folders come after the files by size.
    static constexpr int64_t kFolderSize = -1;

private:
    struct Rec {
        uint64_t at;
        uint32_t len;
        uint32_t nameAt;  // offset of the name within the path
        int64_t size;     // kFolderSize for a folder, so a record stays 32 bytes
        int64_t time;
    };
    FilesEntry at(const Rec& r) const {
        const bool folder = r.size == kFolderSize;
        return {std::string_view(arena_.data() + r.at, r.len),
                folder ? EntryKind::Folder : EntryKind::File, folder ? 0 : r.size, r.time};
    }

    std::string arena_;
    BigVector<Rec> recs_;
    ChangeStamp stamp_;
};

// The three orders; each is "a comes before b".
// Name: the entry lines (path "?" size "?" time) byte by byte, a-z folded onto A-Z, every
// other byte by its unsigned value, a prefix first; Natural reads runs of digits as numbers.
bool compareByName(const FilesEntry& a, const FilesEntry& b, NameOrder order = NameOrder::Plain);
// Size: larger first, folders after every file.
bool compareBySize(const FilesEntry& a, const FilesEntry& b);
// Time: newer first; folders and files mixed.
bool compareByTime(const FilesEntry& a, const FilesEntry& b);
// The entry line the name order compares, for tests and display.
std::string entryLine(const FilesEntry& e);
