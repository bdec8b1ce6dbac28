/*
 * Runs the hand-over between two launches over real Unix sockets in a temporary folder: a sender
 * passes its words, the running InstanceServer gives them to its handler, and an exit code and a
 * message go back. The server is driven by the Qt event loop of the test's thread while
 * instance::sendToRunning blocks its caller, so a sender that needs an answer runs in a second
 * thread or a child process. Further tests check which folders may hold the socket and that
 * neither side deals with another user. Those that need two users skip themselves unless run as
 * root.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "../unit/file_bytes.h"
#include "app/single_instance.h"

namespace {

// Each test has a temporary folder of its own as $TMPDIR, and no runtime folder, so the
// sockets lie in a folder of ours inside it.
class SingleInstanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        for (Saved& v : env) {
            // An unset variable and an empty one both read as an empty value, so the difference is
            // kept apart for TearDown, which must unset the one and write back the other.
            v.was = qEnvironmentVariableIsSet(v.name);
            v.value = qgetenv(v.name);
        }
        qputenv("TMPDIR", tmp.path().toUtf8());
        qunsetenv("XDG_RUNTIME_DIR");
    }
    void TearDown() override {
        for (const Saved& v : env) {
            if (v.was)
                qputenv(v.name, v.value);
            else
                qunsetenv(v.name);
        }
    }

    // Where the window of a test name listens.
    static std::string at(const std::string& name) {
        // With true the folder is made when it is missing, so the first call in a test also
        // creates it. The reason for a refusal is dropped here; the path is then empty.
        return instance::socketPlace(name, true).path;
    }

    // Sends words from a thread of its own, as a second launch would, while this thread runs
    // the window's event loop until the answer is back.
    std::optional<instance::Reply> askFromOutside(const std::string& path,
                                                  const std::vector<std::string>& words,
                                                  int timeoutMs = 10000) {
        // Written by the second thread and read after join, which makes the plain optional safe to
        // share; the loop looks at the atomic flag alone.
        std::optional<instance::Reply> got;
        std::atomic<bool> done{false};
        std::thread second([&] {
            got = instance::sendToRunning(path, words, timeoutMs);
            done = true;
        });
        QElapsedTimer deadline;
        deadline.start();
        while (!done && deadline.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // The thread refers to locals of this function, so it must end before the return, even
        // when the loop stopped at its 30 s limit. The sender's own timeout lets it end.
        second.join();
        return got;
    }

    QTemporaryDir tmp;
    struct Saved {
        const char* name;
        bool was = false;
        QByteArray value;
    } env[2] = {{"TMPDIR", false, {}}, {"XDG_RUNTIME_DIR", false, {}}};
};

// Answers at once, inside the handler, with exit code 0 for no words and 3 otherwise, and the
// words joined by bars: {"--add", "x"} gives 3 and "--add|x". The handler keeps a reference to
// seen, so the tests declare that vector before the server and it outlives it.
InstanceServer::Handler echoWords(std::vector<std::string>& seen) {
    return [&seen](const std::vector<std::string>& words, InstanceServer::Done done) {
        seen = words;
        std::string joined;
        for (const std::string& w : words) joined += (joined.empty() ? "" : "|") + w;
        done({words.empty() ? 0 : 3, joined});
    };
}

// Asking for the path has already made the folder, so what is missing is the socket itself. An
// empty word list and a filled one must both come back without a reply.
TEST_F(SingleInstanceTest, NobodyListeningMeansNoReply) {
    EXPECT_FALSE(instance::sendToRunning(at("murrowen-test-none"), {}, 1000));
    EXPECT_FALSE(instance::sendToRunning(at("murrowen-test-none"), {"--add", "x"}, 1000));
}

TEST_F(SingleInstanceTest, WordsGoOverAsBytesAndTheReplyComesBack) {
    std::vector<std::string> seen;
    InstanceServer server(at("murrowen-test-words"), echoWords(seen));
    ASSERT_TRUE(server.listen());
    // No words at all, a word with a space, bytes that are not UTF-8, and a zero byte inside a
    // word. The explicit lengths matter: without the 10, the last string would stop at "nul".
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"--add", "https://example.org/a", "a tag"},
        {"--import", std::string("/tmp/caf\xe9\xff.html", 15)},
        {"--import", std::string("nul\0inside", 10)},
    };
    for (const auto& words : cases) {
        const auto reply = askFromOutside(at("murrowen-test-words"), words);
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
    // The handler answers nothing and only keeps the reply function, so the test decides when, and
    // whether, the sender hears back.
    InstanceServer server(at("murrowen-test-later"),
                          [&pending](const std::vector<std::string>&, InstanceServer::Done done) {
                              pending = std::move(done);
                          });
    ASSERT_TRUE(server.listen());
    // The sender gives up after 300 ms of silence.
    EXPECT_FALSE(askFromOutside(at("murrowen-test-later"), {"--import", "a"}, 300));
    ASSERT_TRUE(pending);
    // These turns let the server notice that the sender has hung up before the late answer is
    // given.
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    pending({0, "too late"});  // its line is gone: nothing is sent, nothing breaks

    // Answered from the event loop a moment later: the sender has it.
    pending = nullptr;
    // askFromOutside would not do here: it returns when the sender is finished, but this sender is
    // finished only after the test has answered in between.
    std::optional<instance::Reply> got;
    std::atomic<bool> done{false};
    std::thread second([&] {
        got = instance::sendToRunning(at("murrowen-test-later"), {"--add", "b"}, 10000);
        done = true;
    });
    QElapsedTimer deadline;
    deadline.start();
    // pending was cleared above, so it becomes set again when the second request has reached the
    // handler, not because of the first.
    while (!pending && deadline.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (!pending) {
        // FAIL returns from the test, and destroying a thread that was not joined would end the
        // whole program.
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
    const std::string path = at("murrowen-test-owner");
    EXPECT_EQ(path, tmp.path().toStdString() + "/murrowen-" + std::to_string(::getuid()) +
                        "/murrowen-test-owner");
    {
        InstanceServer first(path, echoWords(seen));
        ASSERT_TRUE(first.listen());
        struct stat st;
        ASSERT_EQ(::lstat(path.c_str(), &st), 0);
        EXPECT_TRUE(S_ISSOCK(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0600u) << "others could hand words over";
        // Same path while the first still listens: the second must fail without removing the
        // first's socket file, which the exchange below proves by getting its answer from the
        // first.
        InstanceServer second(path, echoWords(seen));
        EXPECT_FALSE(second.listen());
        EXPECT_TRUE(askFromOutside(path, {"--add", "still first"}));
        EXPECT_EQ(seen, (std::vector<std::string>{"--add", "still first"}));
    }
    struct stat st;
    EXPECT_NE(::lstat(path.c_str(), &st), 0) << "an ended instance leaves its socket behind";

    // What a crash leaves: a socket file nobody listens on.
    const int dead = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    // The structure starts zeroed and one byte is held back, so the path stays terminated whatever
    // its length.
    std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
    // bind creates the socket file, and closing the descriptor does not remove it. Since listen
    // was never called, a connection to it is refused, just as after a crash.
    ASSERT_EQ(::bind(dead, reinterpret_cast<const sockaddr*>(&a), sizeof a), 0);
    ::close(dead);
    ASSERT_EQ(::lstat(path.c_str(), &st), 0);
    EXPECT_FALSE(instance::sendToRunning(path, {}, 1000));
    InstanceServer next(path, echoWords(seen));
    // The file already exists, so a plain bind would fail; listen has to find that nobody answers
    // there and replace it.
    ASSERT_TRUE(next.listen());
    const auto reply = askFromOutside(path, {"--add", "after crash"});
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->message, "--add|after crash");
}

TEST_F(SingleInstanceTest, ASenderThatHangsUpSilentlyLeavesTheServerAnswering) {
    std::vector<std::string> seen;
    const std::string path = at("murrowen-test-silent");
    InstanceServer server(path, echoWords(seen));
    ASSERT_TRUE(server.listen());
    const int quiet = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
    // The kernel completes the connection from the listen queue, so this works in one thread
    // before the server has run. The server sees the two bytes and the hang-up together in the
    // turns below.
    ASSERT_EQ(::connect(quiet, reinterpret_cast<const sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::write(quiet, "\0\0", 2), 2);  // half a length, then gone
    ::close(quiet);
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // A message cut short must not reach the handler, not even as an empty list of words, which
    // would be a valid request.
    EXPECT_TRUE(seen.empty());
    const auto reply = askFromOutside(path, {"--add", "next"});
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->exitCode, 3);
}

// The links file is never created, so the name must also work for a file that does not exist yet.
// The folder sub has to exist, because the second path goes through it and back.
TEST_F(SingleInstanceTest, TheNameFollowsTheCanonicalFile) {
    const std::string dir = tmp.path().toStdString();
    ASSERT_EQ(::mkdir((dir + "/sub").c_str(), 0700), 0);
    const std::string a = instance::serverName(dir + "/links.txt");
    EXPECT_EQ(a, instance::serverName(dir + "/sub/../links.txt"));
    EXPECT_NE(a, instance::serverName(dir + "/sub/links.txt"));
    EXPECT_EQ(a.rfind("murrowen-" + std::to_string(::getuid()) + "-", 0), 0u) << a;
}

// The mode and owner of path, not following a link.
struct FolderState {
    bool exists = false;
    unsigned mode = 0;
    unsigned uid = 0;
};
// A missing path gives exists = false and zeros. The mode keeps the sticky bit and its neighbours,
// so callers that care about permissions alone mask with 0777.
FolderState folderStateOf(const std::string& path) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return {};
    return {true, static_cast<unsigned>(st.st_mode & 07777), static_cast<unsigned>(st.st_uid)};
}

TEST_F(SingleInstanceTest, OnlyAFolderOfOursAloneIsUsed) {
    const std::string dir = tmp.path().toStdString();
    const std::string target = dir + "/target";
    ASSERT_EQ(::mkdir(target.c_str(), 0700), 0);
    struct Case {
        const char* what;
        std::function<void(const std::string&)> make;  // nothing: missing
        bool create;
        const char* problem;  // part of the reason; nullptr when the folder is fine
        unsigned modeAfter;   // of what lies at the path afterwards, not followed (0: nothing)
    };
    // With create set, a folder of ours that is open to others is closed to 0700 instead of
    // refused, while links and files are refused and left as they are. The 0777 for links is the
    // mode Linux reports for the link itself. The case open to all needs chmod after mkdir,
    // because the umask cuts the mode given to mkdir.
    const std::vector<Case> cases = {
        {"missing, made", nullptr, true, nullptr, 0700},
        {"missing, only looked for", nullptr, false, "Cannot open", 0},
        {"ours and private", [](const std::string& p) { ::mkdir(p.c_str(), 0700); }, false, nullptr,
         0700},
        {"ours but open to others", [](const std::string& p) { ::mkdir(p.c_str(), 0755); }, true,
         nullptr, 0700},
        {"ours and open to all",
         [](const std::string& p) {
             ::mkdir(p.c_str(), 0700);
             ::chmod(p.c_str(), 01777);
         },
         true, nullptr, 0700},
        {"a symbolic link to a folder of ours",
         [&target](const std::string& p) { ::symlink(target.c_str(), p.c_str()); }, true,
         "is a symbolic link", 0777},
        {"a link to nowhere",
         [&dir](const std::string& p) { ::symlink((dir + "/nowhere").c_str(), p.c_str()); }, true,
         "is a symbolic link", 0777},
        {"a file",
         [](const std::string& p) { ::close(::open(p.c_str(), O_CREAT | O_WRONLY, 0600)); }, true,
         "is not a folder", 0600},
    };
    int n = 0;
    for (const Case& c : cases) {
        // A new name for each case, so nothing made for one is found by the next.
        const std::string folder = dir + "/case" + std::to_string(n++);
        if (c.make) c.make(folder);
        const std::string problem = instance::usePrivateFolder(folder, c.create);
        if (c.problem) {
            EXPECT_NE(problem.find(c.problem), std::string::npos) << c.what << ": " << problem;
            // The reason must also name the folder, so that the user can tell which one to look
            // at.
            EXPECT_NE(problem.find(folder), std::string::npos) << c.what << ": " << problem;
        } else {
            EXPECT_EQ(problem, "") << c.what;
        }
        const FolderState after = folderStateOf(folder);
        // Something missing counts as mode 0, which is how the "only looked for" case shows that
        // nothing was made.
        EXPECT_EQ(after.exists ? after.mode & 0777 : 0u, c.modeAfter) << c.what;
    }
    EXPECT_EQ(folderStateOf(target).mode, 0700u) << "a link's target is never touched";
    EXPECT_FALSE(pathExists(dir + "/nowhere")) << "nothing is made through a link";
}

// Only root can give a folder to someone else; elsewhere the check is left to the review.
TEST_F(SingleInstanceTest, AFolderOfAnotherUserIsRefusedAndLeftAlone) {
    if (::getuid() != 0) GTEST_SKIP() << "needs root to give a folder away";
    const std::string folder = tmp.path().toStdString() + "/theirs";
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
    // Even with create set, the mode must stay 0755: mending is for folders of our own, and root
    // would have the power to change this one.
    const std::string problem = instance::usePrivateFolder(folder, true);
    EXPECT_NE(problem.find("belongs to another user"), std::string::npos) << problem;
    EXPECT_EQ(folderStateOf(folder).mode, 0755u);
    EXPECT_EQ(folderStateOf(folder).uid, 65534u);
    // As the folder for our sockets: no socket, and the reason comes back.
    const std::string temp = tmp.path().toStdString() + "/t";
    ASSERT_EQ(::mkdir(temp.c_str(), 01777), 0);
    // The very name our folder would have inside temp, already taken by the other user. With no
    // runtime folder given, this is the one place left, so the result is an empty path and a
    // reason.
    const std::string ours = temp + "/murrowen-" + std::to_string(::getuid());
    ASSERT_EQ(::mkdir(ours.c_str(), 0700), 0);
    ASSERT_EQ(::chown(ours.c_str(), 65534, 65534), 0);
    const instance::SocketPlace place = instance::socketPlaceIn("", temp, "n", true);
    EXPECT_EQ(place.path, "");
    EXPECT_NE(place.problem.find("belongs to another user"), std::string::npos) << place.problem;
}

TEST_F(SingleInstanceTest, TheSocketLiesInTheRuntimeFolderOnlyWhenItIsOursAlone) {
    const std::string dir = tmp.path().toStdString();
    const std::string uid = std::to_string(::getuid());
    const std::string temp = dir + "/temp";
    ASSERT_EQ(::mkdir(temp.c_str(), 01777), 0);
    const std::string run = dir + "/run", open = dir + "/open", link = dir + "/link";
    ASSERT_EQ(::mkdir(run.c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(open.c_str(), 0755), 0);
    ASSERT_EQ(::symlink(run.c_str(), link.c_str()), 0);
    const std::string inTemp = temp + "/murrowen-" + uid + "/n";
    // A runtime folder is used when it is absolute, a real folder, ours and closed to others.
    // Otherwise the socket goes to our folder in temp, with no problem reported. The trailing
    // slash must not double: run/ still gives run/n.
    const struct {
        std::string runtime;
        std::string expected;
    } cases[] = {
        {run, run + "/n"},
        {run + "/", run + "/n"},
        {"", inTemp},
        {open, inTemp},
        {link, inTemp},
        {"run", inTemp},  // not absolute
        {dir + "/missing", inTemp},
    };
    for (const auto& c : cases) {
        const instance::SocketPlace place = instance::socketPlaceIn(c.runtime, temp, "n", true);
        EXPECT_EQ(place.path, c.expected) << c.runtime;
        EXPECT_EQ(place.problem, "") << c.runtime;
    }
    EXPECT_EQ(folderStateOf(open).mode, 0755u) << "the runtime folder is not ours to mend";
    EXPECT_EQ(folderStateOf(temp + "/murrowen-" + uid).mode, 0700u);

    // Only looking: a missing folder means nobody listens, and nothing is made.
    const std::string empty = dir + "/empty";
    ASSERT_EQ(::mkdir(empty.c_str(), 0700), 0);
    // The false makes this a mere look. Path and problem are both empty, which tells "nobody
    // listens" apart from a refusal, where the problem is filled.
    const instance::SocketPlace looked = instance::socketPlaceIn("", empty, "n", false);
    EXPECT_EQ(looked.path, "");
    EXPECT_EQ(looked.problem, "");
    EXPECT_FALSE(pathExists(empty + "/murrowen-" + uid));

    // Our folder in the temporary folder taken by a link: refused, with the reason.
    const std::string taken = dir + "/taken";
    ASSERT_EQ(::mkdir(taken.c_str(), 0700), 0);
    ASSERT_EQ(::symlink(run.c_str(), (taken + "/murrowen-" + uid).c_str()), 0);
    // The link leads to a private folder of ours and is refused all the same, also when only
    // looking.
    for (const bool create : {true, false}) {
        const instance::SocketPlace refused = instance::socketPlaceIn("", taken, "n", create);
        EXPECT_EQ(refused.path, "");
        EXPECT_NE(refused.problem.find("symbolic link"), std::string::npos) << refused.problem;
    }

    // A path a socket cannot have.
    const std::string deep = dir + "/" + std::string(100, 'd');
    ASSERT_EQ(::mkdir(deep.c_str(), 0700), 0);
    const instance::SocketPlace tooLong = instance::socketPlaceIn(deep, temp, "n", true);
    EXPECT_EQ(tooLong.path, "");
    EXPECT_NE(tooLong.problem.find("too long"), std::string::npos) << tooLong.problem;
}

// Both ends of a socket pair belong to this process, so our user matches and the next number does
// not. A pipe and the descriptor -1 have no peer to ask about, and the answer must then be no.
TEST_F(SingleInstanceTest, APeerIsKnownByItsUser) {
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    EXPECT_TRUE(instance::peerIsUser(pair[0], ::getuid()));
    EXPECT_TRUE(instance::peerIsUser(pair[1], ::getuid()));
    EXPECT_FALSE(instance::peerIsUser(pair[0], ::getuid() + 1));
    ::close(pair[0]);
    ::close(pair[1]);
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    EXPECT_FALSE(instance::peerIsUser(pipeEnds[0], ::getuid())) << "not a socket";
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    EXPECT_FALSE(instance::peerIsUser(-1, ::getuid()));
}

// Starts body in a child process as the user "nobody", whose exit status waitForChild gives
// (-1 when it could not run). Only root can do this.
pid_t startAsNobody(const std::function<int()>& body) {
    const pid_t child = ::fork();
    if (child == 0) {
        // The group goes first: once the user is changed, the process may no longer change its
        // group.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(100);
        ::_exit(body());
    }
    return child;
}

int waitForChild(pid_t child) {
    if (child < 0) return -1;
    int status = 0;
    // A signal may interrupt the wait, which is then simply repeated. A child that could not be
    // started or was ended by a signal gives -1 instead of a status.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A folder both users reach (our temporary folder is closed to others), as a folder of ours
// would be if its guard were gone.
std::string sharedFolderIn(const QTemporaryDir& tmp) {
    const std::string folder = tmp.path().toStdString() + "/shared";
    // 0711 lets the other user pass through the temporary folder without listing it. The shared
    // folder gets 0777 by chmod, since the umask would cut it in mkdir. An empty string means a
    // step failed, and the callers assert against it.
    if (::chmod(tmp.path().toStdString().c_str(), 0711) != 0 ||
        ::mkdir(folder.c_str(), 0700) != 0 || ::chmod(folder.c_str(), 0777) != 0)
        return {};
    return folder;
}

// A listener of another user where ours should be: nothing is handed to it, and it is not
// taken over.
TEST_F(SingleInstanceTest, NothingIsHandedToAnotherUsersSocket) {
    if (::getuid() != 0) GTEST_SKIP() << "needs root to run as another user";
    const std::string folder = sharedFolderIn(tmp);
    ASSERT_NE(folder, "");
    const std::string path = folder + "/theirs";
    // Tells the parent that the listener is up. The parent closes its own writing end, so if the
    // child dies early the read below returns 0 instead of waiting for ever.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    // Theirs: counts the bytes it is sent on two connections (the hand-over and the probe).
    const pid_t theirs = startAsNobody([&] {
        ::close(ready[0]);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
        if (::bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) return 101;
        ::chmod(path.c_str(), 0777);
        if (::listen(fd, 5) != 0) return 102;
        if (::write(ready[1], "r", 1) != 1) return 103;
        int bytes = 0;
        // The child ends after two connections, so the parent has to make both, or waitForChild
        // would keep waiting. The count of bytes is the exit status; 101 to 104 name the step that
        // failed.
        for (int i = 0; i < 2; ++i) {
            const int line = ::accept(fd, nullptr, nullptr);
            if (line < 0) return 104;
            char chunk[256];
            ssize_t n;
            while ((n = ::read(line, chunk, sizeof chunk)) > 0) bytes += static_cast<int>(n);
            ::close(line);
        }
        return bytes;
    });
    ASSERT_GT(theirs, 0);
    ::close(ready[1]);
    char byte = 0;
    const bool listening = ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
    if (listening) {
        // The connection itself is allowed, but the sender must see whose socket it is before it
        // writes a byte.
        EXPECT_FALSE(instance::sendToRunning(path, {"--add", "secret"}, 2000));
        InstanceServer server(path, [](const std::vector<std::string>&, InstanceServer::Done) {});
        EXPECT_FALSE(server.listen()) << "their live socket was taken over";
    }
    // Waited for before the assertion, so the child is collected also when it never got to listen.
    const int got = waitForChild(theirs);
    ASSERT_TRUE(listening) << "their listener did not start: " << got;
    EXPECT_EQ(got, 0) << "bytes their socket was sent";
    struct stat st;
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << "their socket was removed";
}

// Someone of another user on the line: their words are never read.
TEST_F(SingleInstanceTest, AnotherUsersWordsAreNotTaken) {
    if (::getuid() != 0) GTEST_SKIP() << "needs root to run as another user";
    const std::string folder = sharedFolderIn(tmp);
    ASSERT_NE(folder, "");
    const std::string path = folder + "/ours";
    std::vector<std::string> seen;
    InstanceServer server(path, echoWords(seen));
    ASSERT_TRUE(server.listen());
    // Connecting to a Unix socket needs write permission on its file. With that given, what turns
    // the other user away is the server's own check of the peer.
    ASSERT_EQ(::chmod(path.c_str(), 0666), 0);  // the folder's guard taken away for the test
    // 2: could not reach the socket at all; 1: had an answer; 0: turned away.
    std::atomic<int> got{-2};
    // Waiting for the child blocks, so it gets its own thread; this one has to run the event loop
    // or the server would never answer.
    std::thread waiter([&] {
        got = waitForChild(startAsNobody([&] {
            const int probe = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un a{};
            a.sun_family = AF_UNIX;
            std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
            // sendToRunning gives no reply both when the socket cannot be reached and when the
            // server turns it away. This first connection separates the two, so that a 0 really
            // means turned away.
            if (::connect(probe, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) return 2;
            ::close(probe);
            return instance::sendToRunning(path, {"--add", "planted"}, 3000) ? 1 : 0;
        }));
    });
    QElapsedTimer deadline;
    deadline.start();
    while (got == -2 && deadline.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    waiter.join();
    EXPECT_EQ(got, 0) << "2: unreachable, 1: they had an answer";
    EXPECT_TRUE(seen.empty()) << "their words were taken";
    // Ours still are.
    const auto reply = askFromOutside(path, {"--add", "mine"});
    ASSERT_TRUE(reply);
    EXPECT_EQ(seen, (std::vector<std::string>{"--add", "mine"}));
}

}  // namespace
