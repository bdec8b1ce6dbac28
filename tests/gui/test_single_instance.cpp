#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <atomic>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/single_instance.h"

namespace {

// Each test has a temporary folder of its own as $TMPDIR, where the sockets lie.
class SingleInstanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        saved = qgetenv("TMPDIR");
        hadTmpdir = qEnvironmentVariableIsSet("TMPDIR");
        qputenv("TMPDIR", tmp.path().toUtf8());
    }
    void TearDown() override {
        if (hadTmpdir)
            qputenv("TMPDIR", saved);
        else
            qunsetenv("TMPDIR");
    }

    // Sends words from a thread of its own, as a second launch would, while this thread runs
    // the window's event loop until the answer is back.
    std::optional<instance::Reply> askFromOutside(const std::string& name,
                                                  const std::vector<std::string>& words,
                                                  int timeoutMs = 10000) {
        std::optional<instance::Reply> got;
        std::atomic<bool> done{false};
        std::thread second([&] {
            got = instance::sendToRunning(name, words, timeoutMs);
            done = true;
        });
        QElapsedTimer deadline;
        deadline.start();
        while (!done && deadline.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        second.join();
        return got;
    }

    QTemporaryDir tmp;
    QByteArray saved;
    bool hadTmpdir = false;
};

InstanceServer::Handler echoWords(std::vector<std::string>& seen) {
    return [&seen](const std::vector<std::string>& words, InstanceServer::Done done) {
        seen = words;
        std::string joined;
        for (const std::string& w : words) joined += (joined.empty() ? "" : "|") + w;
        done({words.empty() ? 0 : 3, joined});
    };
}

TEST_F(SingleInstanceTest, NobodyListeningMeansNoReply) {
    EXPECT_FALSE(instance::sendToRunning("murrowen-test-none", {}, 1000));
    EXPECT_FALSE(instance::sendToRunning("murrowen-test-none", {"--add", "x"}, 1000));
}

TEST_F(SingleInstanceTest, WordsGoOverAsBytesAndTheReplyComesBack) {
    std::vector<std::string> seen;
    InstanceServer server("murrowen-test-words", echoWords(seen));
    ASSERT_TRUE(server.listen());
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"--add", "https://example.org/a", "a tag"},
        {"--import", std::string("/tmp/caf\xe9\xff.html", 15)},
        {"--import", std::string("nul\0inside", 10)},
    };
    for (const auto& words : cases) {
        const auto reply = askFromOutside("murrowen-test-words", words);
        ASSERT_TRUE(reply) << words.size();
        EXPECT_EQ(seen, words);
        EXPECT_EQ(reply->exitCode, words.empty() ? 0 : 3);
        std::string joined;
        for (const std::string& w : words) joined += (joined.empty() ? "" : "|") + w;
        EXPECT_EQ(reply->message, joined);
    }
}

TEST_F(SingleInstanceTest, ALaterReplyIsWaitedForAndOneNobodyWaitsForIsDropped) {
    InstanceServer::Done pending;
    InstanceServer server("murrowen-test-later",
                          [&pending](const std::vector<std::string>&, InstanceServer::Done done) {
                              pending = std::move(done);
                          });
    ASSERT_TRUE(server.listen());
    // The sender gives up after 300 ms of silence.
    EXPECT_FALSE(askFromOutside("murrowen-test-later", {"--import", "a"}, 300));
    ASSERT_TRUE(pending);
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    pending({0, "too late"});  // its line is gone: nothing is sent, nothing breaks

    // Answered from the event loop a moment later: the sender has it.
    pending = nullptr;
    std::optional<instance::Reply> got;
    std::atomic<bool> done{false};
    std::thread second([&] {
        got = instance::sendToRunning("murrowen-test-later", {"--add", "b"}, 10000);
        done = true;
    });
    QElapsedTimer deadline;
    deadline.start();
    while (!pending && deadline.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (!pending) {
        second.join();
        FAIL() << "the second launch never got through";
    }
    pending({5, "later"});
    while (!done && deadline.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    second.join();
    ASSERT_TRUE(got);
    EXPECT_EQ(got->exitCode, 5);
    EXPECT_EQ(got->message, "later");
}

TEST_F(SingleInstanceTest, ALiveInstanceKeepsTheNameAndALeftSocketIsTakenOver) {
    std::vector<std::string> seen;
    const std::string name = "murrowen-test-owner";
    const std::string path = instance::socketPath(name);
    EXPECT_EQ(path, tmp.path().toStdString() + "/" + name);
    {
        InstanceServer first(name, echoWords(seen));
        ASSERT_TRUE(first.listen());
        struct stat st;
        ASSERT_EQ(::lstat(path.c_str(), &st), 0);
        EXPECT_TRUE(S_ISSOCK(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0600u) << "others could hand words over";
        InstanceServer second(name, echoWords(seen));
        EXPECT_FALSE(second.listen());
        EXPECT_TRUE(askFromOutside(name, {"--add", "still first"}));
        EXPECT_EQ(seen, (std::vector<std::string>{"--add", "still first"}));
    }
    struct stat st;
    EXPECT_NE(::lstat(path.c_str(), &st), 0) << "an ended instance leaves its socket behind";

    // What a crash leaves: a socket file nobody listens on.
    const int dead = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
    ASSERT_EQ(::bind(dead, reinterpret_cast<const sockaddr*>(&a), sizeof a), 0);
    ::close(dead);
    ASSERT_EQ(::lstat(path.c_str(), &st), 0);
    EXPECT_FALSE(instance::sendToRunning(name, {}, 1000));
    InstanceServer next(name, echoWords(seen));
    ASSERT_TRUE(next.listen());
    const auto reply = askFromOutside(name, {"--add", "after crash"});
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->message, "--add|after crash");
}

TEST_F(SingleInstanceTest, ASenderThatHangsUpSilentlyLeavesTheServerAnswering) {
    std::vector<std::string> seen;
    const std::string name = "murrowen-test-silent";
    InstanceServer server(name, echoWords(seen));
    ASSERT_TRUE(server.listen());
    const int quiet = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strncpy(a.sun_path, instance::socketPath(name).c_str(), sizeof a.sun_path - 1);
    ASSERT_EQ(::connect(quiet, reinterpret_cast<const sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::write(quiet, "\0\0", 2), 2);  // half a length, then gone
    ::close(quiet);
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_TRUE(seen.empty());
    const auto reply = askFromOutside(name, {"--add", "next"});
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->exitCode, 3);
}

TEST_F(SingleInstanceTest, TheNameFollowsTheCanonicalFile) {
    const std::string dir = tmp.path().toStdString();
    ASSERT_EQ(::mkdir((dir + "/sub").c_str(), 0700), 0);
    const std::string a = instance::serverName(dir + "/links.txt");
    EXPECT_EQ(a, instance::serverName(dir + "/sub/../links.txt"));
    EXPECT_NE(a, instance::serverName(dir + "/sub/links.txt"));
    EXPECT_EQ(a.rfind("murrowen-" + std::to_string(::getuid()) + "-", 0), 0u) << a;
}

}  // namespace
