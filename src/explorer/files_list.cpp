/*
 * Keeps a list of entries as small records over one run of bytes, arena_, where the paths lie end
 * to end. Sorting, partitioning and removing move records only; the path bytes stay where they
 * are. Methods that change the entries or their order touch stamp_ before doing so, and a new one
 * has to do the same. The free comparisons order entries by name, size or time, and by name they
 * behave as if comparing the lines entryLine builds.
 */
#include "explorer/files_list.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "text/text.h"

FilesEntry FilesList::entry(int i) const {
    if (!valid(i)) return {};
    return at(recs_[size_t(i)]);
}

// The view points into arena_, so it ends when the arena grows or is cleared. For "/a/b.txt",
// nameAt is 3 and len is 8, which leaves the 5 bytes of "b.txt".
std::string_view FilesList::name(int i) const {
    if (!valid(i)) return {};
    const Rec& r = recs_[size_t(i)];
    return std::string_view(arena_.data() + r.at + r.nameAt, r.len - r.nameAt);
}

void FilesList::clear() {
    stamp_.touch();
    arena_.clear();
    recs_.clear();
}

void FilesList::reserve(size_t entries, size_t pathBytes) {
    recs_.reserve(entries);
    arena_.reserve(pathBytes);
}

// Nothing is put between prefix and name, so prefix must bring its own trailing slash. Neither may
// be a view into this list's arena, which the first append can move. A folder's size is replaced
// by kFolderSize, the only mark in the record that it is a folder.
void FilesList::append(std::string_view prefix, std::string_view name, EntryKind kind, int64_t size,
                       int64_t time) {
    stamp_.touch();
    const uint64_t at = arena_.size();
    arena_.append(prefix);
    arena_.append(name);
    recs_.push_back({at, uint32_t(prefix.size() + name.size()), uint32_t(prefix.size()),
                     kind == EntryKind::Folder ? kFolderSize : size, time});
}

void FilesList::append(std::string_view path, EntryKind kind, int64_t size, int64_t time) {
    const size_t slash = path.rfind('/');
    // "/a/b" splits into "/a/" and "b". Without a slash the prefix is empty and the whole path is
    // the name.
    const size_t nameAt = slash == std::string_view::npos ? 0 : slash + 1;
    append(path.substr(0, nameAt), path.substr(nameAt), kind, size, time);
}

void FilesList::appendAll(const FilesList& other) {
    stamp_.touch();
    // The other list's offsets count from its own arena, so each is shifted by what this one held
    // before: with 100 bytes here, offset 20 becomes 120.
    const uint64_t base = arena_.size();
    arena_.append(other.arena_);
    recs_.reserve(recs_.size() + other.recs_.size());
    for (Rec r : other.recs_) {
        r.at += base;
        recs_.push_back(r);
    }
}

int FilesList::partitionFolders() {
    stamp_.touch();
    // Stable, so folders and files each keep their order. The result is the folder count and also
    // the index of the first file, so it can serve as a bound for sortByName on either group.
    const auto mid = std::stable_partition(recs_.begin(), recs_.end(),
                                           [](const Rec& r) { return r.size == kFolderSize; });
    return int(mid - recs_.begin());
}

// The record stays in its place, so a list sorted by size or time may need sorting again.
void FilesList::setStat(int i, EntryKind kind, int64_t size, int64_t time) {
    if (!valid(i)) return;
    stamp_.touch();
    Rec& r = recs_[size_t(i)];
    r.size = kind == EntryKind::Folder ? kFolderSize : size;
    r.time = time;
}

// Indexes must be ascending and without repeats. Removing {1, 3} from five records moves 2 to 1
// and 4 to 2, leaving three. With {2, 2} the second 2 is never met again, and every index after it
// is ignored.
void FilesList::remove(const std::vector<int>& indexes) {
    stamp_.touch();
    // One pass: each kept record moves at most once. The paths stay in the arena until the
    // next clear.
    size_t to = 0, k = 0;
    for (size_t from = 0; from < recs_.size(); ++from) {
        if (k < indexes.size() && size_t(indexes[k]) == from) {
            ++k;
            continue;
        }
        if (to != from) recs_[to] = recs_[from];
        ++to;
    }
    recs_.resize(to);
}

// Order counts, and paths must match byte for byte. Offsets are not compared, because equal lists
// can have their paths at different places in the arena.
bool FilesList::sameEntries(const FilesList& other) const {
    if (recs_.size() != other.recs_.size()) return false;
    for (size_t i = 0; i < recs_.size(); ++i) {
        const Rec &a = recs_[i], &b = other.recs_[i];
        if (a.size != b.size || a.time != b.time || a.len != b.len ||
            std::memcmp(arena_.data() + a.at, other.arena_.data() + b.at, a.len) != 0)
            return false;
    }
    return true;
}

// Walks the list from the start and returns the first exact match, case included.
int FilesList::indexOf(std::string_view path) const {
    for (size_t i = 0; i < recs_.size(); ++i)
        if (at(recs_[i]).path == path) return int(i);
    return -1;
}

