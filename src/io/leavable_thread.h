#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <utility>

// How long an owner going away waits for a cancelled worker before leaving it behind.
inline constexpr std::chrono::milliseconds kWorkerMoment{250};

// The leavable worker, one of the three ways this program starts a thread (beside the job
// runner of file_job.h and the split pass of two_parts.h): a worker that may be left in a
// blocked call. A cancelled worker normally ends at its next step, but one held in a system
// call (a pipe nobody writes to, a network mount that went away) would hold the window or the
// program's exit forever if it were joined. So the owner waits a moment (kWorkerMoment) and
// then lets it go: the work must keep everything it touches alive itself (shared state, never
// the owner's members). An owner whose work does touch its members (the text viewer's line
// index and search) joins instead, every time, before it goes; that wait is at most one read
// after its cancel, and the program's exit bounds even that (main.cpp).
class LeavableThread {
public:
    LeavableThread() = default;
    // Not for a LeavableThread itself: the move constructor takes that.
    template <class Work>
    requires(!std::is_same_v<std::remove_cvref_t<Work>, LeavableThread>) explicit LeavableThread(
        Work&& work)
        : state_(std::make_shared<State>()) {
        thread_ = std::thread([state = state_, work = std::forward<Work>(work)]() mutable {
            work();
            std::lock_guard lock(state->m);
            state->ended = true;
            state->cv.notify_all();
        });
    }
    LeavableThread(LeavableThread&&) = default;
    LeavableThread& operator=(LeavableThread&& other) {
        if (this != &other) {
            leaveBy(std::chrono::steady_clock::now() + kWorkerMoment);
            state_ = std::move(other.state_);
            thread_ = std::move(other.thread_);
        }
        return *this;
    }
    ~LeavableThread() { leaveBy(std::chrono::steady_clock::now() + kWorkerMoment); }

    bool joinable() const { return thread_.joinable(); }
    // The work has returned.
    bool ended() const {
        if (!state_) return true;
        std::lock_guard lock(state_->m);
        return state_->ended;
    }
    // Waits for the work however long it takes.
    void join() {
        if (thread_.joinable()) thread_.join();
    }
    // Waits until deadline at most: joins a worker that ended (true), lets go of one that
    // did not (false). Nothing to wait for is true.
    bool leaveBy(std::chrono::steady_clock::time_point deadline) {
        if (!thread_.joinable()) return true;
        bool ended;
        {
            std::unique_lock lock(state_->m);
            ended = state_->cv.wait_until(lock, deadline, [&] { return state_->ended; });
        }
        if (ended)
            thread_.join();
        else
            thread_.detach();
        return ended;
    }

private:
    struct State {
        std::mutex m;
        std::condition_variable cv;
        bool ended = false;
    };
    std::shared_ptr<State> state_;
    std::thread thread_;
};

// The start and the going away of a worker that serves one job at a time over shared State
// (members ready, readyMutex, mutex, changed, pending, cancel, quit, and loop()).
template <class State>
LeavableThread startJobWorker(const std::shared_ptr<State>& s, std::function<void()> ready) {
    s->ready = std::move(ready);
    return LeavableThread([s] { s->loop(); });
}
// Cancels the job, drops the one waiting, and makes sure the worker never calls back into the
// owner again; a worker held in a system call is left behind with its state.
template <class State>
void stopJobWorker(State& s, LeavableThread& worker) {
    {
        std::lock_guard lock(s.mutex);
        s.quit = true;
        s.pending.reset();
        s.cancel = true;
    }
    s.changed.notify_all();
    {
        std::lock_guard lock(s.readyMutex);
        s.ready = nullptr;
    }
    worker.leaveBy(std::chrono::steady_clock::now() + kWorkerMoment);
}
