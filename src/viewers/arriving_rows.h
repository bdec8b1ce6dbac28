#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>

// Rows of a picture that another thread is filling from the top, for threads that use them
// as soon as they are there.
class ArrivingRows {
public:
    void arrived(int rows);  // rows are done from the top
    void stop();             // no more will come: failed or cancelled
    // Blocks until row y is done. False once stopped before that.
    bool waitFor(int y);

private:
    std::mutex mutex_;
    std::condition_variable moved_;
    std::atomic<int> done_{0};
    bool stopped_ = false;
};
