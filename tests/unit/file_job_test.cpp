#include "io/file_job.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "gui_app.h"

namespace {

// The outcome the work returns is the one finish gets, moved (an outcome that cannot be
// copied goes through), and finish runs on the thread that started the job, once.
TEST(TypedJob, TheWorksOutcomeReachesFinishOnTheStartingThread) {
    ensureGuiApplication();
    InlineJobRunner inlineRunner;
    ThreadJobRunner threadRunner;
    for (JobRunner* runner : std::vector<JobRunner*>{&inlineRunner, &threadRunner}) {
        const bool threaded = runner == &threadRunner;
        std::thread::id workedOn, finishedOn;
        std::vector<std::string> outcomes;
        runner->start<std::unique_ptr<std::string>>(
            [&] {
                workedOn = std::this_thread::get_id();
                return std::make_unique<std::string>("900150983cd24fb0d6963f7d28e17f72");
            },
            [&](std::unique_ptr<std::string> outcome) {
                finishedOn = std::this_thread::get_id();
                outcomes.push_back(outcome ? *outcome : "none");
            });
        runner->finishNow();
        runner->finishNow();  // a finish delivered is not run again
        for (int i = 0; i < 100; ++i) QCoreApplication::processEvents();
        EXPECT_EQ(outcomes, std::vector<std::string>{"900150983cd24fb0d6963f7d28e17f72"})
            << (threaded ? "threaded" : "inline");
        EXPECT_EQ(finishedOn, std::this_thread::get_id()) << (threaded ? "threaded" : "inline");
        if (threaded) {
            EXPECT_NE(workedOn, std::this_thread::get_id());
        }
    }
}

// Work left behind in a call that does not return hands its outcome to nobody: finish never
// runs, even once the work has ended after all.
TEST(TypedJob, WorkLeftBehindNeverHandsOverItsOutcome) {
    ensureGuiApplication();
    auto held = std::make_shared<std::atomic<bool>>(true);
    auto ended = std::make_shared<std::atomic<bool>>(false);
    int finishes = 0;
    ThreadJobRunner runner;
    runner.start<int>(
        [held, ended] {
            while (*held) std::this_thread::yield();
            *ended = true;
            return 7;
        },
        [&](int) { ++finishes; });
    EXPECT_FALSE(runner.settle(std::chrono::milliseconds(0)));
    *held = false;
    while (!*ended) std::this_thread::yield();
    for (int i = 0; i < 100; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(finishes, 0);
}

}  // namespace
