#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/big_alloc.h"
#include "links/link_file.h"
#include "links/link_list.h"

// Keeps LinkList and links.txt in step, with other writers about: a second running copy, or
// the user's editor.
//
// It remembers how the file looked when we last read or wrote it (its stamp) and which lines
// LinkList held then (the base, as arena slots: the arena only grows, so a slot at or above
// the base's slot count is a line added or rewritten since, and a base slot no longer in the
// list was rewritten or removed). Before a save it looks at the file: when someone else has
// written it, it reads it again, applies our changes since the base onto what is there now,
// and writes that. It refuses to write over a file it could not read at all: a user's list
// we failed to see must never be replaced by the little we have in memory.
class LinkFileSync {
public:
    // Fills links from the file at path (Loaded). A missing file leaves links as they are and
    // is no error; a file that exists but cannot be read is Failed, error says why, and from
    // then on saves are refused.
    LoadResult::Status load(const std::string& path, LinkList& links, std::string& error);

    struct Outcome {
        std::string error;    // "" when links.txt now holds links
        bool merged = false;  // links were replaced by the merge with another writer's file
    };
    // Writes links to path, merging first when the file changed on disk since we last saw it.
    Outcome save(const std::string& path, LinkList& links);
    // Takes in what another writer saved while we were idle: true when links changed. Our own
    // changes not yet on disk (a save that failed) are merged and written too.
    Outcome takeIn(const std::string& path, LinkList& links, bool& changed);

    bool loadFailed() const { return !loadError_.empty(); }

    // Our changes since the base, as views of links' lines.
    struct Changes {
        std::vector<std::string_view> added;    // added, or the new text of a rewritten line
        std::vector<std::string_view> removed;  // removed, or the old text of a rewritten line
        // Per added line: no line we had read or written holds its Path.
        std::vector<bool> pathIsNew;
        bool empty() const { return added.empty() && removed.empty(); }
    };
    Changes changesSinceBase(const LinkList& links) const;

    // Applies changes onto the lines of theirs (the file as it is now) and returns the new
    // file content. A removed line goes where theirs still has it; a rewritten line (removed
    // and added with the same Path) takes its old place; added lines go to the end, unless
    // theirs holds the very same line already. The duplicate rule holds across writers too: a
    // link or folder line whose Path was new to us is not added when the merged file holds
    // that Path already (two copies capturing one address). Notes and settings lines, which
    // never had that rule, and Paths we knew are added as they are.
    static BigString merge(const LinkList& theirs, const Changes& changes);

private:
    Outcome write(const std::string& path, const LinkList& links);
    void rebase(const LinkList& links);
    // Fills c.pathIsNew: which added lines have a Path that no line of the base had.
    void markNewPaths(const LinkList& links, Changes& c) const;

    std::string loadError_;
    FileStamp stamp_;  // of the file as we last read or wrote it
    uint64_t baseArena_ = 0;
    LinkList::Slot baseSlotCount_ = 0;
    BigVector<LinkList::Slot> base_;
};
