#pragma once

#include <QObject>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "io/leavable_thread.h"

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

// The job with a finish, one of the three ways this program starts a thread (beside the
// leavable worker of leavable_thread.h and the split pass of two_parts.h). Long work runs here:
// a digest, a tree delete, a copy across devices, an image export, a bookmark import or
// export. finish always runs on the thread that called start, so it may touch the model and
// the window.
//
// The contract every job keeps: its work looks at its own cancel flag between two steps (a
// block, an entry, a row), so a cancel takes effect within one step; its finish runs once,
// after the work, and never after the runner is gone. A job held in a system call that does
// not answer its cancel within a moment may be left behind: its finish then never runs.
class JobRunner {
public:
    virtual ~JobRunner() = default;
    virtual void start(std::function<void()> work, std::function<void()> finish) = 0;
    // The typed form: work returns its outcome and finish takes it, so no caller keeps a slot
    // of its own for the worker to write into. The outcome is handed over only when finish
    // runs; one left behind goes with its work.
    template <class R>
    void start(std::function<R()> work, std::function<void(R)> finish) {
        auto outcome = std::make_shared<std::optional<R>>();
        start(
            std::function<void()>([outcome, work = std::move(work)] { outcome->emplace(work()); }),
            std::function<void()>(
                [outcome, finish = std::move(finish)] { finish(std::move(**outcome)); }));
    }
    // Waits for the work under way and runs its finish now instead of from the event loop:
    // for a caller that must show the outcome at once (tests among them).
    virtual void finishNow() {}
    // After a cancel: waits up to wait for the work to end. True when it did (its finish
    // comes as usual); false when it is held in a system call and was left behind, so its
    // finish never runs and the next start need not wait for it.
    virtual bool settle(std::chrono::milliseconds wait) {
        (void)wait;
        return true;
    }
};

// Runs work and finish at once in the caller: unit tests and the benchmark.
class InlineJobRunner : public JobRunner {
public:
    using JobRunner::start;
    void start(std::function<void()> work, std::function<void()> finish) override {
        work();
        finish();
    }
};

// Runs work on a thread of its own and hands finish back through the event loop of the
// thread this object lives in. One job at a time: start waits for the work before (whose
// finish still comes, in order). A job that does not end within a moment of its cancel, at
// the next start or when the runner goes away, is left behind (see LeavableThread) and its
// finish never comes, so a worker held in a system call can hold neither the window nor the
// program's exit; the work must keep alive whatever it touches. A finish not yet delivered
// is dropped with the object.
class ThreadJobRunner : public QObject, public JobRunner {
public:
    using JobRunner::start;
    ~ThreadJobRunner() override {
        cut();
        worker_.leaveBy(std::chrono::steady_clock::now() + kWorkerMoment);
    }

    void start(std::function<void()> work, std::function<void()> finish) override {
        settle(kWorkerMoment);
        auto job = std::make_shared<Finish>(std::move(finish));
        current_ = job;
        link_ = std::make_shared<Link>();
        link_->runner = this;
        worker_ = LeavableThread([link = link_, work = std::move(work), job]() mutable {
            work();
            std::lock_guard lock(link->m);
            if (!link->runner) return;  // left behind: nobody to tell
            QMetaObject::invokeMethod(
                link->runner,
                [link, job] {
                    ThreadJobRunner* self = link->runner;  // read on the runner's own thread
                    if (!self) return;
                    if (self->current_ == job) self->worker_.join();
                    deliver(*job);
                },
                Qt::QueuedConnection);
        });
    }

    void finishNow() override {
        worker_.join();
        if (current_) deliver(*current_);
    }

    bool settle(std::chrono::milliseconds wait) override {
        if (worker_.leaveBy(std::chrono::steady_clock::now() + wait)) return true;
        cut();
        return false;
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
    // One job's way back to the runner, cut when the job is left behind.
    struct Link {
        std::mutex m;
        ThreadJobRunner* runner = nullptr;
    };
    void cut() {
        if (!link_) return;
        std::lock_guard lock(link_->m);
        link_->runner = nullptr;
    }

    std::shared_ptr<Finish> current_;  // the last job started; touched on this thread only
    std::shared_ptr<Link> link_;
    LeavableThread worker_;
};