// Sorts from first up to but not including last. A last that is negative or too large means the
// end of the list, so (3, -1) sorts everything from index 3 on.
void FilesList::sortByName(int first, int last, NameOrder order) {
    if (last < 0 || last > count()) last = count();
    if (first < 0) first = 0;
    if (last - first < 2) return;
    stamp_.touch();
    std::sort(
        recs_.begin() + first, recs_.begin() + last,
        [this, order](const Rec& a, const Rec& b) { return compareByName(at(a), at(b), order); });
}

// Folders all carry kFolderSize and so tie with each other. With stable set, ties keep their
// earlier order, such as one by name.
void FilesList::sortBySize(bool stable) {
    stamp_.touch();
    auto larger = [](const Rec& a, const Rec& b) { return a.size > b.size; };
    if (stable)
        std::stable_sort(recs_.begin(), recs_.end(), larger);
    else
        std::sort(recs_.begin(), recs_.end(), larger);
}

void FilesList::sortByTime(bool stable) {
    stamp_.touch();
    auto newer = [](const Rec& a, const Rec& b) { return a.time > b.time; };
    if (stable)
        std::stable_sort(recs_.begin(), recs_.end(), newer);
    else
        std::sort(recs_.begin(), recs_.end(), newer);
}

namespace {

int64_t lineSize(const FilesEntry& e) {
    return e.kind == EntryKind::Folder ? FilesList::kFolderSize : e.size;
}

// "?" size "?" time: what follows the path in an entry line.
struct LineTail {
    // Room for the longest case: two "?" and two 64-bit numbers of up to 20 characters with sign
    // make 42. There is no closing zero, hence len.
    char buf[48];
    size_t len;
    explicit LineTail(const FilesEntry& e) {
        char* p = buf;
        *p++ = '?';
        p = std::to_chars(p, buf + sizeof buf, lineSize(e)).ptr;
        *p++ = '?';
        p = std::to_chars(p, buf + sizeof buf, e.time).ptr;
        len = size_t(p - buf);
    }
};

}  // namespace

// The "?" after the path takes part in the order. In the plain order "a.txt" comes before "a",
// because "." is a smaller byte than "?", while "ab" comes after it.
bool compareByName(const FilesEntry& a, const FilesEntry& b, NameOrder order) {
    if (order == NameOrder::Natural) {
        // A run of digits ends at the "?" after the path at the latest, so unless one path is
        // a prefix of the other that "?" is all of the tails the comparison can reach.
        const size_t shorter = std::min(a.path.size(), b.path.size());
        for (size_t i = 0; i < shorter; ++i)
            if (text::foldAZ(static_cast<unsigned char>(a.path[i])) !=
                text::foldAZ(static_cast<unsigned char>(b.path[i])))
                return compareNatural({a.path, "?"}, {b.path, "?"}) < 0;
        const LineTail ta(a), tb(b);
        return compareNatural({a.path, {ta.buf, ta.len}}, {b.path, {tb.buf, tb.len}}) < 0;
    }
    // Most pairs differ inside the paths; the tails are looked at only when one path is a
    // prefix of the other.
    const size_t common = std::min(a.path.size(), b.path.size());
    for (size_t i = 0; i < common; ++i) {
        const unsigned char x = text::foldAZ(static_cast<unsigned char>(a.path[i]));
        const unsigned char y = text::foldAZ(static_cast<unsigned char>(b.path[i]));
        if (x != y) return x < y;
    }
    const LineTail ta(a), tb(b);
    // Continue both lines from position `common`: the rest of the longer path, then its tail.
    auto byteAt = [](const FilesEntry& e, const LineTail& t, size_t k) -> int {
        if (k < e.path.size()) return text::foldAZ(static_cast<unsigned char>(e.path[k]));
        k -= e.path.size();
        return k < t.len ? static_cast<unsigned char>(t.buf[k]) : -1;
    };
    const size_t lenA = a.path.size() + ta.len, lenB = b.path.size() + tb.len;
    for (size_t k = common;; ++k) {
        const int x = byteAt(a, ta, k), y = byteAt(b, tb, k);
        if (x != y) return x < y;  // -1 (end of line) sorts first
        // Both lines ended together, so they are equal. Sorting needs false here, since neither
        // comes before the other.
        if (x < 0) return false;
        if (k >= lenA && k >= lenB) return false;
    }
}

bool compareBySize(const FilesEntry& a, const FilesEntry& b) { return lineSize(a) > lineSize(b); }

bool compareByTime(const FilesEntry& a, const FilesEntry& b) { return a.time > b.time; }

// Size 120 and time 5 give "/a/b.txt?120?5". A path may itself contain "?", so a line has to be
// split at its last two.
std::string entryLine(const FilesEntry& e) {
    const LineTail t(e);
    std::string s(e.path);
    s.append(t.buf, t.len);
    return s;
}
