#pragma once

#include <functional>
#include <thread>
#include <utility>

// One step of start-up run on the second core while the main thread does something else, for
// a result the main thread needs a little later (the font configuration, read while Qt
// connects to the display).
//
// Its contract: the step cannot be cancelled, so it is short and local (reading the system's
// own configuration files, no network, no user files). wait() joins it; the owner calls it at
// the point where it needs the result, before its event loop starts, so neither the window nor
// the program's exit ever waits on it. A step that blocked would have held the main thread as
// long had it run there. The destructor waits too, for an owner that returns early.
class HeadStart {
public:
    explicit HeadStart(std::function<void()> step) : thread_(std::move(step)) {}
    ~HeadStart() { wait(); }
    HeadStart(const HeadStart&) = delete;
    HeadStart& operator=(const HeadStart&) = delete;

    // Returns once the step has; what it wrote is then visible to the caller.
    void wait() {
        if (thread_.joinable()) thread_.join();
    }

private:
    std::thread thread_;
};
