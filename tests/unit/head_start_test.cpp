#include "base/head_start.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

// The step runs beside the caller, and once wait() returns, what it wrote is the caller's to
// read (plain variables: ThreadSanitizer checks that the join orders them).
TEST(HeadStart, RunsTheStepOnAnotherThreadAndHandsOverItsResultAtWait) {
    std::thread::id stepThread;
    std::string result;
    HeadStart step([&] {
        stepThread = std::this_thread::get_id();
        result = "fonts read";
    });
    step.wait();
    EXPECT_NE(stepThread, std::this_thread::get_id());
    EXPECT_EQ(result, "fonts read");
    step.wait();  // a second wait has nothing left to wait for
    EXPECT_EQ(result, "fonts read");
}

TEST(HeadStart, AnOwnerThatLeavesEarlyStillWaitsForTheStep) {
    int steps = 0;
    {
        HeadStart step([&] { ++steps; });
    }
    EXPECT_EQ(steps, 1);
}
