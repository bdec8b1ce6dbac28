#pragma once

#include <atomic>
#include <memory>
#include <vector>

// Sets flag when the calling thread has ended, after the last thing it did. A test whose
// worker is left behind waits for that before what the worker touches goes away.
inline void setWhenThisThreadEnds(std::shared_ptr<std::atomic<bool>> flag) {
    struct AtThreadEnd {
        std::vector<std::shared_ptr<std::atomic<bool>>> flags;
        ~AtThreadEnd() {
            for (auto& f : flags) *f = true;
        }
    };
    thread_local AtThreadEnd atEnd;
    atEnd.flags.push_back(std::move(flag));
}
