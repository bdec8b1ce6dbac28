// links.txt in the odd shapes a user's disk gives it: links, unreadable and read-only files,
// other owners, FIFOs and folders in its place, temporary files of killed saves. In each the
// user's file must come out as it was or as we meant to write it, never replaced by accident.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>
#include <QTemporaryDir>
#include <csignal>
#include <fstream>
#include <sstream>

#include "browser/browser_model.h"
#include "child_process.h"
#include "link_file_lines.h"
#include "links/link_file.h"

namespace {

// Looks at the path itself and does not follow a link. A failed call gives st_mode 0, which no
// existing file has, so the tests use 0 to mean that nothing is there.
struct stat lstatOf(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) st.st_mode = 0;
    return st;
}

// readlink() writes no terminating zero, so the string is built from the returned length. A path
// that is not a link gives "".
std::string linkTarget(const std::string& path) {
    char buf[4096];
    const ssize_t n = ::readlink(path.c_str(), buf, sizeof buf);
    return n < 0 ? std::string() : std::string(buf, size_t(n));
}

bool contains(const std::string& hay, const std::string& needle) {
    return hay.find(needle) != std::string::npos;
}

// Sets access and modification time alike, and on a link changes the link itself, not the file it
// points to.
void setMtime(const std::string& path, int64_t seconds) {
    const timeval times[2] = {{seconds, 0}, {seconds, 0}};
    ::lutimes(path.c_str(), times);
}

// Each test gets a fresh folder of its own, removed with its contents when the fixture is
// destroyed. The file under test is links.txt inside it.
class LinkFileGuard : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // Open to the ordinary user some tests run as.
        ::chmod(folder().c_str(), 0777);
    }
    std::string folder() const { return dir.path().toStdString(); }
    std::string at(const std::string& name) const { return folder() + "/" + name; }
    std::string file() const { return at("links.txt"); }
    // Names in a folder other than the ones given: a save must leave no temporary file.
    std::vector<std::string> namesIn(const std::string& f) const {
        // Hidden brings in dot files, and System brings in FIFOs and links whose target is
        // missing. Without them a leftover could escape the check, and the dangling link itself
        // would not be listed.
        std::vector<std::string> out;
        for (const QString& n :
             QDir(QString::fromStdString(f))
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
            out.push_back(n.toStdString());
        // Sorted so that the result can be compared with a literal list whatever order the folder
        // is read in.
        std::sort(out.begin(), out.end());
        return out;
    }
    QTemporaryDir dir;
};

const char* const kUserLines = "https://one.example^tag1^0^^\nhttps://two.example^tag1^0^^\n";

