#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/change_stamp.h"
#include "links/link_list.h"

// The lines a search found, in LinkList order. Rows hold arena slots, not copies: a slot's
// text never changes, so a result that is not rebuilt after an edit still shows the lines it
// found, exactly as a list of copies would.
class ResultList {
public:
    int size() const { return static_cast<int>(slots_.size()); }
    bool empty() const { return slots_.empty(); }
    void clear() {
        if (!slots_.empty()) stamp_.touch();
        slots_.clear();
    }
    std::string_view operator[](int row) const { return links_->slotText(slot(row)); }
    LinkList::Slot slot(int row) const { return slots_[static_cast<size_t>(row)]; }

    void assign(const LinkList& links, BigVector<LinkList::Slot> rows) {
        // The same lines of the same arena again (a search typed on, a list sorted anew
        // without a change): nothing new to read, the stamp stays.
        if (links_ != &links || arena_ != links.arena() || slots_ != rows) stamp_.touch();
        links_ = &links;
        arena_ = links.arena();
        slots_ = std::move(rows);
    }
    // Highest row whose line equals text byte for byte, or -1.
    int lastRowOf(std::string_view text) const {
        const uint32_t h = LinkList::hashOf(text);
        for (int r = size() - 1; r >= 0; --r)
            if (links_->slotHash(slot(r)) == h && (*this)[r] == text) return r;
        return -1;
    }
    // Changes whenever the rows change; a copy keeps it.
    uint64_t stamp() const { return stamp_.value(); }
    std::vector<std::string> copyLines() const {
        std::vector<std::string> out;
        out.reserve(slots_.size());
        for (auto s : slots_) out.emplace_back(links_->slotText(s));
        return out;
    }

private:
    const LinkList* links_ = nullptr;
    uint64_t arena_ = 0;
    BigVector<LinkList::Slot> slots_;
    ChangeStamp stamp_;
};
