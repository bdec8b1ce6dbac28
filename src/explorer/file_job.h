#pragma once

#include <QObject>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

// What one long job (a digest, a tree delete, a copy across devices) shares with the window:
// the worker counts its progress here, the window reads the counts for its progress line and
// sets cancel on Esc. The worker looks at cancel between two blocks or two entries, so a
// cancel takes effect within one step.
struct JobControl {
    std::atomic<int64_t> done{0};
    std::atomic<int64_t> total{0};  // 0 when the work cannot know it beforehand
    std::atomic<bool> cancel{false};

    bool cancelled() const { return cancel.load(std::memory_order_relaxed); }
    void add(int64_t n) { done.fetch_add(n, std::memory_order_relaxed); }
};

// Where long work runs: a digest, a tree delete, a copy across devices, an image export.
// finish always runs on the thread that called start, so it may touch the model and the
// window.
//
// The contract every job keeps: its work looks at its own cancel flag between two steps (a
// block, an entry, a row), so a cancel takes effect within one step; its finish runs once,
// after the work, and never after the runner is gone.
class JobRunner {
public:
    virtual ~JobRunner() = default;
    virtual void start(std::function<void()> work, std::function<void()> finish) = 0;
    // Waits for the work under way and runs its finish now instead of from the event loop:
    // for a caller that must show the outcome at once (tests among them).
    virtual void finishNow() {}
};

// Runs work and finish at once in the caller: unit tests and the benchmark.
class InlineJobRunner : public JobRunner {
public:
    void start(std::function<void()> work, std::function<void()> finish) override {
        work();
        finish();
    }
};

// Runs work on a thread of its own and hands finish back through the event loop of the
// thread this object lives in. One job at a time: start waits for the work before (whose
// finish still comes, in order). Destroying the runner waits for the work in hand, so a
// job's work must watch its cancel flag; a finish not yet delivered is dropped with the object.
// The program's exit bounds that wait (main.cpp).
class ThreadJobRunner : public QObject, public JobRunner {
public:
    ~ThreadJobRunner() override {
        if (worker_.joinable()) worker_.join();
    }

    void start(std::function<void()> work, std::function<void()> finish) override {
        if (worker_.joinable()) worker_.join();
        auto job = std::make_shared<Finish>(std::move(finish));
        current_ = job;
        worker_ = std::thread([this, work = std::move(work), job]() mutable {
            work();
            QMetaObject::invokeMethod(
                this,
                [this, job] {
                    if (current_ == job && worker_.joinable()) worker_.join();
                    deliver(*job);
                },
                Qt::QueuedConnection);
        });
    }

    void finishNow() override {
        if (worker_.joinable()) worker_.join();
        if (current_) deliver(*current_);
    }

private:
    struct Finish {
        explicit Finish(std::function<void()> f) : run(std::move(f)) {}
        std::function<void()> run;
        bool done = false;
    };
    static void deliver(Finish& f) {
        if (f.done) return;
        f.done = true;
        f.run();
    }

    std::shared_ptr<Finish> current_;  // the last job started; touched on this thread only
    std::thread worker_;
};