// Loading and saving go through the link path. Afterwards every link must still be a link with its
// old text, the new line must be in real.txt, and no temporary file may remain beside it.
TEST_F(LinkFileGuard, SymbolicLinkStaysALinkAndItsTargetIsWritten) {
    ASSERT_EQ(::mkdir(at("synced").c_str(), 0755), 0);
    const struct {
        const char* name;
        // A leading "@" stands for the test folder, whose path is known only at run time:
        // "@/synced/real.txt" becomes that folder followed by "/synced/real.txt".
        std::vector<std::pair<std::string, std::string>> links;  // name, what it points to
    } cases[] = {
        {"relative", {{"links.txt", "synced/real.txt"}}},
        {"absolute", {{"links.txt", "@/synced/real.txt"}}},
        {"chain", {{"links.txt", "middle.txt"}, {"middle.txt", "synced/real.txt"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Written anew for each case, because the save of the case before replaced its two lines.
        writeBytes(at("synced/real.txt"), kUserLines);
        for (const auto& [name, to] : c.links) {
            const std::string target = to[0] == '@' ? folder() + to.substr(1) : to;
            ASSERT_EQ(::symlink(target.c_str(), at(name).c_str()), 0);
        }
        const LoadedLines loaded = loadLines(file());
        ASSERT_EQ(loaded.status, LoadResult::Loaded) << loaded.error;
        EXPECT_EQ(loaded.lines.size(), 2u);

        // saveLines() returns the error text, so "" means that the save succeeded.
        ASSERT_EQ(saveLines(file(), {"https://new.example^tag1^0^^"}), "");
        for (const auto& [name, to] : c.links) {
            EXPECT_TRUE(S_ISLNK(lstatOf(at(name)).st_mode)) << name << " is no longer a link";
            EXPECT_EQ(linkTarget(at(name)), to[0] == '@' ? folder() + to.substr(1) : to);
        }
        EXPECT_EQ(readBytes(at("synced/real.txt")), "https://new.example^tag1^0^^\n");
        EXPECT_EQ(namesIn(at("synced")), std::vector<std::string>{"real.txt"});
        // The next case makes links of the same names, and symlink() fails on a name that exists.
        for (const auto& [name, to] : c.links) ::unlink(at(name).c_str());
    }
}

TEST_F(LinkFileGuard, DanglingLinkIsALoadErrorAndIsNeverReplaced) {
    // The synced folder it points into is not mounted.
    const std::string target = folder() + "/stick/links.txt";
    // The folder "stick" is never created, so the link exists while its target does not.
    ASSERT_EQ(::symlink(target.c_str(), file().c_str()), 0);

    const LoadResult r = loadLinksFile(file());
    EXPECT_EQ(r.status, LoadResult::Failed);
    EXPECT_TRUE(contains(r.error, target)) << r.error;
    // The error must name the missing target, not just the link, so the user can see which place
    // is unavailable.
    EXPECT_TRUE(contains(saveLines(file(), {"x^y"}), target));

    BrowserModel m;
    m.linkFilePath = file();
    std::vector<std::string> refusals;
    m.hooks.saveFailed = [&](const std::string& e) { refusals.push_back(e); };
    EXPECT_FALSE(m.loadLinks());
    // The add itself succeeds although the save behind it is refused.
    EXPECT_TRUE(m.addWebLink("https://captured.example"));
    // The hook was set before the load, so a count of one also shows that the failed load did not
    // report a failed save.
    EXPECT_EQ(refusals.size(), 1u);
    EXPECT_EQ(m.links.size(), 1);  // kept in memory
    EXPECT_TRUE(S_ISLNK(lstatOf(file()).st_mode));
    EXPECT_EQ(linkTarget(file()), target);
    // Mode 0 means the target was not created either.
    EXPECT_EQ(lstatOf(target).st_mode, 0u);
    EXPECT_EQ(namesIn(folder()), std::vector<std::string>{"links.txt"});
}

TEST_F(LinkFileGuard, UnreadableFileIsNeverWrittenOver) {
    writeBytes(file(), kUserLines);
    ASSERT_EQ(::chmod(file().c_str(), 0), 0);
    const std::string path = file();
    // Root can read a file of mode 0, so this part has to run as an ordinary user. The lambda
    // reports by its return value: "" if all went well, otherwise what went wrong.
    const std::string failed = asOrdinaryUser([path] {
        BrowserModel m;
        m.linkFilePath = path;
        std::vector<std::string> refusals;
        m.hooks.saveFailed = [&](const std::string& e) { refusals.push_back(e); };
        if (m.loadLinks()) return std::string("the load did not fail");
        m.addWebLink("https://captured.example");
        m.addNote("a note");
        // Two changes, two refusals: after a failed load the refusal holds for later saves too,
        // not just for the first.
        if (refusals.size() != 2) return "refusals: " + std::to_string(refusals.size());
        if (!contains(refusals[0], "could not be read")) return "refusal says: " + refusals[0];
        if (m.links.size() != 2) return std::string("the changes were not kept in memory");
        return std::string();
    });
    EXPECT_EQ(failed, "");
    ::chmod(file().c_str(), 0644);
    // The mode was set back first, since otherwise this read would fail too when the tests do not
    // run as root.
    EXPECT_EQ(readBytes(file()), kUserLines);
    EXPECT_EQ(namesIn(folder()), std::vector<std::string>{"links.txt"});
}

TEST_F(LinkFileGuard, ReadOnlyFileIsRefusedAndLeftAlone) {
    // None of these modes has a write bit. Root could write to such a file all the same, so the
    // refusal must not depend on whether the system would allow the write.
    for (mode_t mode : {mode_t(0444), mode_t(0400), mode_t(0440)}) {
        SCOPED_TRACE(mode);
        writeBytes(file(), kUserLines);
        ASSERT_EQ(::chmod(file().c_str(), mode), 0);
        // A file swapped in by a rename would have another inode number, even with the same
        // content and mode.
        const ino_t inode = lstatOf(file()).st_ino;
        const std::string error = saveLines(file(), {"x^y"});
        EXPECT_TRUE(contains(error, "read-only")) << error;
        EXPECT_EQ(lstatOf(file()).st_ino, inode);
        EXPECT_EQ(lstatOf(file()).st_mode & 07777, mode);
        EXPECT_EQ(readBytes(file()), kUserLines);
        EXPECT_EQ(namesIn(folder()), std::vector<std::string>{"links.txt"});
        ::unlink(file().c_str());
    }
}

TEST_F(LinkFileGuard, AnotherUsersFileWeMayNotWriteIsRefused) {
    // Writable by its owner only, in a folder anyone may write: the rename would go through.
    writeBytes(file(), kUserLines);
    ASSERT_EQ(::chmod(file().c_str(), 0644), 0);
    // The file belongs to whoever runs the test, so only under root is it another user's file for
    // the ordinary user below.
    if (::geteuid() != 0) GTEST_SKIP() << "needs a file of another user";
    const std::string path = file();
    EXPECT_EQ(asOrdinaryUser([path] {
                  const std::string error = saveLines(path, {"x^y"});
                  return contains(error, "read-only") ? std::string() : "saved: " + error;
              }),
              "");
    EXPECT_EQ(readBytes(file()), kUserLines);
    // A file put in its place by the ordinary user would belong to that user, so uid 0 shows that
    // the original is still there.
    EXPECT_EQ(lstatOf(file()).st_uid, 0u);
}

TEST_F(LinkFileGuard, OwnerAndGroupAreKept) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root may give a file to another user";
    writeBytes(file(), kUserLines);
    ASSERT_EQ(::chown(file().c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(::chmod(file().c_str(), 0640), 0);
    ASSERT_EQ(saveLines(file(), {"x^y"}), "");
    const struct stat st = lstatOf(file());
    // The save runs as root, so a newly created file would belong to root unless it was given the
    // old owner and group.
    EXPECT_EQ(st.st_uid, kNobody);
    EXPECT_EQ(st.st_gid, kNobody);
    // The mask keeps the permission bits and drops the file type. Mode 0640 must not be widened,
    // or others could read the links.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(readBytes(file()), "x^y\n");
}

TEST_F(LinkFileGuard, NonRegularFilesAreRefusedWithoutBlocking) {
    const struct {
        const char* name;
        // Returns 0 on success, like the system calls it wraps.
        std::function<int(const std::string&)> make;
    } cases[] = {
        {"FIFO", [](const std::string& p) { return ::mkfifo(p.c_str(), 0644); }},
        {"folder", [](const std::string& p) { return ::mkdir(p.c_str(), 0755); }},
        {"device", [](const std::string& p) { return ::symlink("/dev/null", p.c_str()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.make(file()), 0);
        // Only the type bits. For the device case this is the type of the link, so a save that
        // replaced the link with a plain file would be noticed.
        const mode_t kind = lstatOf(file()).st_mode & S_IFMT;
        const std::string path = file();
        // An open that blocks for good is caught by the guard and reported as "blocked".
        EXPECT_EQ(inChild(
                      [path] {
                          // Load and save are both tried, as each opens the path by itself, and
                          // both must give the same reason.
                          const LoadResult r = loadLinksFile(path);
                          if (r.status != LoadResult::Failed) return std::string("not refused");
                          if (!contains(r.error, "not a regular file")) return r.error;
                          const std::string error = saveLines(path, {"x^y"});
                          return contains(error, "not a regular file") ? std::string()
                                                                       : "saved: " + error;
                      },
                      {.guardSeconds = 20}),
                  "");
        EXPECT_EQ(lstatOf(file()).st_mode & S_IFMT, kind);
        EXPECT_EQ(namesIn(folder()), std::vector<std::string>{"links.txt"});
        ::unlink(file().c_str()) == 0 || ::rmdir(file().c_str());
    }
}

TEST_F(LinkFileGuard, KilledSaveLeavesATempFileThatTheNextStartRemoves) {
    writeBytes(file(), kUserLines);
    const std::string path = file();
    // Past 4 KB the kernel kills the writer, as a kill -9 in mid-save would.
    const std::string result = inChild(
        [path] {
            // The default action of this signal ends the process. Were it ignored, the write would
            // just return an error and the save could still tidy up after itself.
            std::signal(SIGXFSZ, SIG_DFL);
            rlimit lim{4096, 4096};
            ::setrlimit(RLIMIT_FSIZE, &lim);
            // 2000 lines of 104 bytes and an LF make 210,000 bytes, far past the limit of 4096.
            saveLines(path, std::vector<std::string>(2000, std::string(100, 'x') + "^tag"));
            return std::string("the save was not killed");
        },
        {});
    EXPECT_TRUE(contains(result, "died")) << result;
    std::vector<std::string> names = namesIn(folder());
    ASSERT_EQ(names.size(), 2u);
    // The names are sorted, but the leftover may come before or after links.txt, so it is
    // whichever of the two is not links.txt.
    const std::string left = names[0] == "links.txt" ? names[1] : names[0];
    EXPECT_TRUE(left.starts_with(tempFilePrefix("links.txt"))) << left;
    EXPECT_EQ(readBytes(file()), kUserLines);

    // The clock passed in below is counted from the leftover's own modification time, so the test
    // need not wait: at 30 seconds the file stays, at 61 it goes.
    const int64_t written = lstatOf(at(left)).st_mtim.tv_sec;
    // Another instance's save may still be busy with it for a while.
    EXPECT_EQ(removeStaleTempFiles(file(), written + 30), 0);
    EXPECT_EQ(namesIn(folder()).size(), 2u);
    EXPECT_EQ(removeStaleTempFiles(file(), written + 61), 1);
    EXPECT_EQ(namesIn(folder()), std::vector<std::string>{"links.txt"});
    EXPECT_EQ(readBytes(file()), kUserLines);
}

TEST_F(LinkFileGuard, OnlyOurOwnStaleTempFilesAreRemoved) {
    // A fixed time passed to the cleanup, with ages set relative to it, makes the result
    // independent of the real clock.
    const int64_t now = 1'700'000'000;
    const std::string ours = tempFilePrefix("links.txt");
    writeBytes(file(), kUserLines);
    // To go, a file needs our prefix, exactly six letters or digits after it, and an age over 60
    // seconds. So 61 goes and 60 stays, while five or seven characters or a "-" keep a file
    // however old it is.
    const struct {
        std::string name;
        int age;
        bool goes;
    } cases[] = {
        {ours + "Ab12Cd", 120, true},
        {ours + "zzzzzz", 61, true},
        {ours + "Ab12Ce", 60, false},  // a save of another instance may still own it
        {ours + "Ab12C", 600, false},  // not our pattern
        {ours + "Ab12Cde", 600, false},
        {ours + "Ab-2Cd", 600, false},
        {".links.txt.backup", 600, false},  // the user's own
        {"links.txt.saving-Ab12Cd", 600, false},
    };
    for (const auto& c : cases) {
        writeBytes(at(c.name), "partial");
        // Set after writing, because the write itself would bring the time up to the present.
        setMtime(at(c.name), now - c.age);
    }
    // Not plain files of ours: a folder and a link by our naming stay too.
    ASSERT_EQ(::mkdir(at(ours + "Folder").c_str(), 0755), 0);
    // "Folder" and "Linked" both have six letters and are made old enough, so only their type can
    // be what keeps them.
    setMtime(at(ours + "Folder"), now - 600);
    ASSERT_EQ(::symlink("links.txt", at(ours + "Linked").c_str()), 0);
    setMtime(at(ours + "Linked"), now - 600);

    // The return value is the number of files removed: the two cases marked true.
    EXPECT_EQ(removeStaleTempFiles(file(), now), 2);
    for (const auto& c : cases) {
        EXPECT_EQ(lstatOf(at(c.name)).st_mode == 0, c.goes) << c.name;
    }
    EXPECT_TRUE(S_ISDIR(lstatOf(at(ours + "Folder")).st_mode));
    EXPECT_TRUE(S_ISLNK(lstatOf(at(ours + "Linked")).st_mode));
    EXPECT_EQ(readBytes(file()), kUserLines);
}

TEST_F(LinkFileGuard, StaleTempFilesOfAnotherUserStay) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs a file of another user";
    const int64_t now = 1'700'000'000;
    // Name and age both qualify for removal, and root would be able to delete it, so it stays only
    // if the owner is compared.
    const std::string theirs = at(tempFilePrefix("links.txt") + "Ab12Cd");
    writeBytes(theirs, "partial");
    ASSERT_EQ(::chown(theirs.c_str(), kNobody, kNobody), 0);
    setMtime(theirs, now - 600);
    EXPECT_EQ(removeStaleTempFiles(file(), now), 0);
    EXPECT_NE(lstatOf(theirs).st_mode, 0u);
}

TEST_F(LinkFileGuard, StaleTempFilesAreLookedForBesideTheLinksTarget) {
    ASSERT_EQ(::mkdir(at("synced").c_str(), 0755), 0);
    writeBytes(at("synced/real.txt"), kUserLines);
    ASSERT_EQ(::symlink("synced/real.txt", file().c_str()), 0);
    const int64_t now = 1'700'000'000;
    // The prefix is made from the target's name, real.txt, and the file lies in the target's
    // folder. The cleanup is given only the path of the link, so it has to follow the link to find
    // either.
    const std::string left = at("synced/" + tempFilePrefix("real.txt") + "Ab12Cd");
    writeBytes(left, "partial");
    setMtime(left, now - 600);
    EXPECT_EQ(removeStaleTempFiles(file(), now), 1);
    EXPECT_EQ(namesIn(at("synced")), std::vector<std::string>{"real.txt"});
}

}  // namespace
