#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/big_alloc.h"
#include "links/fav_record.h"
#include "links/line_batch.h"
#include "links/sort_key.h"

class LinkSnapshot;

// The program's own lines, told by their Tag (upper-cased): settings lines ("-SETTINGS-...")
// and the translation lines that hold display texts ("-TRANSLATION-...").
enum class OwnKind : uint8_t { Settings, Translation };
struct OwnLine {
    int position;
    OwnKind kind;
};

// Every line of links.txt, in order, as bytes.
//
// Lines live in an append-only arena: a line, once stored, is never changed or moved, and is
// known by its slot number. The list itself is the order of slots, so a sort moves numbers,
// not text, and a result list that holds slots stays readable after the list changes.
// Searches and lookups compare upper-cased text. An ASCII needle is matched in the arena
// itself, letters in either case, which costs no more than a plain scan: an ASCII line
// upper-cases letter for letter, and so do the ASCII runs of nearly every other line. The few
// lines where a character upper-cases into ASCII ("ß" into "SS") keep an upper-cased copy.
// A needle with other bytes is looked for by a piece that every line holding it must hold
// (see upper_needle.h); only the lines that hold that piece are upper-cased and searched.
// Replaced and deleted lines stay in the arena as garbage; a session's edits add only a few
// kilobytes of it.
class LinkList {
public:
    using Slot = uint32_t;
    static constexpr Slot kNoSlot = UINT32_MAX;

    LinkList() = default;
    // Buffers a snapshot still reads outlive the list (link_snapshot.h).
    ~LinkList();
    LinkList(LinkList&&) noexcept = default;
    LinkList& operator=(LinkList&&) = delete;
    LinkList(const LinkList&) = delete;
    LinkList& operator=(const LinkList&) = delete;

    int size() const { return static_cast<int>(order_.size()); }
    bool empty() const { return order_.empty(); }
    bool valid(int i) const { return i >= 0 && i < size(); }
    std::string_view line(int i) const { return slotText(slotAt(i)); }
    std::string upperLine(int i) const { return slotUpper(slotAt(i)); }
    Slot slotAt(int i) const { return order_[static_cast<size_t>(i)]; }
    const BigVector<Slot>& slotOrder() const { return order_; }
    std::string_view slotText(Slot s) const;
    std::string slotUpper(Slot s) const;
    // Field n of the upper-cased line; ASCII lines are upper-cased into scratch, which the
    // answer may point into.
    std::string_view upperField(Slot s, int n, std::string& scratch) const;
    uint32_t slotHash(Slot s) const { return hash_[s]; }
    // Position of a slot in the list, or -1 once it was replaced or deleted.
    int positionOf(Slot s) const;

    // Both start a new arena: slots taken from the old one mean nothing afterwards.
    void assign(const std::vector<std::string>& lines);
    // Takes the whole file as it was read and splits it at LF, CR LF and lone CR.
    void assignContent(BigString content);
    void clear() { assign({}); }
    void append(std::string_view line);
    // Many lines at once (an import): the arena and the tables grow once for all of them.
    void appendLines(const std::vector<std::string>& lines);
    // The same for lines made in one buffer, which is left empty: a list that has never held a
    // line takes the buffer over, any other copies it once.
    void appendBatch(LineBatch& batch);
    void replace(int i, std::string_view line);
    void remove(int i);
    // Reorders so that new line k is old line order[k]; order is a permutation.
    void reorder(const BigVector<uint32_t>& order);

    // The order the last sort left, kept so that a change costs a few binary searches instead
    // of a sort. orderKey() is what that sort noted with markOrdered(), none once the list was
    // loaded or reordered since. Only the lines appended or stored over another since then
    // can be out of place: removing a line keeps the order of the rest.
    void markOrdered(SortKey key);
    std::optional<SortKey> orderKey() const { return orderKey_; }
    // Takes the out-of-place lines out of the list and returns them, in the order they were
    // stored; insertSlot() then puts each back at its place.
    std::vector<Slot> takeOutOfPlace();
    size_t outOfPlaceCount() const { return outOfPlace_.size(); }
    void insertSlot(int position, Slot s);
    // The list becomes these slots in this order: the ones it holds and the ones taken out,
    // each once.
    void setSlotOrder(BigVector<Slot> order);

    std::vector<std::string> copyLines() const;
    // Every line followed by LF, as links.txt holds them.
    BigString content() const;
    // The lines in their order now, for a worker to read while the list goes on changing
    // (link_snapshot.h): a copy of the order, four bytes a line. Not const: from now on the
    // list keeps every buffer the snapshot reads.
    LinkSnapshot snapshot();

    // Five empty fields for an index out of range.
    FavRecord readLink(int i) const;

