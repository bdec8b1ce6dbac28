#include "links/link_file_sync.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "base/message.h"
#include "links/fav_record.h"
#include "links/file_pieces.h"
#include "text/text.h"

namespace {

// Our own copies take turns: each holds a lock on the folder of the file from its look at the
// file to the end of its write, so two saves never cross. An editor takes no lock; the stamp
// check catches it afterwards.
class FolderLock {
public:
    explicit FolderLock(const std::string& file) {
        const size_t slash = file.rfind('/');
        const std::string folder = slash == std::string::npos ? "." : file.substr(0, slash + 1);
        fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd_ < 0) return;
        // A copy that hangs while holding the lock must not hang us too: after a few seconds
        // we go on without it.
        for (int tries = 0; tries < 500; ++tries) {
            if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return;
            if (errno != EWOULDBLOCK && errno != EINTR) return;
            ::usleep(10'000);
        }
    }
    ~FolderLock() {
        if (fd_ >= 0) ::close(fd_);  // closing lets go of the lock
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int fd_ = -1;
};

}  // namespace

LoadResult::Status LinkFileSync::load(const std::string& path, LinkList& links,
                                      std::string& error) {
    LoadResult r = loadLinksFile(path);
    if (r.status == LoadResult::Failed) {
        loadError_ = error = r.error;
        return r.status;
    }
    loadError_.clear();
    stamp_ = r.stamp;
    if (r.status == LoadResult::Loaded) links.assignContent(std::move(r.content));
    rebase(links);
    return r.status;
}

void LinkFileSync::rebase(const LinkList& links) {
    baseArena_ = links.arena();
    baseSlotCount_ = links.slotCount();
    base_ = links.slotOrder();
}

LinkFileSync::Changes LinkFileSync::changesSinceBase(const LinkList& links) const {
    Changes c;
    if (links.arena() != baseArena_) {
        // Nothing of this list was ever read or written: all of it is ours to add.
        for (int i = 0; i < links.size(); ++i) c.added.push_back(links.line(i));
        markNewPaths(links, c);
        return c;
    }
    for (int i = 0; i < links.size(); ++i)
        if (links.slotAt(i) >= baseSlotCount_) c.added.push_back(links.line(i));
    for (LinkList::Slot s : base_)
        if (links.positionOf(s) < 0) c.removed.push_back(links.slotText(s));
    if (c.added.empty() || c.removed.empty()) {
        markNewPaths(links, c);
        return c;
    }

    // A line rewritten with the very same text is no change.
    std::unordered_map<std::string_view, int> removedCount, cancelled;
    for (std::string_view r : c.removed) ++removedCount[r];
    std::vector<std::string_view> added;
    for (std::string_view a : c.added) {
        auto it = removedCount.find(a);
        if (it != removedCount.end() && it->second > 0) {
            --it->second;
            ++cancelled[a];
        } else {
            added.push_back(a);
        }
    }
    std::vector<std::string_view> removed;
    for (std::string_view r : c.removed) {
        auto it = cancelled.find(r);
        if (it != cancelled.end() && it->second > 0)
            --it->second;
        else
            removed.push_back(r);
    }
    c.added = std::move(added);
    c.removed = std::move(removed);
    markNewPaths(links, c);
    return c;
}

void LinkFileSync::markNewPaths(const LinkList& links, Changes& c) const {
    c.pathIsNew.assign(c.added.size(), true);
    if (c.added.empty() || links.arena() != baseArena_) return;
    std::unordered_multimap<std::string, size_t> byPath;
    for (size_t k = 0; k < c.added.size(); ++k)
        byPath.emplace(text::toUpper(fieldOf(c.added[k], 0)), k);
    std::string path, scratch;
    for (LinkList::Slot s : base_) {
        const std::string_view upper = links.upperField(s, 0, scratch);
        path.assign(upper.data(), upper.size());
        auto [from, to] = byPath.equal_range(path);
        for (auto it = from; it != to; ++it) c.pathIsNew[it->second] = false;
    }
}

bool writeLinkContent(const LinkList& links, const PutPiece& put) {
    for (LinkList::Slot s : links.slotOrder())
        if (!put(links.slotText(s)) || !put(std::string_view("\n", 1))) return false;
    return true;
}

namespace {

// Lines is LinkList or FileLines: all a merge reads of theirs is its lines.
template <class Lines>
BigString mergeOnto(const Lines& theirs, const LinkFileSync::Changes& changes) {
    const std::vector<std::string_view>& added = changes.added;
    const std::vector<std::string_view>& removed = changes.removed;
    // Where theirs holds the texts we touched; first occurrence at the back.
    std::unordered_map<std::string_view, std::vector<int>> where;
    for (std::string_view t : removed) where[t];
    for (std::string_view t : added) where[t];
    for (int i = theirs.size() - 1; i >= 0; --i) {
        auto it = where.find(theirs.line(i));
        if (it != where.end()) it->second.push_back(i);
    }
    auto takePosition = [&](std::string_view text) {
        auto it = where.find(text);
        if (it == where.end() || it->second.empty()) return -1;
        const int at = it->second.back();
        it->second.pop_back();
        return at;
    };

    std::unordered_multimap<std::string_view, size_t> addedByPath;
    for (size_t k = 0; k < added.size(); ++k) addedByPath.emplace(fieldOf(added[k], 0), k);
    std::vector<bool> addedUsed(added.size());
    auto takeSamePath = [&](std::string_view line) -> std::optional<size_t> {
        auto [from, to] = addedByPath.equal_range(fieldOf(line, 0));
        for (auto it = from; it != to; ++it) {
            if (addedUsed[it->second]) continue;
            addedUsed[it->second] = true;
            return it->second;
        }
        return std::nullopt;
    };

    constexpr int kKeep = -1, kGone = -2;
    std::vector<int> fate(static_cast<size_t>(theirs.size()), kKeep);  // or an index of added
    std::vector<std::string_view> appended;
    for (std::string_view r : removed) {
        const std::optional<size_t> rewritten = takeSamePath(r);
        const int at = takePosition(r);
        if (at >= 0)
            fate[static_cast<size_t>(at)] = rewritten ? static_cast<int>(*rewritten) : kGone;
        else if (rewritten)
            appended.push_back(added[*rewritten]);  // they changed or removed it; keep ours
    }
    // The duplicate rule: a link or folder line of ours whose Path was new to us is not
    // added where the merged file holds that Path already, theirs or one appended before.
    auto underRule = [&](size_t k) {
        if (k >= changes.pathIsNew.size() || !changes.pathIsNew[k]) return false;
        const std::string_view tag = fieldOf(added[k], 1);
        return !(tag == ".text" || tag.starts_with('-'));
    };
    std::unordered_set<std::string> heldPaths;  // upper-cased
    {
        std::unordered_set<std::string> wanted;
        for (size_t k = 0; k < added.size(); ++k)
            if (!addedUsed[k] && underRule(k)) wanted.insert(text::toUpper(fieldOf(added[k], 0)));
        // Their file is read for the Paths only when we have such a line at all.
        std::string upper;
        for (int i = 0; !wanted.empty() && i < theirs.size(); ++i) {
            upper.clear();
            text::appendUpper(fieldOf(theirs.line(i), 0), upper);
            if (wanted.count(upper)) heldPaths.insert(upper);
        }
    }
    auto dropsAsDuplicate = [&](size_t k) {
        return underRule(k) && !heldPaths.insert(text::toUpper(fieldOf(added[k], 0))).second;
    };
    for (size_t k = 0; k < added.size(); ++k) {
        if (addedUsed[k]) continue;
        if (takePosition(added[k]) >= 0) continue;  // the same line is there already
        if (dropsAsDuplicate(k)) continue;
        appended.push_back(added[k]);
    }

    // Not named emit: Qt defines that as an empty macro, which would silently drop every line.
    auto forEachOut = [&](auto&& put) {
        for (int i = 0; i < theirs.size(); ++i) {
            const int f = fate[static_cast<size_t>(i)];
            if (f != kGone) put(f == kKeep ? theirs.line(i) : added[static_cast<size_t>(f)]);
        }
        for (std::string_view a : appended) put(a);
    };
    // Sized first: growing by doubling would hold two copies of the whole file at once.
    size_t total = 0;
    forEachOut([&](std::string_view line) { total += line.size() + 1; });
    BigString out;
    out.reserve(total);
    forEachOut([&](std::string_view line) {
        out += line;
        out += '\n';
    });
    return out;
}

}  // namespace

BigString LinkFileSync::merge(const LinkList& theirs, const Changes& changes) {
    return mergeOnto(theirs, changes);
}

LinkFileSync::Outcome LinkFileSync::write(const std::string& path, const LinkList& links) {
    // From where the lines lie: a joined copy would cost as much memory as the file again.
    const std::string error = saveLinksFile(path, links, &stamp_);
    if (!error.empty()) return {error};
    rebase(links);
    return {};
}

LinkFileSync::Outcome LinkFileSync::save(const std::string& path, LinkList& links) {
    if (loadFailed()) {
        return {msg("unread-refusal",
                    "it could not be read at start ({reason}), so it is not written over; the "
                    "change is kept until the program closes",
                    {{"reason", loadError_}})};
    }
    const WriteTarget target = writeTargetOf(path);
    if (!target.error.empty()) return {target.error};
    FolderLock lock(target.path);

    const FileStamp now = fileStampOf(path);
    // Unchanged since we saw it, or gone: what we hold is the whole truth.
    if (now == stamp_ || !now.exists) return write(path, links);

    LoadResult theirs = loadLinksFile(path);
    if (theirs.status == LoadResult::Failed)
        return {msg("changed-unreadable",
                    "it was changed by another program and cannot be read again ({reason})",
                    {{"reason", theirs.error}})};
    if (theirs.status == LoadResult::Missing) return write(path, links);
    // Their file as bare lines is enough to merge onto.
    BigString merged = mergeOnto(FileLines(theirs.content), changesSinceBase(links));
    theirs.content = BigString();
    const std::string error = saveLinksFile(path, merged, &stamp_);
    if (!error.empty()) return {error};
    links.assignContent(std::move(merged));
    rebase(links);
    return {"", true};
}

LinkFileSync::Outcome LinkFileSync::takeIn(const std::string& path, LinkList& links,
                                           bool& changed) {
    changed = false;
    if (loadFailed()) return {};
    const FileStamp now = fileStampOf(path);
    if (!now.exists || now == stamp_) return {};
    if (!changesSinceBase(links).empty()) {
        Outcome o = save(path, links);
        changed = o.merged;
        return o;
    }
    LoadResult theirs = loadLinksFile(path);
    // Unreadable for now: the next save says so, or a later change brings it back.
    if (theirs.status != LoadResult::Loaded) return {};
    stamp_ = theirs.stamp;
    links.assignContent(std::move(theirs.content));
    rebase(links);
    changed = true;
    return {};
}
