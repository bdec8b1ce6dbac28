// What another user, or an odd file, can do to the explorer and the viewers: swap a folder
// for a link in the middle of a delete, nest folders deeper than the longest path, branch
// links so that a walk would never end, name a pipe like a picture, or hold a worker in a
// system call while the user wants to get on or to quit.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <QCoreApplication>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "explorer/file_operations.h"
#include "explorer/folder_totals.h"
#include "file_bytes.h"
#include "gui_app.h"
#include "io/faulty_file_system.h"
#include "io/file_job.h"
#include "temp_folder.h"
#include "thread_end.h"
#include "viewers/image_decoder.h"
#include "viewers/image_export.h"
#include "viewers/text_source.h"

namespace {

int countIn(const std::string& folder) {
    std::error_code ec;
    int n = 0;
    for (auto it = std::filesystem::directory_iterator(folder, ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
        ++n;
    return n;
}

// A chain of `depth` folders with names of `nameBytes` bytes below top, each holding one
// file "f" of 7 bytes: made level by level through open folders, as no path reaches the
// bottom.
void makeDeepTree(const std::string& top, int depth, size_t nameBytes) {
    ASSERT_EQ(::mkdir(top.c_str(), 0755), 0);
    int fd = ::open(top.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    for (int i = 0; i < depth; ++i) {
        const std::string name = std::string(nameBytes - 3, 'n') + std::to_string(100 + i);
        ASSERT_EQ(::mkdirat(fd, name.c_str(), 0755), 0);
        const int next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
        ::close(fd);
        ASSERT_GE(next, 0);
        fd = next;
        const int f = ::openat(fd, "f", O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(f, 0);
        ASSERT_EQ(::write(f, "1234567", 7), 7);
        ::close(f);
    }
    ::close(fd);
}

// A blocking call stopped by a guard: runs call on a thread and waits up to a generous
// bound for it; if it is still held then, release() frees it (so a failing run ends instead
// of hanging the suite). True when the call had returned by itself.
bool returnsWithoutHelp(std::function<void()> call, std::function<void()> release) {
    std::promise<void> done;
    std::future<void> f = done.get_future();
    std::thread t([&] {
        call();
        done.set_value();
    });
    const bool byItself = f.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    if (!byItself) release();
    t.join();
    return byItself;
}

class HostileTest : public ::testing::Test {
protected:
    std::string at(const std::string& name) const { return root + "/" + name; }
    TempFolder dir;
    std::string root = dir.path();
};

// ---------------------------------------------------------------------------------------------
// The tree delete

TEST_F(HostileTest, DeletesAndCountsATreeDeeperThanTheLongestPath) {
    // 30 levels of 200-byte names: about 6 000 bytes down, past PATH_MAX.
    makeDeepTree(at("deep"), 30, 200);
    EXPECT_EQ(folderTotals(systemFileSystem(), at("deep"), 2), (FolderTotals{210, 30, 30}));

    FileOperations ops(systemFileSystem());
    std::vector<std::string> boxes;
    ops.hooks.messageBox = [&](const std::string& s) { boxes.push_back(s); };
    ops.deleteEntry({root, at("deep"), root + "/", 0}, FileOperations::kArmed);
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    EXPECT_FALSE(pathExists(at("deep")));
}

// The delete works on a subfolder that another user swaps for a link to a folder outside
// the tree at each step of the walk: nothing outside is ever removed.
TEST_F(HostileTest, ASubfolderSwappedForALinkNeverLeadsOutside) {
    struct Case {
        const char* when;
        FsOp op;
        std::string path;  // below the tree; the swap happens before the first such call
    };
    const std::vector<Case> cases = {
        {"before it is opened", FsOp::OpenFolder, "T/shared/sub"},
        {"before it is read", FsOp::ReadFolder, "T/shared/sub"},
        {"before its first file goes", FsOp::RemoveFile, "T/shared/sub/f0"},
        {"before another of its files goes", FsOp::RemoveFile, "T/shared/sub/f5"},
        {"before it is removed", FsOp::RemoveFolder, "T/shared/sub"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.when);
        TempFolder fresh;
        root = fresh.path();
        for (const char* d : {"T", "T/shared", "T/shared/sub", "outside"})
            ASSERT_EQ(::mkdir(at(d).c_str(), 0755), 0);
        for (int i = 0; i < 10; ++i) {
            writeFile(at("T/shared/sub/f" + std::to_string(i)), "in");
            writeFile(at("outside/f" + std::to_string(i)), "out");
        }
        FaultyFileSystem fs;
        bool swapped = false;
        // The swap lands between the walk's look and its act; the moved folder stays inside.
        fs.before(c.op, [&](const std::string& p) {
            if (swapped || p != at(c.path)) return;
            swapped = true;
            ASSERT_EQ(::rename(at("T/shared/sub").c_str(), at("T/shared/moved").c_str()), 0);
            ASSERT_EQ(::symlink(at("outside").c_str(), at("T/shared/sub").c_str()), 0);
        });
        JobControl job;
        removeTree(fs, at("T"), job);
        EXPECT_TRUE(swapped);
        EXPECT_EQ(countIn(at("outside")), 10);
        EXPECT_TRUE(pathExists(at("outside/f0")));
    }
}

// The same race as another user would run it, many times over: a thread moves the subfolder
// away in the middle of its files and then, at a moment of its own, renames a link to a folder
// outside into its place while the delete goes on.
TEST_F(HostileTest, ASwapperRacingTheDeleteNeverTouchesTheOutside) {
    constexpr int kRuns = 60;
    constexpr int kFiles = 150;
    std::mt19937 rng(15);
    int outsideLost = 0, swapsLanded = 0;
    for (int run = 0; run < kRuns; ++run) {
        TempFolder fresh;
        root = fresh.path();
        for (const char* d : {"T", "T/shared", "T/shared/sub", "outside"})
            ASSERT_EQ(::mkdir(at(d).c_str(), 0755), 0);
        for (int i = 0; i < kFiles; ++i) {
            // The same names on both sides, so a removal by name through the link would hit.
            writeFile(at("T/shared/sub/f" + std::to_string(i)), "");
            writeFile(at("outside/f" + std::to_string(i)), "");
        }
        ASSERT_EQ(::symlink(at("outside").c_str(), at("link").c_str()), 0);
        const int strike = std::uniform_int_distribution<int>(1, kFiles)(rng);
        const int spins = std::uniform_int_distribution<int>(0, 20000)(rng);
        std::atomic<bool> go{false}, moved{false};
        bool landed = false;
        std::thread swapper([&] {
            while (!go) std::this_thread::yield();
            const bool away = ::rename(at("T/shared/sub").c_str(), at("T/moved").c_str()) == 0;
            moved = true;
            // A busy wait the compiler may not drop.
            for (int i = 0; i < spins; ++i) asm volatile("" ::: "memory");
            landed = away && ::rename(at("link").c_str(), at("T/shared/sub").c_str()) == 0;
        });
        // The delete waits before the strike-th file of the subfolder until the subfolder is
        // moved, so every run swaps while the delete is inside it (however slow this build);
        // the link lands whenever the swapper gets to it, with no step of the delete waiting.
        FaultyFileSystem fs;
        int removals = 0;
        fs.before(FsOp::RemoveFile, [&](const std::string&) {
            if (++removals != strike) return;
            go = true;
            while (!moved) std::this_thread::yield();
        });
        JobControl job;
        removeTree(fs, at("T"), job);
        go = true;  // a delete that stopped before the strike lets the swapper end too
        swapper.join();
        swapsLanded += landed;
        outsideLost += kFiles - countIn(at("outside"));
    }
    EXPECT_EQ(outsideLost, 0) << "files removed outside the tree in " << kRuns << " runs";
    EXPECT_EQ(swapsLanded, kRuns);
}

// ---------------------------------------------------------------------------------------------
// Folder totals

TEST_F(HostileTest, LinksThatBranchAreWalkedOnce) {
    // 31 folders, each with two links to the next: 2^31 paths, 31 folders.
// GCC 12 takes a prefix put before a number for an overflow.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#pragma GCC diagnostic ignored "-Wrestrict"
    for (int i = 0; i < 31; ++i) ASSERT_EQ(::mkdir(at("d" + std::to_string(i)).c_str(), 0755), 0);
    for (int i = 0; i + 1 < 31; ++i)
        for (const char* l : {"/a", "/b"})
            ASSERT_EQ(::symlink(at("d" + std::to_string(i + 1)).c_str(),
                                at("d" + std::to_string(i) + l).c_str()),
                      0);
#pragma GCC diagnostic pop
    writeFile(at("d30/end"), "12345");
    FaultyFileSystem fs;
    FolderTotalsJob job(fs);
    std::atomic<int> reads{0};
    // A walk that repeats itself is stopped here, so this test fails instead of hanging.
    fs.before(FsOp::ReadFolder, [&](const std::string&) {
        if (++reads > 2000) job.cancel();
    });
    job.start(root, 2);
    for (int i = 0; i < 20000 && job.running(); ++i) ::usleep(500);
    ASSERT_TRUE(job.done()) << reads << " folder reads";
    EXPECT_EQ(job.totals(), (FolderTotals{5, 1, 31}));
    EXPECT_EQ(reads, 32);  // the top and each folder once
}

TEST_F(HostileTest, PseudoFileSystemsAreCountedButNotEntered) {
    struct Mount {
        const char* path;
        long type;
    };
    int linked = 0;
    for (const Mount& m : {Mount{"/proc", 0x9fa0}, Mount{"/sys", 0x62656572}}) {
        struct statfs sf {};
        if (::statfs(m.path, &sf) != 0 || sf.f_type != m.type) continue;
        ASSERT_EQ(::symlink(m.path, at(std::string("to") + (m.path + 1)).c_str()), 0);
        ++linked;
    }
    if (linked == 0) GTEST_SKIP() << "neither /proc nor /sys is mounted here";
    writeFile(at("real"), "abc");
    FaultyFileSystem fs;
    const FolderTotals t = folderTotals(fs, root, 2);
    EXPECT_EQ(t, (FolderTotals{3, 1, linked}));
    EXPECT_EQ(fs.calls(FsOp::ReadFolder), 1);
}

// ---------------------------------------------------------------------------------------------
// Named pipes with the names of files

struct Fifo {
    explicit Fifo(const std::string& p) : path(p) { ok = ::mkfifo(p.c_str(), 0644) == 0; }
    ~Fifo() {
        if (writer >= 0) ::close(writer);
    }
    // Holds the pipe open for writing and never writes: a reader would wait forever.
    void holdSilentWriter() { writer = ::open(path.c_str(), O_RDWR); }
    // Frees a reader held in open() or read(): a writer comes and goes.
    void release() {
        if (writer >= 0) {
            ::close(writer);
            writer = -1;
            return;
        }
        const int w = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
        if (w >= 0) ::close(w);
    }
    std::string path;
    bool ok = false;
    int writer = -1;
};

TEST_F(HostileTest, EveryReaderRefusesAPipeAtOnceWithAReason) {
    ensureGuiApplication();
    struct Reader {
        const char* what;
        std::function<std::string(const std::string&)> read;  // the reason given
        std::string expected;
    };
    const std::vector<Reader> readers = {
        {"the file system's open",
         [](const std::string& p) {
             int fd = -1;
             const int e = systemFileSystem().openRead(p, fd);
             if (fd >= 0) ::close(fd);
             return fileErrorText(e);
         },
         "Not a regular file"},
        {"the digest",
         [](const std::string& p) {
             JobControl job;
             const Digest d = md5File(systemFileSystem(), p, job);
             return d.err ? fileErrorText(d.err) : "digest " + d.hex;
         },
         "Not a regular file"},
        {"the image decoder",
         [](const std::string& p) {
             ImageDecoder d;
             QImage img;
             return d.decodeFull(p, img).reason;
         },
         "Cannot open image: Not a regular file"},
        {"the viewer's fitted decode",
         [](const std::string& p) {
             ImageDecoder d;
             QImage img;
             return d.decodeFit(p, QSize(100, 100), 0, img).reason;
         },
         "Cannot open image: Not a regular file"},
        {"the export",
         [](const std::string& p) {
             ImageExporter e;
             return e.scaleToJpeg(p, 50, 80).reason;
         },
         "Cannot open image: Not a regular file"},
        {"the text viewer", [](const std::string& p) { return TextSource(p).error(); },
         "Not a regular file"},
    };
    for (const bool silentWriter : {false, true}) {
        for (const Reader& r : readers) {
            SCOPED_TRACE(std::string(r.what) +
                         (silentWriter ? ", a silent writer" : ", no writer"));
            Fifo fifo(at("a.jpg"));
            ASSERT_TRUE(fifo.ok);
            if (silentWriter) fifo.holdSilentWriter();
            std::string reason;
            EXPECT_TRUE(
                returnsWithoutHelp([&] { reason = r.read(fifo.path); }, [&] { fifo.release(); }));
            EXPECT_EQ(reason, r.expected);
            ::unlink(fifo.path.c_str());
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Workers held in a system call

TEST_F(HostileTest, ACancelledJobThatDoesNotAnswerIsLeftBehind) {
    ensureGuiApplication();
    writeFile(at("held"), std::string(3 * kFileBlock, 'x'));
    writeFile(at("a.txt"), "a");
    // The first read stands for a call that never returns until the test says so.
    FaultyFileSystem fs;
    std::atomic<bool> entered{false}, release{false};
    // The worker still runs inside fs after its last hook: fs goes once its thread has ended.
    auto workerEnded = std::make_shared<std::atomic<bool>>(false);
    fs.before(FsOp::Read, [&](const std::string&) {
        if (!entered) setWhenThisThreadEnds(workerEnded);
        entered = true;
        while (!release) std::this_thread::yield();
    });
    {
        FileOperations ops(fs, std::make_unique<ThreadJobRunner>());
        std::vector<std::string> boxes, notices;
        int finished = 0;
        ops.hooks.messageBox = [&](const std::string& s) { boxes.push_back(s); };
        ops.hooks.notice = [&](const std::string& s) { notices.push_back(s); };
        ops.hooks.jobFinished = [&] { ++finished; };
        ops.digest({root, at("held"), root + "/", 0});
        while (!entered) std::this_thread::yield();
        ops.cancel();
        EXPECT_FALSE(ops.busy());
        EXPECT_EQ(finished, 1);
        // The window is free again: a rename goes through at once.
        ops.renameEntry({root, at("a.txt"), root + "/", 1}, "b.txt");
        EXPECT_TRUE(pathExists(at("b.txt")));
        EXPECT_TRUE(notices.empty());
        release = true;
        while (!*workerEnded) std::this_thread::yield();
        for (int i = 0; i < 100; ++i) QCoreApplication::processEvents();
        EXPECT_TRUE(boxes.empty());  // the job left behind never reports
        EXPECT_EQ(finished, 1);
    }
}

TEST_F(HostileTest, TheRunnerGoesAwayWithoutWaitingForAHeldWorker) {
    ensureGuiApplication();
    // Shared with the worker, which outlives the runner.
    auto held = std::make_shared<std::atomic<bool>>(true);
    auto ended = std::make_shared<std::atomic<bool>>(false);
    bool finished = false;
    bool gone = returnsWithoutHelp(
        [&] {
            ThreadJobRunner runner;
            runner.start(
                [held, ended] {
                    while (*held) std::this_thread::yield();
                    *ended = true;
                },
                [&] { finished = true; });
        },
        [&] { *held = false; });
    EXPECT_TRUE(gone);
    EXPECT_FALSE(*ended);  // still held when the runner was gone
    *held = false;
    while (!*ended) std::this_thread::yield();
    for (int i = 0; i < 100; ++i) QCoreApplication::processEvents();
    EXPECT_FALSE(finished);
}

TEST_F(HostileTest, AFolderCountGoesAwayWithoutWaitingForAHeldWalk) {
    ASSERT_EQ(::mkdir(at("t").c_str(), 0755), 0);
    // The walk outlives the job, so what it touches does too: the file system goes once the
    // walking thread has ended, which is after its last call on it.
    auto fs = std::make_unique<FaultyFileSystem>();
    auto held = std::make_shared<std::atomic<bool>>(true);
    auto entered = std::make_shared<std::atomic<bool>>(false);
    auto walkerEnded = std::make_shared<std::atomic<bool>>(false);
    fs->before(FsOp::ReadFolder, [held, entered, walkerEnded](const std::string&) {
        if (!*entered) setWhenThisThreadEnds(walkerEnded);  // one walking thread: threads = 1
        *entered = true;
        while (*held) std::this_thread::yield();
    });
    int reports = 0;
    const bool gone = returnsWithoutHelp(
        [&] {
            FolderTotalsJob job(*fs);
            QObject::connect(
                &job, &FolderTotalsJob::finished, &job, [&] { ++reports; }, Qt::DirectConnection);
            job.start(at("t"), 1);
            while (!*entered) std::this_thread::yield();
        },
        [held] { *held = false; });
    EXPECT_TRUE(gone);
    *held = false;
    while (!*walkerEnded) std::this_thread::yield();
    EXPECT_EQ(reports, 0);
}

// ---------------------------------------------------------------------------------------------
// A digest of a file that changes while it is read

TEST_F(HostileTest, ADigestOfAFileThatChangesSaysSo) {
    ensureGuiApplication();
    struct Case {
        const char* what;
        std::function<void(const std::string&)> change;
    };
    const std::vector<Case> cases = {
        {"it grows", [](const std::string& p) { std::ofstream(p, std::ios::app) << "more"; }},
        {"it is rewritten in place",
         [](const std::string& p) {
             std::fstream f(p, std::ios::in | std::ios::out | std::ios::binary);
             f << "zz";
         }},
        {"it is truncated", [](const std::string& p) { ASSERT_EQ(::truncate(p.c_str(), 10), 0); }},
        {"another file is renamed over it",
         [](const std::string& p) {
             writeFile(p + ".new", std::string(2 * kFileBlock + 5, 'y'));
             ASSERT_EQ(::rename((p + ".new").c_str(), p.c_str()), 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = at("f");
        writeFile(path, std::string(2 * kFileBlock + 5, 'x'));
        // Last written long ago, so a change in place shows in the modification time even
        // within the clock's tick.
        const timespec old[2] = {{1'000'000'000, 0}, {1'000'000'000, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), old, 0), 0);
        FaultyFileSystem fs;
        int reads = 0;
        fs.before(FsOp::Read, [&](const std::string&) {
            if (++reads == 2) c.change(path);
        });
        FileOperations ops(fs);
        std::vector<std::string> boxes;
        ops.hooks.messageBox = [&](const std::string& s) { boxes.push_back(s); };
        ops.digest({root, path, root + "/", 0});
        EXPECT_EQ(boxes, std::vector<std::string>{
                             path + "\n\nThe file changed while it was read: no digest."});
    }
}

}  // namespace
