#pragma once

// The helpers of io may start threads: the thread check must pass over this one.
#include <thread>

inline void helperStartsThread() {
    std::thread([] {}).join();
}
