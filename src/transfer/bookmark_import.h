#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/big_alloc.h"
#include "links/line_batch.h"
#include "links/link_list.h"
#include "transfer/bookmark_html.h"
#include "transfer/link_dates.h"

struct ImportCounts {
    int64_t imported = 0;
    int64_t present = 0;  // already in the list, or earlier in the same import
    int64_t skipped = 0;  // not a web address or a local file, or beyond all reason long
    bool operator==(const ImportCounts&) const = default;
};

// "Imported 1,204 links; 37 already present; 3 skipped"
std::string importNotice(const ImportCounts& c);
// 1204 -> "1,204"
std::string groupedNumber(int64_t n);

// The Path a bookmark's address stands for, and whether it is a web link (else a ".dir"
// path); empty when the address is to be skipped.
struct ImportTarget {
    std::string path;
    bool web = false;
};
ImportTarget importTarget(std::string_view address);
// The same into t, whose room is used again; false when the address is to be skipped.
bool importTargetInto(std::string_view address, ImportTarget& t);

// Turns imported bookmarks into new link lines, nothing else: the list is only read. A web
// address (http, https, ftp) becomes an ordinary link whose Tag holds title, folders and tags
// (link_tag.h); a file:// address becomes a ".dir" line for its local path, as a file or
// folder bookmark is kept; anything else (javascript:, place:, data:, about:, ...) is skipped
// and counted. An address the list already holds (compared as FindByPath compares) or one met
// before in the same import is added once.
//
// Collecting needs no list, so it can run on a worker while the window goes on; dropPresent()
// then compares with the list as it is at that moment (on the thread that owns it), at one
// hash per line: the list's Paths are hashed once.
class ImportCollector {
public:
    // now: the timestamp of bookmarks whose source gave no date.
    explicit ImportCollector(std::string now);

    const std::string& now() const { return now_; }
    // Room for the lines of a source of this many bytes, before the buffer grows.
    void expectSourceBytes(size_t bytes);
    void add(const ImportedBookmark& b);
    // Takes the lines of a collector that read the rest of the same source, after this one's:
    // as if this one had read it all (an address of both is counted once, as present).
    void appendLater(ImportCollector& later);
    // Drops the lines whose Path the list holds already, counting them as present. The list's
    // Paths are looked up in this import's keys, not the other way round: a table of the new
    // keys stays in the cache, one of a million Paths would not.
    void dropPresent(const LinkList& links);

    // The new lines end to end, for a list to take over (LinkList::appendBatch).
    LineBatch& batch() { return batch_; }
    // A copy of each, for a caller that wants them one by one.
    std::vector<std::string> lines() const { return batch_.copyLines(); }
    const ImportCounts& counts() const { return counts_; }

private:
    // The Path of a kept line: its text up to the first "^", which no Path holds.
    std::string_view pathOf(uint32_t line) const {
        const std::string_view l = batch_.line(line);
        return l.substr(0, l.find('^'));
    }
    // Whether the upper-cased Path of a kept line is k.
    bool upperPathIs(uint32_t line, std::string_view k) const;
    // The kept line whose key hashes to h and for which same(line) holds, or none. same is
    // asked only when the hashes' upper halves agree: for a real duplicate, nearly never else.
    template <class Same>
    std::optional<uint32_t> find(uint64_t h, Same same) const;
    void insert(uint64_t h, uint32_t line);
    // Keeps batch_'s last line, whose key hashes to h.
    void keepKey(uint64_t h);
    void grow();

    std::string now_;
    LinkDates dates_;
    LineBatch batch_;
    // Per line the hash of its upper-cased Path, and an open addressing table by that hash:
    // in each entry the hash's upper half beside the line number + 1 (0: empty). A probe
    // compares the halves in the table itself and looks at a line only when they agree: a
    // look-up of a Path that is not there, as most of a big list's are, touches one place in
    // memory. The keys themselves are not kept: the lines hold the Paths.
    BigVector<uint64_t> keyHash_;
    BigVector<uint64_t> table_;
    // Scratch of add() and of the comparisons, kept from bookmark to bookmark.
    std::string upper_, line_;
    mutable std::string compared_;
    ImportTarget target_;
    ImportCounts counts_;
};

// The local path of a file:// address, percent-decoded to bytes; "" when it is none.
std::string pathOfFileUrl(std::string_view url);
