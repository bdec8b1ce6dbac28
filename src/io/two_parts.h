#pragma once

#include <exception>
#include <system_error>
#include <thread>
#include <vector>

// The split pass, one of the three ways this program starts a thread (beside the job runner of
// file_job.h and the leavable thread of leavable_thread.h). A pass over many lines, rows or
// folders is cut into parts that write to places of their own; the parts run at once and the
// call returns when every part has ended. Nothing outlives the call, so the parts may touch the
// caller's locals, and nothing is cancelled from here: a part that may block for long (a read
// on a network file system) runs inside a job or a leavable worker, which the call then holds.

// Runs part(0) here and part(1) ... part(count - 1) each on a thread of its own at the same
// time, and returns when all have. A part whose thread cannot be had runs here after part(0).
// An exception from a part reaches the caller once every started part has ended.
template <class Part>
void runParts(int count, Part&& part) {
    if (count <= 0) return;
    std::vector<std::exception_ptr> failed(count);
    std::vector<std::thread> others;
    others.reserve(count - 1);
    struct Join {
        std::vector<std::thread>& threads;
        ~Join() {
            for (std::thread& t : threads)
                if (t.joinable()) t.join();  // on the way out of a throw from this thread's part
        }
    } join{others};
    int started = 1;
    for (; started < count; ++started) {
        try {
            others.emplace_back([&part, &failed, i = started] {
                try {
                    part(i);
                } catch (...) {
                    failed[i] = std::current_exception();
                }
            });
        } catch (const std::system_error&) {
            break;
        }
    }
    part(0);
    for (int i = started; i < count; ++i) part(i);
    for (std::thread& t : others) t.join();
    for (const std::exception_ptr& f : failed)
        if (f) std::rethrow_exception(f);
}

// Runs first here and second on another thread at the same time, and returns when both have.
// Without a thread to be had, second runs after first on this thread.
template <class First, class Second>
void runTwoParts(First&& first, Second&& second) {
    runParts(2, [&](int part) {
        if (part == 0)
            first();
        else
            second();
    });
}
