#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "base/big_alloc.h"
#include "links/link_list.h"

// The lines of a LinkList in its order at one moment, for a worker: any thread may read them
// while the list goes on changing, sorting, loading another file, or ends. Taking one copies
// the order, four bytes a line (a few milliseconds for a million lines, where a copy of the
// text took a hundred and more); the bytes are read where the list keeps them. Its arena and
// tables only grow, and a buffer the list gives up while a snapshot reads it (a growth, a new
// arena, its end) is kept until the last copy of the snapshot ends.
class LinkSnapshot {
public:
    LinkSnapshot() = default;
    size_t size() const { return order_.size(); }
    std::string_view line(size_t i) const {
        const uint32_t s = order_[i];
        return {text_ + start_[s], len_[s]};
    }

private:
    friend class LinkList;
    BigVector<uint32_t> order_;
    const char* text_ = nullptr;
    const uint64_t* start_ = nullptr;
    const uint32_t* len_ = nullptr;
    std::shared_ptr<void> keep_;  // the list's promise; ends with the last copy
};
