#pragma once

#include <exception>
#include <optional>
#include <system_error>
#include <thread>

// Runs first here and second on another thread at the same time, and returns when both have:
// for a pass over many lines that splits into two parts which write to places of their own.
// Without a thread to be had, second runs after first on this thread. An exception from
// either part reaches the caller once both have ended.
template <class First, class Second>
void runTwoParts(First&& first, Second&& second) {
    std::exception_ptr secondFailed;
    std::optional<std::thread> other;
    try {
        other.emplace([&] {
            try {
                second();
            } catch (...) {
                secondFailed = std::current_exception();
            }
        });
    } catch (const std::system_error&) {
        first();
        second();
        return;
    }
    struct Join {
        std::optional<std::thread>& t;
        ~Join() {
            if (t) t->join();  // on the way out of a throw from first
        }
    } join{other};
    first();
    other->join();
    other.reset();
    if (secondFailed) std::rethrow_exception(secondFailed);
}