    // Last line whose Path (Tag) equals text after upper-casing both, or -1.
    int findByPath(std::string_view text) const;
    int findByTag(std::string_view text) const;
    // Path of the "-translation-" line for name, or "".
    std::string translate(std::string_view name) const;
    // Value of a settings key: Path of the last line whose Tag is key, or "".
    std::string valueOf(std::string_view key) const;
    // Last position whose line equals text byte for byte, or -1.
    int lastIndexOf(std::string_view text) const;
    // The same for the line a slot holds; immediate when no other line has the same text.
    int lastIndexOfSlot(Slot s) const;
    // Changes with every edit and every sort; caches compare it.
    uint64_t version() const { return version_; }
    // Names the arena; a new one (assign) gets a name no list has had, so slots remembered
    // from before can be told apart. Slots below slotCount() at some moment are the lines
    // stored up to then: the arena only grows.
    uint64_t arena() const { return arena_; }
    Slot slotCount() const { return static_cast<Slot>(position_.size()); }

    // Positions, ascending, of the lines whose upper-cased text contains upperNeedle.
    std::vector<int> indexesContaining(std::string_view upperNeedle) const;

    // The own lines in the list now, by ascending position. A new arena is scanned for them
    // once; after that only the lines stored since are looked at, so the answer costs about
    // as much as there are own lines: a few hundred, whatever the size of the list.
    std::vector<OwnLine> ownLines() const;
    // The kind of a line whose upper-cased Tag is upperTag, or none for a link.
    static std::optional<OwnKind> ownKindOfTag(std::string_view upperTag);

    static uint32_t hashOf(std::string_view s);

private:
    Slot addSlot(std::string_view line);
    // Keeps the upper-cased copy of slot s when its line gains ASCII by upper-casing.
    void addUpper(Slot s, std::string_view line);
    // The upper-cased copy of slot s, or none for a line that keeps none.
    std::optional<std::string_view> keptUpper(Slot s) const { return oddUpper_.find(s); }
    void renumberFrom(size_t position);
    void noteOutOfPlace(Slot s);
    int findByField(std::string_view text, int field) const;
    // Calls hit(slot) for every slot in [first, last) whose upper-cased line contains the
    // needle, once each, in no particular order.
    template <class F>
    void forEachSlotContaining(std::string_view upperNeedle, Slot first, Slot last, F&& hit) const;
    // The same for a needle that is not pure ASCII, in the lines without a kept copy.
    template <class F>
    void forEachUnkeptContaining(std::string_view upperNeedle, Slot first, Slot last,
                                 F&& hit) const;
    void findTwins() const;
    // The arena and its per-slot tables only grow, so a snapshot reads them in place. What
    // would free or overwrite a buffer a snapshot still reads (growing by copying, a new
    // arena, the list's end) hands the buffer to the snapshots' keeper instead.
    struct Readers;
    bool beingRead() const;
    void keepForReaders(size_t moreBytes, size_t moreSlots);
    void giveBuffersToReaders();

    BigString text_;
    BigVector<uint64_t> textStart_;  // per slot
    BigVector<uint32_t> textLen_;    // per slot
    // Upper-cased copies of lines, end to end with "\n" between, in slot order.
    struct UpperCopies {
        BigString text;
        BigVector<Slot> owners;     // ascending
        BigVector<uint64_t> start;  // per copy, plus the end of text last
        void clear();
        // room: what to make room for when the first copy comes.
        void add(Slot s, std::string_view upperLine, size_t room);
        std::optional<std::string_view> find(Slot s) const;
        // Calls hit(slot) once for every copy of a slot in [first, last) holding the needle.
        template <class F>
        void scan(std::string_view needle, Slot first, Slot last, F&& hit) const;
    };
    // The lines whose ASCII is not their own upper-cased, run for run, because a character
    // became ASCII ("ß" made "SS"). Every needle scans these instead of their place in the
    // arena.
    UpperCopies oddUpper_;
    BigVector<uint32_t> hash_;      // per slot
    BigVector<Slot> order_;         // position -> slot
    BigVector<uint32_t> position_;  // slot -> position, kNoSlot when gone
    uint64_t version_ = 0;
    std::optional<SortKey> orderKey_;
    std::vector<Slot> outOfPlace_;
    uint64_t arena_ = newArenaName();
    static uint64_t newArenaName();

    // Settings and display texts are looked up by Tag again and again; the answers hold
    // until the list changes.
    mutable std::unordered_map<std::string, int> tagLookups_;
    mutable uint64_t tagLookupsVersion_ = UINT64_MAX;
    // The own lines' slots, ascending, and their kinds, for the slots below ownCheckedTo_ of
    // arena ownArena_.
    void findNewOwnLines() const;
    mutable std::vector<Slot> ownSlots_;
    mutable std::vector<OwnKind> ownKinds_;
    mutable Slot ownCheckedTo_ = 0;
    mutable uint64_t ownArena_ = 0;
    // Per slot: whether some other line has the same hash, so it may have an equal twin.
    mutable BigVector<uint8_t> twin_;
    mutable uint64_t twinVersion_ = UINT64_MAX;
    // Scratch of the search, kept between searches: fresh memory costs more than the scan.
    mutable std::vector<uint32_t> foundLow_, foundHigh_;
    mutable BigVector<uint64_t> foundBits_;
    std::shared_ptr<Readers> readers_;  // of the snapshots; none before the first
};

const char* findBytes(const char* hay, size_t hayLen, std::string_view needle);
// The first place where hay holds upperNeedle, an upper-cased ASCII text, once hay's a..z are
// upper-cased.
const char* findFolded(const char* hay, size_t hayLen, std::string_view upperNeedle);
