#include "links/link_snapshot.h"

#include <algorithm>
#include <atomic>
#include <vector>

// The snapshots' keeper: how many read, and the buffers the list gave up meanwhile. Only the
// window's thread touches the buffers here; the readers only count down when done.
struct LinkList::Readers {
    std::atomic<int> count{0};
    std::vector<BigString> texts;
    std::vector<BigVector<uint64_t>> starts;
    std::vector<BigVector<uint32_t>> lens;
};

namespace {

// Moves c's elements into a new buffer with room for more, doubling, and gives the old one
// to kept: what points into it stays valid.
template <class C>
void growKeeping(C& c, size_t more, std::vector<C>& kept) {
    if (c.capacity() - c.size() >= more) return;
    C grown;
    grown.reserve(std::max(c.size() + more, c.capacity() * 2));
    grown.insert(grown.end(), c.begin(), c.end());
    kept.push_back(std::move(c));
    c = std::move(grown);
}

}  // namespace

LinkList::~LinkList() { giveBuffersToReaders(); }

// The count drops with a release when a snapshot ends: once it is seen at zero here, every
// read of the buffers is over.
bool LinkList::beingRead() const {
    return readers_ && readers_->count.load(std::memory_order_acquire) > 0;
}

void LinkList::keepForReaders(size_t moreBytes, size_t moreSlots) {
    if (!beingRead()) return;
    growKeeping(text_, moreBytes, readers_->texts);
    growKeeping(textStart_, moreSlots, readers_->starts);
    growKeeping(textLen_, moreSlots, readers_->lens);
}

void LinkList::giveBuffersToReaders() {
    if (!beingRead()) return;
    readers_->texts.push_back(std::move(text_));
    readers_->starts.push_back(std::move(textStart_));
    readers_->lens.push_back(std::move(textLen_));
    text_.clear();
    textStart_.clear();
    textLen_.clear();
}

LinkSnapshot LinkList::snapshot() {
    // A fresh keeper once nobody reads: what the last one kept goes.
    if (!beingRead()) readers_ = std::make_shared<Readers>();
    // Short text lives inside the string itself, where a move would take it away from the
    // snapshot's pointer: the arena goes to the heap first.
    if (text_.capacity() < 32) text_.reserve(32);
    LinkSnapshot snap;
    snap.order_ = order_;
    snap.text_ = text_.data();
    snap.start_ = textStart_.data();
    snap.len_ = textLen_.data();
    readers_->count.fetch_add(1, std::memory_order_relaxed);
    snap.keep_ = std::shared_ptr<void>(nullptr, [readers = readers_](void*) {
        readers->count.fetch_sub(1, std::memory_order_release);
    });
    return snap;
}
