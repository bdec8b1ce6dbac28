#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

#include "io/two_parts.h"

// Work cut into numbered pieces, made on two threads and handed on in order on the calling
// thread: while one piece goes to the disk, the next ones are being made, and the second
// processor makes every other piece.
//
//   make(k, slot, worker)  fills slot with piece k; worker (0 or 1) names the thread, for
//                          state each thread keeps of its own. False when k is the last piece
//                          wanted: the pieces after it are made no further, or dropped.
//   take(k, slot)          hands piece k on, in order, on the calling thread; false stops all.
//   stopped()              asked between pieces; true stops all.
//
// A slot is made on one thread and taken on another only through the lock, so its content
// needs none of its own. At most `window` pieces are made ahead of the one taken last.
// True when every wanted piece was taken.
template <class Slot, class Make, class Take, class Stopped>
bool makePiecesInOrder(size_t count, Make&& make, Take&& take, Stopped&& stopped,
                       size_t window = 4) {
    std::vector<Slot> ring(window);
    if (count < 2 || std::thread::hardware_concurrency() < 2) {
        for (size_t k = 0; k < count; ++k) {
            if (stopped()) return false;
            const bool more = make(k, ring[0], 0);
            if (!take(k, ring[0])) return false;
            if (!more) break;
        }
        return true;
    }
    std::vector<char> ready(window, 0);
    std::mutex m;
    std::condition_variable changed;
    size_t next = 0, taken = 0, end = count;
    bool halt = false;
    // Called with the lock held; makes piece k without it.
    auto makeOne = [&](size_t k, int worker, std::unique_lock<std::mutex>& lock) {
        lock.unlock();
        const bool more = make(k, ring[k % window], worker);
        lock.lock();
        ready[k % window] = 1;
        if (!more && k + 1 < end) end = k + 1;
        changed.notify_all();
    };
    auto mayMake = [&] { return next < end && next < taken + window; };
    bool ok = true;
    // The second part makes pieces; the first takes them in order and makes one itself when
    // the second is behind (or there is no second thread: then the first makes every piece).
    // The first part's end, and a throw from either, halts the other, so neither waits for
    // the other forever.
    auto halted = [&] {
        std::lock_guard<std::mutex> lock(m);
        halt = true;
        changed.notify_all();
    };
    runTwoParts(
        [&] {
            struct Halt {
                decltype(halted)& h;
                ~Halt() { h(); }
            } halting{halted};
            std::unique_lock<std::mutex> lock(m);
            while (taken < end && !halt) {
                if (stopped()) {
                    ok = false;
                    break;
                }
                const size_t at = taken % window;
                if (ready[at]) {
                    lock.unlock();
                    const bool took = take(taken, ring[at]);
                    lock.lock();
                    if (!took) {
                        ok = false;
                        break;
                    }
                    ready[at] = 0;
                    ++taken;
                    changed.notify_all();
                } else if (mayMake()) {
                    makeOne(next++, 0, lock);
                } else {
                    changed.wait(lock);
                }
            }
        },
        [&] {
            try {
                std::unique_lock<std::mutex> lock(m);
                for (;;) {
                    changed.wait(lock, [&] { return halt || next >= end || mayMake(); });
                    if (halt || next >= end) return;
                    makeOne(next++, 1, lock);
                }
            } catch (...) {
                halted();
                throw;
            }
        });
    return ok;
}
