/*
 * Publishes a count of finished rows that waiting threads check first without the lock, then under
 * it.
 */
#include "viewers/arriving_rows.h"

void ArrivingRows::arrived(int rows) {
    {
        // Stored under the mutex, so a waiter between its check and its sleep cannot miss the
        // notify.
        std::lock_guard lock(mutex_);
        done_.store(rows, std::memory_order_release);
    }
    moved_.notify_all();
}

void ArrivingRows::stop() {
    {
        std::lock_guard lock(mutex_);
        stopped_ = true;
    }
    moved_.notify_all();
}

bool ArrivingRows::waitFor(int y) {
    if (done_.load(std::memory_order_acquire) > y) return true;
    std::unique_lock lock(mutex_);
    moved_.wait(lock, [&] { return stopped_ || done_.load(std::memory_order_relaxed) > y; });
    return done_.load(std::memory_order_acquire) > y;
}
