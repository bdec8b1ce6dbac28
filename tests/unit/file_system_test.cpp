/*
 * Runs the POSIX file system on a real temporary tree and checks the returned error numbers, 0
 * meaning success, along with what ends up on disk. Listings arrive through a FolderSink, which
 * takes one entry at a time and can end the read early. The last test puts a fault-injecting
 * wrapper around the same object to fail chosen calls or change the disk in the middle of one.
 */
#include "io/file_system.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <cerrno>
#include <fstream>
#include <map>

#include "io/faulty_file_system.h"
#include "temp_tree.h"

namespace {

struct Collect : FolderSink {
    std::map<std::string, EntryStat> seen;
    void entry(std::string_view name, const EntryStat& st) override {
        // emplace keeps the first entry for a name, so a name reported twice would not raise the
        // count.
        seen.emplace(std::string(name), st);
    }
};

class FileSystemTest : public ::testing::Test, public TempTree {
protected:
    PosixFileSystem fs;
};

TEST_F(FileSystemTest, ReadFolderFollowsLinksAndLeavesOutBrokenOnes) {
    write("a.txt", "12345");
    ASSERT_EQ(::mkdir(at("sub").c_str(), 0755), 0);
    ASSERT_EQ(::symlink("sub", at("to-sub").c_str()), 0);
    ASSERT_EQ(::symlink("missing", at("broken").c_str()), 0);
    write(".hidden", "");
    // The bytes ff and fe never occur in UTF-8, so this name survives only if it is handled as raw
    // bytes.
    const std::string odd("bad\xff\xfe", 5);
    write(odd, "xy");

    Collect c;
    ASSERT_EQ(fs.readFolder(root, c, Follow::Links), 0);
    // Six names were made and the broken link is left out, which gives 5; "." and ".." would raise
    // it. The count comes before the lookups below because operator[] adds a missing name.
    EXPECT_EQ(c.seen.size(), 5u);
    EXPECT_EQ(c.seen.count("broken"), 0u);
    EXPECT_TRUE(c.seen["to-sub"].isFolder);
    EXPECT_EQ(c.seen["a.txt"].size, 5);
    EXPECT_EQ(c.seen[odd].size, 2);
    EXPECT_EQ(c.seen.count(".hidden"), 1u);

    Collect raw;
    ASSERT_EQ(fs.readFolder(root, raw, Follow::NoLinks), 0);
    EXPECT_TRUE(raw.seen["to-sub"].isLink);
    EXPECT_FALSE(raw.seen["to-sub"].isFolder);
    EXPECT_TRUE(raw.seen["broken"].isLink);
}

TEST_F(FileSystemTest, MissingFolderReportsItsReason) {
    Collect c;
    EXPECT_EQ(fs.readFolder(at("nope"), c, Follow::Links), ENOENT);
    EntryStat st;
    EXPECT_EQ(fs.stat(at("nope"), st, Follow::Links), ENOENT);
}

TEST_F(FileSystemTest, ABrokenLinkLastInTheFolderIsNoReadError) {
    // The failed lookup of the link leaves ENOENT behind, and readdir tells its end from an error
    // only by errno.
    ASSERT_EQ(::symlink("missing", at("broken").c_str()), 0);
    Collect c;
    EXPECT_EQ(fs.readFolder(root, c, Follow::Links), 0);
    EXPECT_TRUE(c.seen.empty());
}

TEST_F(FileSystemTest, ASinkCanStopTheRead) {
    for (const char* n : {"a", "b", "c"}) write(n, "");
    struct First : FolderSink {
        int seen = 0;
        void entry(std::string_view, const EntryStat&) override { ++seen; }
        bool wantsMore() const override { return seen < 1; }
    } first;
    EXPECT_EQ(fs.readFolder(root, first, Follow::Links), 0);
    EXPECT_EQ(first.seen, 1);
}

TEST_F(FileSystemTest, RenameNeverReplaces) {
    write("a", "old");
    write("b", "keep");
    // A plain POSIX rename would silently replace b.
    EXPECT_EQ(fs.renameNoReplace(at("a"), at("b")), EEXIST);
    std::ifstream in(at("b"));
    std::string s;
    in >> s;
    EXPECT_EQ(s, "keep");
    EXPECT_EQ(fs.renameNoReplace(at("a"), at("c")), 0);
    EXPECT_NE(::access(at("a").c_str(), F_OK), 0);
}

TEST_F(FileSystemTest, CreateFileRefusesAnExistingName) {
    write("n.txt", "mine");
    int fd = -1;
    EXPECT_EQ(fs.createFile(at("n.txt"), 0644, fd), EEXIST);
    EXPECT_EQ(fs.createFile(at("m.txt"), 0644, fd), 0);
    EXPECT_GE(fd, 0);
    ::close(fd);
}

TEST_F(FileSystemTest, FaultsHitTheChosenCallsOnly) {
    write("a", "1");
    FaultyFileSystem faulty(fs);
    faulty.fail(FsOp::Stat, at("a"), EIO, 1, 1);
    EntryStat st;
    EXPECT_EQ(faulty.stat(at("a"), st, Follow::Links), 0);    // skipped
    EXPECT_EQ(faulty.stat(at("a"), st, Follow::Links), EIO);  // fails once
    EXPECT_EQ(faulty.stat(at("a"), st, Follow::Links), 0);
    // The injected failure counts as a call too.
    EXPECT_EQ(faulty.calls(FsOp::Stat), 3);

    // A file appears at the destination just before the rename: it is kept.
    faulty.before(FsOp::Rename, [&](const std::string&) { write("b", "theirs"); });
    // b is absent until the hook runs inside this call, so a check made beforehand would have
    // found the name free.
    EXPECT_EQ(faulty.renameNoReplace(at("a"), at("b")), EEXIST);
}

}  // namespace
