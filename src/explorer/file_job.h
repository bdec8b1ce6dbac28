#pragma once

#include <QObject>
#include <atomic>
#include <cstdint>
#include <functional>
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

// Where the long work of a file operation runs. finish always runs on the thread that called
// start, so it may touch the model and the window.
class JobRunner {
public:
    virtual ~JobRunner() = default;
    virtual void start(std::function<void()> work, std::function<void()> finish) = 0;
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
// thread this object lives in. One job at a time; destroying the runner waits for the work,
// and a finish not yet delivered is dropped with the object.
class ThreadJobRunner : public QObject, public JobRunner {
public:
    ~ThreadJobRunner() override {
        if (worker_.joinable()) worker_.join();
    }

    void start(std::function<void()> work, std::function<void()> finish) override {
        if (worker_.joinable()) worker_.join();
        worker_ = std::thread([this, work = std::move(work), finish = std::move(finish)]() mutable {
            work();
            QMetaObject::invokeMethod(
                this,
                [this, finish = std::move(finish)] {
                    if (worker_.joinable()) worker_.join();
                    finish();
                },
                Qt::QueuedConnection);
        });
    }

private:
    std::thread worker_;
};
