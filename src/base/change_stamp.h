#pragma once

#include <atomic>
#include <cstdint>

// Names the content of a list. A change drops the stamp (0) and the next reader gets a number
// no content in this process has had, so a copy or a swap carries the stamp of what it holds
// and two lists never share one by chance. Lists are filled on worker threads: the counter is
// shared, but a mutation itself only stores a 0.
class ChangeStamp {
public:
    void touch() { value_ = 0; }
    uint64_t value() const {
        if (value_ == 0) value_ = next().fetch_add(1, std::memory_order_relaxed) + 1;
        return value_;
    }

private:
    static std::atomic<uint64_t>& next() {
        static std::atomic<uint64_t> n{0};
        return n;
    }
    mutable uint64_t value_ = 0;
};
