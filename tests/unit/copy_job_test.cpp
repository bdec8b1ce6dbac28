/*
 * Copies files, links and whole folder trees inside a temporary folder and compares source and
 * destination on the real disk. The first fixture calls copyInto through a file system that counts
 * its operations and can fail one or run a hook just before it; JobControl carries the cancel flag
 * in and the byte counts out. The second fixture puts FileOperations on top, with recorded hooks
 * in place of the window. One rule runs through the tests: a copy appears whole under its name or
 * leaves the destination as it was.
 */
#include "explorer/copy_job.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "explorer/file_operations.h"
#include "file_bytes.h"
#include "io/faulty_file_system.h"
#include "temp_folder.h"

namespace {

// Takes paths relative to one temporary folder. look, exists and setTime act on a link itself,
// while write, read and names go through it to what it points at.
class CopyTest : public ::testing::Test {
protected:
    // Declared ahead of root, which takes its path from it: members are initialised in order of
    // declaration.
    TempFolder tmp;
    const std::string root = tmp.path();
    FaultyFileSystem fs;
    JobControl job;

    std::string at(const std::string& rel) const { return root + "/" + rel; }
    // The unnamed stream closes at the end of its statement, so the data is in the file before the
    // time is set; a later write would move the time. The default time has nanoseconds, so a copy
    // that keeps whole seconds alone is noticed.
    void write(const std::string& rel, const std::string& data, mode_t mode = 0644,
               time_t mtime = 1600000000, long nsec = 123456789) {
        std::ofstream(at(rel), std::ios::binary) << data;
        ASSERT_EQ(::chmod(at(rel).c_str(), mode), 0);
        setTime(rel, mtime, nsec);
    }
    // Leaves the access time as it is. For a folder this must come after its entries are made,
    // since making an entry changes the folder's time.
    void setTime(const std::string& rel, time_t mtime, long nsec = 0) {
        const timespec t[2] = {{0, UTIME_OMIT}, {mtime, nsec}};
        ASSERT_EQ(::utimensat(AT_FDCWD, at(rel).c_str(), t, AT_SYMLINK_NOFOLLOW), 0) << rel;
    }
    void folder(const std::string& rel) { ASSERT_EQ(::mkdir(at(rel).c_str(), 0755), 0) << rel; }
    // A file that cannot be opened reads as an empty string, just like an empty file.
    std::string read(const std::string& rel) const {
        std::ifstream in(at(rel), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    struct stat look(const std::string& rel) const {
        struct stat st {};
        EXPECT_EQ(::lstat(at(rel).c_str(), &st), 0) << rel;
        return st;
    }
    bool exists(const std::string& rel) const {
        struct stat st {};
        return ::lstat(at(rel).c_str(), &st) == 0;
    }
    // Every name in a folder, hidden ones too, sorted.
    std::vector<std::string> names(const std::string& rel) const {
        std::vector<std::string> out;
        DIR* d = ::opendir(at(rel).c_str());
        if (!d) return out;
        while (dirent* e = ::readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                out.emplace_back(e->d_name);
        ::closedir(d);
        std::sort(out.begin(), out.end());
        return out;
    }
    std::string linkTarget(const std::string& rel) const {
        char buf[4096];
        const ssize_t n = ::readlink(at(rel).c_str(), buf, sizeof buf);
        return n < 0 ? std::string() : std::string(buf, size_t(n));
    }
    CopyOutcome copy(const std::string& from, const std::string& into) {
        return copyInto(fs, at(from), at(into), job);
    }
    // The mode holds the file type as well as the permissions, so a folder turned into a plain
    // file fails here too.
    static void sameModeAndTime(const struct stat& a, const struct stat& b, const char* what) {
        EXPECT_EQ(a.st_mode, b.st_mode) << what;
        EXPECT_EQ(a.st_mtim.tv_sec, b.st_mtim.tv_sec) << what;
        EXPECT_EQ(a.st_mtim.tv_nsec, b.st_mtim.tv_nsec) << what;
    }
};

TEST_F(CopyTest, AFileKeepsContentsModeAndTime) {
    folder("src");
    folder("dst");
    const std::string data = randomBytes(3 * kCopyStep + 17, 1);  // several steps
    // The byte \xff is not valid UTF-8, so a name that went through a text conversion would not
    // come back the same.
    write("src/a \xff name.bin", data, 0751);
    const CopyOutcome r = copy("src/a \xff name.bin", "dst");
    ASSERT_EQ(r.err, 0) << r.where;
    EXPECT_EQ(r.target, at("dst/a \xff name.bin"));
    EXPECT_EQ(r.bytes, int64_t(data.size()));
    EXPECT_EQ(job.total.load(), int64_t(data.size()));
    EXPECT_EQ(job.done.load(), int64_t(data.size()));
    EXPECT_EQ(read("dst/a \xff name.bin"), data);
    EXPECT_EQ(read("src/a \xff name.bin"), data);  // the source stays
    sameModeAndTime(look("dst/a \xff name.bin"), look("src/a \xff name.bin"), "file");
    EXPECT_EQ(names("dst"), std::vector<std::string>{"a \xff name.bin"});  // nothing else
    EXPECT_GT(fs.calls(FsOp::CopyRange), 0);                               // by the kernel
}

TEST_F(CopyTest, WithoutTheKernelCopyItReadsAndWrites) {
    folder("dst");
    const std::string data = randomBytes(2 * kFileBlock + 5, 2);
    write("a", data);
    // With these errors from the kernel copy, copyInto does not give up but goes on with plain
    // reads and writes. The length of two blocks and 5 bytes leaves a short piece for the end.
    for (int e : {EXDEV, EINVAL, ENOSYS, EOPNOTSUPP}) {
        SCOPED_TRACE(e);
        fs.reset();
        fs.fail(FsOp::CopyRange, "", e);
        ASSERT_EQ(copy("a", "dst").err, 0);
        EXPECT_EQ(read("dst/a"), data);
        EXPECT_GT(fs.calls(FsOp::Write), 0);
        // The next round copies to the same name, and a taken name is refused.
        ASSERT_EQ(::unlink(at("dst/a").c_str()), 0);
    }
}

// A tree with a nested folder, a read-only one, links of every kind and a pipe: all as they
// were, links as links, the pipe left out.
TEST_F(CopyTest, AFolderTreeCopiesWholeWithLinksAsLinks) {
    folder("t");
    folder("t/sub");
    folder("t/sub/deeper");
    folder("t/locked");
    folder("dst");
    write("t/one", "1");
    write("t/sub/two", randomBytes(100000, 3), 0600, 1500000000, 5);
    write("t/sub/deeper/three", "", 0755);
    write("t/locked/four", "4");
    ASSERT_EQ(::symlink("../one", at("t/sub/up").c_str()), 0);
    ASSERT_EQ(::symlink(at("t/sub").c_str(), at("t/absolute").c_str()), 0);
    ASSERT_EQ(::symlink("nowhere", at("t/broken").c_str()), 0);
    ASSERT_EQ(::symlink("/", at("t/root").c_str()), 0);  // followed, it would copy the disk
    ASSERT_EQ(::mkfifo(at("t/pipe").c_str(), 0600), 0);
    // Done after t/locked/four is written, because a folder without write permission refuses new
    // entries. The times follow once all entries exist, a different one for each folder so that a
    // mix-up shows.
    ASSERT_EQ(::chmod(at("t/locked").c_str(), 0555), 0);
    setTime("t/sub/deeper", 1400000000, 7);
    setTime("t/sub", 1300000000, 8);
    setTime("t/locked", 1200000000, 9);
    setTime("t", 1100000000, 10);

    const CopyOutcome r = copy("t", "dst");
    ASSERT_EQ(r.err, 0) << r.where;
    // The pipe is the one skipped entry. The bytes are 1 for one, 100,000 for two, 0 for three and
    // 1 for four; links add none.
    EXPECT_EQ(r.skipped, 1);
    EXPECT_EQ(r.bytes, 100002);
    EXPECT_EQ(names("dst"), std::vector<std::string>{"t"});
    EXPECT_EQ(names("dst/t"),
              (std::vector<std::string>{"absolute", "broken", "locked", "one", "root", "sub"}));
    EXPECT_EQ(read("dst/t/sub/two"), read("t/sub/two"));
    EXPECT_EQ(read("dst/t/locked/four"), "4");
    EXPECT_EQ(linkTarget("dst/t/sub/up"), "../one");
    EXPECT_EQ(linkTarget("dst/t/absolute"), at("t/sub"));  // as written, not rewritten
    EXPECT_EQ(linkTarget("dst/t/broken"), "nowhere");
    EXPECT_EQ(linkTarget("dst/t/root"), "/");
    for (const char* rel : {"t", "t/sub", "t/sub/deeper", "t/locked", "t/one", "t/sub/two",
                            "t/sub/deeper/three", "t/locked/four"})
        sameModeAndTime(look(std::string("dst/") + rel), look(rel), rel);
    ::chmod(at("t/locked").c_str(), 0755);  // so the temporary folder can go
    ::chmod(at("dst/t/locked").c_str(), 0755);
}

// A link picked as the entry is copied as the link, also one to a folder.
TEST_F(CopyTest, ALinkIsCopiedAsALink) {
    folder("big");
    write("big/inside", "x");
    folder("dst");
    ASSERT_EQ(::symlink("big", at("to-big").c_str()), 0);
    setTime("to-big", 1000000000, 42);
    ASSERT_EQ(copy("to-big", "dst").err, 0);
    EXPECT_TRUE(S_ISLNK(look("dst/to-big").st_mode));
    EXPECT_EQ(linkTarget("dst/to-big"), "big");
    EXPECT_EQ(look("dst/to-big").st_mtim.tv_sec, 1000000000);
    EXPECT_EQ(names("dst"), std::vector<std::string>{"to-big"});
}

TEST_F(CopyTest, ATakenNameIsNeverReplaced) {
    folder("dst");
    write("a", "new");
    write("dst/a", "old");
    CopyOutcome r = copy("a", "dst");
    EXPECT_EQ(r.err, EEXIST);
    EXPECT_TRUE(r.where.empty());
    EXPECT_EQ(read("dst/a"), "old");
    EXPECT_EQ(fs.calls(FsOp::CreateFile), 0);  // refused before anything was built

    // Taken while the copy was being built: the rename refuses, the copy goes.
    folder("t");
    write("t/x", "x");
    // The hook runs when the copy of t has been built and is about to be renamed into place. The
    // final listing shows that the file which appeared is kept and that no temporary name stays
    // behind.
    fs.before(FsOp::Rename, [&](const std::string&) { write("dst/t", "appeared"); });
    r = copy("t", "dst");
    EXPECT_EQ(r.err, EEXIST);
    EXPECT_TRUE(r.where.empty());
    EXPECT_EQ(read("dst/t"), "appeared");
    EXPECT_EQ(names("dst"), (std::vector<std::string>{"a", "t"}));
}

// Each row: a fault, where it strikes, and the error and path the copy reports. Whatever
// fails, the destination holds nothing new and the source is unchanged.
TEST_F(CopyTest, FailuresLeaveNothingBehind) {
    // An empty path lets the fault strike whatever path the operation gets, and skip lets that
    // many calls through first. With skip 1, MakeFolder makes the copy's top folder and fails at
    // t/sub. An empty where means that the reported path is not compared, as in the row where
    // either file may be the one that fails.
    struct Case {
        const char* what;
        FsOp op;
        std::string path;
        int err;
        int skip;
        int expected;
        std::string where;
    };
    folder("t");
    folder("t/sub");
    write("t/sub/big", randomBytes(2 * kCopyStep, 4));
    write("t/small", "s");
    folder("dst");
    write("dst/keep", "k");
    const Case cases[] = {
        {"no space half way", FsOp::CopyRange, "", ENOSPC, 1, ENOSPC, ""},  // either file
        {"no space when written", FsOp::Write, "", ENOSPC, 0, ENOSPC, ""},
        {"an unreadable file", FsOp::OpenRead, at("t/small"), EACCES, 0, EACCES, at("t/small")},
        {"an unreadable folder", FsOp::ReadFolder, at("t/sub"), EACCES, 0, EACCES, at("t/sub")},
        {"a folder that cannot be made", FsOp::MakeFolder, "", EACCES, 1, EACCES, at("t/sub")},
        {"no room for the copy at all", FsOp::MakeFolder, "", ENOSPC, 0, ENOSPC, at("dst")},
        {"times that cannot be kept", FsOp::KeepAttributes, "", EPERM, 0, EPERM, ""},
        {"a write-back error at close", FsOp::Close, "", EIO, 1, EIO, ""},  // not the reader's
        {"the final rename", FsOp::Rename, "", EXDEV, 0, EXDEV, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs.reset();
        // Data goes through Write once the kernel copy is refused, so this row needs a second
        // fault to get there.
        if (c.op == FsOp::Write) fs.fail(FsOp::CopyRange, "", EXDEV);  // reads and writes
        fs.fail(c.op, c.path, c.err, 1, c.skip);
        job.cancel = false;
        const CopyOutcome r = copy("t", "dst");
        EXPECT_EQ(r.err, c.expected);
        if (!c.where.empty()) {
            EXPECT_EQ(r.where, c.where);
        }
        EXPECT_EQ(names("dst"), std::vector<std::string>{"keep"});
        EXPECT_EQ(read("t/small"), "s");
    }
}

TEST_F(CopyTest, CancelRemovesThePartialCopy) {
    folder("dst");
    write("big", randomBytes(4 * kCopyStep, 5));
    // Esc after the first step: the next step sees it.
    fs.before(FsOp::CopyRange, [&](const std::string&) {
        // The count includes the call about to run, so 1 is the first step. That step still
        // completes, which is why one of the four steps is in done.
        if (fs.calls(FsOp::CopyRange) == 1) job.cancel = true;
    });
    CopyOutcome r = copy("big", "dst");
    EXPECT_EQ(r.err, ECANCELED);
    EXPECT_EQ(job.done.load(), int64_t(kCopyStep));
    EXPECT_TRUE(names("dst").empty());

    // A folder cancelled between two entries.
    fs.reset();
    // Cleared here, since a flag left set would cancel the next copy as well.
    job.cancel = false;
    folder("t");
    for (int i = 0; i < 5; ++i) write("t/f" + std::to_string(i), "x");
    fs.before(FsOp::CreateFile, [&](const std::string&) {
        // Cancelled as the third of five files is created, so files already copied have to go
        // along with the folder.
        if (fs.calls(FsOp::CreateFile) == 3) job.cancel = true;
    });
    r = copy("t", "dst");
    EXPECT_EQ(r.err, ECANCELED);
    EXPECT_TRUE(r.where.empty());
    EXPECT_TRUE(names("dst").empty());
    EXPECT_EQ(names("t").size(), 5u);
}

TEST_F(CopyTest, RefusesWhatCannotBeCopied) {
    folder("t");
    folder("t/sub");
    ASSERT_EQ(::mkfifo(at("pipe").c_str(), 0600), 0);
    // A folder copied into or below itself would meet its own copy while being read, so it is
    // refused. The two listings at the end show that nothing was made.
    EXPECT_EQ(copy("t", "t").err, EINVAL);  // into itself
    EXPECT_EQ(copy("t", "t/sub").err, EINVAL);
    EXPECT_EQ(copy("pipe", "t").err, kNotRegularFile);
    EXPECT_EQ(copy("gone", "t").err, ENOENT);
    EXPECT_EQ(names("t/sub"), std::vector<std::string>{});
    EXPECT_EQ(names("t"), std::vector<std::string>{"sub"});
}

// The key's operation: the move's question, a worker, and what the window is told.
class CopyEntryTest : public CopyTest {
protected:
    // The hooks record what the window would be told. The ask hook hands out queued answers in
    // order, and an empty queue stands for a cancelled question.
    CopyEntryTest() {
        auto& h = ops.hooks;
        h.loadFolder = [this](const std::string& f, const std::string& s) {
            loads.push_back({f, s});
        };
        h.notice = [this](const std::string& s) { notices.push_back(s); };
        h.messageBox = [this](const std::string& s) { boxes.push_back(s); };
        h.ask = [this](const std::string& c, const std::string& p, const std::string& t) {
            asked.push_back({c, p, t});
            if (answers.empty()) return std::optional<std::string>();
            std::optional<std::string> a = answers.front();
            answers.pop_front();
            return a;
        };
    }
    FilesView view(const std::string& rel) { return {at("src"), at(rel), at("src") + "/", 0}; }

    FileOperations ops{fs};
    std::vector<std::pair<std::string, std::string>> loads;
    std::vector<std::string> notices, boxes;
    std::vector<std::vector<std::string>> asked;
    std::deque<std::optional<std::string>> answers;
};

TEST_F(CopyEntryTest, AsksForAFolderThenCopiesAndReports) {
    folder("src");
    write("src/a.txt", std::string(2500, 'a'));
    ops.copyEntry(view("src/a.txt"));  // cancelled question: nothing
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], (std::vector<std::string>{"a.txt", "", root}));  // the move's shape
    EXPECT_FALSE(exists("a.txt"));

    answers.push_back(root);
    ops.copyEntry(view("src/a.txt"));
    EXPECT_EQ(read("a.txt"), std::string(2500, 'a'));
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_EQ(loads[0], std::make_pair(at("src"), at("src/a.txt")));  // selection kept
    // 2,500 bytes show as 2.50 KB, so a KB here is 1,000 bytes.
    EXPECT_EQ(notices.back(), " Copied: a.txt   /   2.50 KB");

    answers.push_back(root);  // again: the name is taken now
    ops.copyEntry(view("src/a.txt"));
    EXPECT_EQ(notices.back(), " File already exists.");
    answers.push_back(at("src/a.txt"));  // not a folder
    ops.copyEntry(view("src/a.txt"));
    EXPECT_EQ(notices.back(), " Not a folder: " + at("src/a.txt"));

    folder("dst");
    // A taken name or a wrong folder gives a notice, but a copy that fails on the way opens a
    // message box with the system's error text and the path.
    fs.fail(FsOp::CopyRange, "", ENOSPC);
    answers.push_back(at("dst"));
    ops.copyEntry(view("src/a.txt"));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Error copying: No space left on device\n\n" + at("src/a.txt"));
    EXPECT_TRUE(names("dst").empty());
    // Still the one load from the successful copy: the refused and failed ones do not list the
    // folder again.
    EXPECT_EQ(loads.size(), 1u);
}

}  // namespace
