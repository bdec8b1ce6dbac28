/*
 * Raises real signals in the test process and checks that QuitOnSignals calls its callback from
 * the Qt event loop, not inside the handler, and puts the earlier handlers back when it is
 * destroyed. Handlers belong to the whole process, so the tests install a known one before the
 * object and set SIG_DFL again at the end. The callback stores the signal number, and the loop is
 * turned until that number shows up.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <csignal>

#include "app/quit_on_signals.h"

namespace {

// What a signal was handled by before the test's object and after it.
void signalSentinel(int) {}

void (*handlerOf(int signal))(int) {
    // A null new action makes sigaction report the current handler and change nothing.
    struct sigaction now = {};
    ::sigaction(signal, nullptr, &now);
    return now.sa_handler;
}

// Until quit was called, or 30 s.
void runLoopUntil(const int& got) {
    QElapsedTimer deadline;
    deadline.start();
    while (got == 0 && deadline.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

TEST(QuitOnSignals, EachSignalQuitsOnceThroughTheLoopAndTheOldHandlersComeBack) {
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        // Neither SIG_DFL nor SIG_IGN, so a handler put back later can be told from a mere reset.
        std::signal(signal, signalSentinel);
        int got = 0, calls = 0;
        {
            const QuitOnSignals quit([&](int s) {
                got = s;
                ++calls;
            });
            EXPECT_NE(handlerOf(signal), signalSentinel) << signal;
            ASSERT_EQ(::raise(signal), 0);
            EXPECT_EQ(got, 0) << "quit must wait for the event loop, not run in the handler";
            runLoopUntil(got);
            EXPECT_EQ(got, signal);
            // A second signal now takes the default way: a hung shutdown can still be ended.
            EXPECT_EQ(handlerOf(signal), SIG_DFL) << signal;
            for (int i = 0; i < 5; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            EXPECT_EQ(calls, 1);
        }
        EXPECT_EQ(handlerOf(signal), signalSentinel) << signal;
        std::signal(signal, SIG_DFL);
    }
}

TEST(QuitOnSignals, ASignalIgnoredAtStartStaysIgnored) {
    std::signal(SIGHUP, SIG_IGN);  // as under nohup
    int got = 0;
    {
        const QuitOnSignals quit([&](int s) { got = s; });
        EXPECT_EQ(handlerOf(SIGHUP), SIG_IGN);
        EXPECT_NE(handlerOf(SIGTERM), SIG_DFL);
        ASSERT_EQ(::raise(SIGHUP), 0);
        for (int i = 0; i < 10; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        EXPECT_EQ(got, 0);
    }
    EXPECT_EQ(handlerOf(SIGHUP), SIG_IGN);
    EXPECT_EQ(handlerOf(SIGTERM), SIG_DFL);
    std::signal(SIGHUP, SIG_DFL);
}

}  // namespace
