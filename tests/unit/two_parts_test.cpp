#include "io/two_parts.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

// What the parts wrote is the caller's to read once the call returns (plain variables:
// ThreadSanitizer checks that the joins order them).
TEST(TwoParts, RunsSecondOnAnotherThreadAndHandsOverBothResults) {
    std::thread::id firstThread, secondThread;
    std::string first, second;
    runTwoParts(
        [&] {
            firstThread = std::this_thread::get_id();
            first = "fonts read";
        },
        [&] {
            secondThread = std::this_thread::get_id();
            second = "display connected";
        });
    EXPECT_EQ(firstThread, std::this_thread::get_id());
    EXPECT_NE(secondThread, std::this_thread::get_id());
    EXPECT_EQ(first, "fonts read");
    EXPECT_EQ(second, "display connected");
}

TEST(TwoParts, EachPartRunsOnceWithItsIndexPartZeroHere) {
    for (int count : {1, 2, 5}) {
        std::vector<int> runs(count, 0);
        std::vector<std::thread::id> on(count);
        runParts(count, [&](int part) {
            ++runs[part];
            on[part] = std::this_thread::get_id();
        });
        EXPECT_EQ(runs, std::vector<int>(count, 1)) << count << " parts";
        EXPECT_EQ(on[0], std::this_thread::get_id()) << count << " parts";
        for (int k = 1; k < count; ++k) {
            EXPECT_NE(on[k], std::this_thread::get_id()) << "part " << k << " of " << count;
        }
    }
}

// A throw from either side reaches the caller only once the other side has ended: nothing
// the parts touch may be gone while one of them still runs.
TEST(TwoParts, AThrowReachesTheCallerAfterTheOtherPartEnded) {
    for (const bool throwHere : {true, false}) {
        std::atomic<bool> release{false};
        bool otherEnded = false;
        auto thrower = [] { throw std::runtime_error("part failed"); };
        // The other part waits until the throw is under way, so it ends after it.
        auto other = [&] {
            while (!release.load()) std::this_thread::yield();
            otherEnded = true;
        };
        try {
            if (throwHere)
                runTwoParts(
                    [&] {
                        release = true;
                        thrower();
                    },
                    other);
            else
                runTwoParts(other, [&] {
                    release = true;
                    thrower();
                });
            ADD_FAILURE() << "no exception";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "part failed");
            EXPECT_TRUE(otherEnded) << (throwHere ? "thrown here" : "thrown on the other thread");
        }
    }
}
