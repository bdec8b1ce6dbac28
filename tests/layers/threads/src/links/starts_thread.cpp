// A links file that starts a thread of its own: the thread check must name that line, and
// only that one.
#include <thread>

void startsThread() {
    // A comment naming std::thread is not a start.
    const unsigned cores = std::thread::hardware_concurrency();
    std::thread own([cores] { (void)cores; });
    own.join();
}
