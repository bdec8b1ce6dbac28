/*
 * Moves files, folders and links of a temporary tree into a trash and checks what is then on disk:
 * the entry under files/, its record under info/, and nothing left over after a failure. The
 * TrashInfo tests take the path encoding, the record text and the environment lookup by
 * themselves. The TrashTest ones call moveToTrash on a FaultyFileSystem, which counts calls, runs
 * a hook before one or makes one fail. The expected record holds the time kWhen, so a move
 * compared with it has to be given that time. Cases that need a second file system mount a tmpfs
 * and skip when the mount fails.
 */
#include "explorer/trash.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>
#include <vector>

#include "io/faulty_file_system.h"
#include "temp_tree.h"
#include "tmpfs_mount.h"

namespace {

// The same moment is spelled out as 2024-05-27T14:03:09 in TrashTest::info(); change one and the
// other has to follow.
const QDateTime kWhen(QDate(2024, 5, 27), QTime(14, 3, 9));

// Members are public because the tables below hold lambdas that work on the fixture through a
// TrashTest reference.
class TrashTest : public ::testing::Test, public TempTree {
public:
    // Uses lstat, so a link is reported as itself and not as what it points to; the S_ISLNK checks
    // depend on that.
    struct stat statOf(const std::string& name) const {
        // Zeroed first: if lstat fails, the mode stays 0 and the checks for 0700 or for a link
        // fail instead of reading garbage.
        struct stat st {};
        ::lstat(at(name).c_str(), &st);
        return st;
    }
    // Expects a path that is encoded already, so callers pass it through trashPathField or write
    // the escapes out themselves.
    std::string info(const std::string& path) const {
        return "[Trash Info]\nPath=" + path + "\nDeletionDate=2024-05-27T14:03:09\n";
    }

    // Members are built in the order they are declared: home and fs have to stay above trash,
    // whose constructor is given both.
    std::string home = at("home/.local/share/Trash");
    FaultyFileSystem fs;
    Trash trash{fs, home, static_cast<uint32_t>(::getuid())};
    std::string uid = std::to_string(::getuid());
};

// The encoding goes byte by byte, not letter by letter: ü is the two bytes C3 BC and becomes
// %C3%BC. The slash stays as it is, so the parts of a path remain apart, while a percent sign
// becomes %25 so that it cannot be taken for the start of an escape.
TEST(TrashInfo, PathFieldEncodesEveryByteButThePlainOnes) {
    const struct {
        std::string path, field;
    } cases[] = {
        {"/home/u/notes-1_a.b~c", "/home/u/notes-1_a.b~c"},
        {"/a b/c d", "/a%20b/c%20d"},
        {"/x/\xC3\xBC", "/x/%C3%BC"},                         // UTF-8 ü
        {std::string("/x/\xFF\x01\x7F", 6), "/x/%FF%01%7F"},  // not UTF-8, control bytes
        {"/x/100%", "/x/100%25"},
        {"/x/a#b?c&d=e+f;g", "/x/a%23b%3Fc%26d%3De%2Bf%3Bg"},
        {"/x/line\nbreak", "/x/line%0Abreak"},
        {"rel/path", "rel/path"},
    };
    for (const auto& c : cases) EXPECT_EQ(trashPathField(c.path), c.field) << c.path;
}

TEST(TrashInfo, TextHasTheHeaderThePathAndTheLocalTime) {
    // The path goes in encoded and must not be encoded again, which would turn %20 into %2520.
    // Month, day and time are padded to two digits, and no zone follows the time.
    EXPECT_EQ(trashInfoText("/a%20b", QDateTime(QDate(2023, 1, 2), QTime(3, 4, 5))),
              "[Trash Info]\nPath=/a%20b\nDeletionDate=2023-01-02T03:04:05\n");
}

TEST(TrashInfo, HomeTrashFollowsXdgDataHomeOrHome) {
    const char* oldData = std::getenv("XDG_DATA_HOME");
    const char* oldHome = std::getenv("HOME");
    // Copied at once, because the setenv calls below may invalidate the pointers getenv returned.
    const std::string keepData = oldData ? oldData : "", keepHome = oldHome ? oldHome : "";
    ::setenv("HOME", "/home/ann", 1);
    ::setenv("XDG_DATA_HOME", "/data/ann", 1);
    EXPECT_EQ(homeTrashFolder(), "/data/ann/Trash");
    ::setenv("XDG_DATA_HOME", "relative/data", 1);  // not absolute: ignored
    EXPECT_EQ(homeTrashFolder(), "/home/ann/.local/share/Trash");
    ::unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(homeTrashFolder(), "/home/ann/.local/share/Trash");
    ::unsetenv("HOME");
    EXPECT_EQ(homeTrashFolder(), "");
    // Both variables are unset by now, so one that did not exist before the test needs nothing
    // more, and one that did gets its value back.
    if (oldData) ::setenv("XDG_DATA_HOME", keepData.c_str(), 1);
    if (oldHome) ::setenv("HOME", keepHome.c_str(), 1);
}

TEST_F(TrashTest, HomeTrashIsMadePrivateAndTakesTheFileInfoFirst) {
    write("a b.txt", "contents");
    // The info file must already be there when the rename happens.
    bool infoBeforeRename = false;
    // The hook only notes what it sees at the moment of the rename; the check comes after the
    // move, when the result is known.
    fs.before(FsOp::Rename, [&](const std::string&) {
        infoBeforeRename = exists("home/.local/share/Trash/info/a b.txt.trashinfo");
    });
    const Trashed t = trash.moveToTrash(at("a b.txt"), kWhen);
    ASSERT_EQ(t.err, 0) << t.why;
    EXPECT_TRUE(infoBeforeRename);
    EXPECT_EQ(t.file, home + "/files/a b.txt");
    EXPECT_EQ(t.info, home + "/info/a b.txt.trashinfo");
    EXPECT_FALSE(exists("a b.txt"));
    EXPECT_EQ(read("home/.local/share/Trash/files/a b.txt"), "contents");
    // The space stays a space in both file names and is escaped only in the Path field inside the
    // record.
    EXPECT_EQ(read("home/.local/share/Trash/info/a b.txt.trashinfo"),
              info(trashPathField(at("a b.txt"))));
    // Every folder it had to make is the user's alone.
    for (const char* made : {"home/.local", "home/.local/share", "home/.local/share/Trash",
                             "home/.local/share/Trash/files", "home/.local/share/Trash/info"})
        EXPECT_EQ(statOf(made).st_mode & 07777, 0700u) << made;
}

TEST_F(TrashTest, OddNamesKeepTheirBytes) {
    mkdir("sub dir");
    // FF and FE occur in no valid UTF-8, so a name that went through a text type on its way would
    // come out with other bytes. The é and the percent sign check that valid letters and the
    // escape character itself also survive.
    const std::string odd = std::string("sub dir/\xFF\xFE caf\xC3\xA9%.bin");
    write(odd, "z");
    const Trashed t = trash.moveToTrash(at(odd), kWhen);
    ASSERT_EQ(t.err, 0) << t.why;
    EXPECT_EQ(read("home/.local/share/Trash/files/\xFF\xFE caf\xC3\xA9%.bin"), "z");
    // The expected escapes are written out by hand for everything below root, so this check does
    // not lean on trashPathField for the odd part of the name.
    EXPECT_EQ(read("home/.local/share/Trash/info/\xFF\xFE caf\xC3\xA9%.bin.trashinfo"),
              info(trashPathField(root) + "/sub%20dir/%FF%FE%20caf%C3%A9%25.bin"));
}

TEST_F(TrashTest, ClashingNamesGetTheNextFreeNumber) {
    mkdir("one");
    mkdir("two");
    mkdir("three");
    write("one/a.txt", "1");
    write("two/a.txt", "2");
    write("three/a.txt", "3");
    ASSERT_EQ(trash.moveToTrash(at("one/a.txt"), kWhen).err, 0);
    const Trashed second = trash.moveToTrash(at("two/a.txt"), kWhen);
    ASSERT_EQ(second.err, 0) << second.why;
    // Numbering starts at 2: the first a.txt keeps its plain name and the second becomes a.txt.2.
    EXPECT_EQ(second.file, home + "/files/a.txt.2");
    // A file left in files/ without its info (another program died half way) is never
    // replaced: its info is taken back and the next name is used.
    write("home/.local/share/Trash/files/a.txt.3", "orphan");
    const Trashed third = trash.moveToTrash(at("three/a.txt"), kWhen);
    ASSERT_EQ(third.err, 0) << third.why;
    // For the third file a.txt and a.txt.2 are used up, and a.txt.3 is free in info/ but taken in
    // files/, so the move ends at a.txt.4. The list of info/ below shows that no a.txt.3.trashinfo
    // stayed behind from the attempt.
    EXPECT_EQ(third.file, home + "/files/a.txt.4");
    EXPECT_EQ(read("home/.local/share/Trash/files/a.txt"), "1");
    EXPECT_EQ(read("home/.local/share/Trash/files/a.txt.2"), "2");
    EXPECT_EQ(read("home/.local/share/Trash/files/a.txt.3"), "orphan");
    EXPECT_EQ(read("home/.local/share/Trash/files/a.txt.4"), "3");
    EXPECT_EQ(
        namesIn("home/.local/share/Trash/info"),
        (std::vector<std::string>{"a.txt.2.trashinfo", "a.txt.4.trashinfo", "a.txt.trashinfo"}));
    EXPECT_EQ(read("home/.local/share/Trash/info/a.txt.4.trashinfo"),
              info(trashPathField(at("three/a.txt"))));
}

TEST_F(TrashTest, ALongNameIsCutToFitItsInfoFile) {
    // 125 two-byte letters: 250 bytes, too long once ".trashinfo" is added.
    std::string name;
    for (int i = 0; i < 125; ++i) name += "\xC3\xA9";
    write(name, "long");
    const Trashed t = trash.moveToTrash(at(name), kWhen);
    ASSERT_EQ(t.err, 0) << t.why;
    const std::string trashName = t.file.substr(t.file.rfind('/') + 1);
    // The 10 is the length of ".trashinfo" and 255 the longest file name in bytes. The name of 250
    // bytes would need 260, so at most 245 may stay, and with letters of two bytes that means 244.
    EXPECT_LE(trashName.size() + 10, 255u);
    EXPECT_EQ(trashName.size() % 2, 0u) << "a letter was cut in half";
    EXPECT_TRUE(name.starts_with(trashName));
    EXPECT_EQ(read("home/.local/share/Trash/files/" + trashName), "long");
    // Only the name in the trash is cut. The Path field keeps the whole name, or the file could
    // not go back under it.
    EXPECT_EQ(read("home/.local/share/Trash/info/" + trashName + ".trashinfo"),
              info(trashPathField(at(name))));
}

TEST_F(TrashTest, AFolderMovesWholeInOneRename) {
    mkdir("tree");
    mkdir("tree/deep");
    write("tree/deep/f", "f");
    ::symlink("/", at("tree/root-link").c_str());
    // A rename keeps the inode number, while a copy would get a new one; comparing the two tells
    // which of them happened.
    const ino_t inode = statOf("tree").st_ino;
    const Trashed t = trash.moveToTrash(at("tree"), kWhen);
    ASSERT_EQ(t.err, 0) << t.why;
    // No folder is read, so the cost does not grow with the tree, and the link to / inside it is
    // not followed.
    EXPECT_EQ(fs.calls(FsOp::ReadFolder), 0) << "the tree was walked";
    EXPECT_EQ(fs.calls(FsOp::Rename), 1);
    EXPECT_EQ(statOf("home/.local/share/Trash/files/tree").st_ino, inode);
    EXPECT_EQ(read("home/.local/share/Trash/files/tree/deep/f"), "f");
    EXPECT_TRUE(S_ISLNK(statOf("home/.local/share/Trash/files/tree/root-link").st_mode));
}

TEST_F(TrashTest, ALinkGoesAsALink) {
    write("target", "t");
    ::symlink("target", at("link").c_str());
    // The link's target is relative and does not exist beside it in files/, so the moved link
    // dangles; lstat still finds it.
    ASSERT_EQ(trash.moveToTrash(at("link"), kWhen).err, 0);
    EXPECT_TRUE(S_ISLNK(statOf("home/.local/share/Trash/files/link").st_mode));
    EXPECT_EQ(read("target"), "t");
}

// A failure between the info file and the rename, or while the info is written, leaves the
// entry where it was and no info file behind.
TEST_F(TrashTest, AFailedStepLeavesNoOrphan) {
    // Each case breaks one step of the move with the error given. EEXIST on every rename also
    // covers the search for a free name, which has to give up at some point instead of counting on
    // for ever.
    const struct {
        const char* name;
        FsOp op;
        int err;
    } cases[] = {
        {"rename fails", FsOp::Rename, EIO},
        {"rename finds the name taken every time", FsOp::Rename, EEXIST},
        {"info write fails", FsOp::Write, ENOSPC},
        {"info close fails", FsOp::Close, EIO},
        {"info create fails", FsOp::CreateFile, EACCES},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the case before has left in fs, so that its failure cannot reach the folders
        // made below.
        fs.reset();
        write("keep.txt", "still here");
        // Make the folders first, so only the step under test fails.
        ASSERT_EQ(trash.placeFor(at("keep.txt")).err, 0);
        // The rename is matched by its source path, since the target's name changes with each
        // number tried.
        fs.fail(c.op, c.op == FsOp::Rename ? at("keep.txt") : "", c.err);
        const Trashed t = trash.moveToTrash(at("keep.txt"), kWhen);
        fs.reset();
        EXPECT_NE(t.err, 0);
        EXPECT_FALSE(t.why.empty());
        EXPECT_EQ(read("keep.txt"), "still here");
        // Both folders have to be empty: a record without its file would list an entry that is not
        // there, and a file without its record could not be put back.
        EXPECT_TRUE(namesIn("home/.local/share/Trash/info").empty());
        EXPECT_TRUE(namesIn("home/.local/share/Trash/files").empty());
    }
}

TEST_F(TrashTest, RefusesWhatCannotGo) {
    mkdir("home");
    mkdir("home/.local");
    mkdir("home/.local/share");
    mkdir("home/.local/share/Trash");
    mkdir("home/.local/share/Trash/files");
    write("home/.local/share/Trash/files/old", "o");
    // The second case is a folder that holds the trash and the third the trash itself: moving
    // either would put a folder inside itself. The last is an entry that lies in files/ already.
    const struct {
        std::string path, why;
    } cases[] = {
        {at("missing"), "No such file or directory"},
        {at("home/.local"), "the trash cannot go into itself"},
        {home, "the trash cannot go into itself"},
        {at("home/.local/share/Trash/files/old"), "it is in the trash already"},
    };
    for (const auto& c : cases) {
        const Trashed t = trash.moveToTrash(c.path, kWhen);
        EXPECT_NE(t.err, 0) << c.path;
        EXPECT_EQ(t.why, c.why) << c.path;
    }
    EXPECT_EQ(read("home/.local/share/Trash/files/old"), "o");
}

// Entries on another file system stay there: a trash at the top of that file system.
TEST_F(TrashTest, AnotherFileSystemKeepsItsOwnTrash) {
    // The first case has no .Trash at the top of the mount; the others differ only in what .Trash
    // is. Just the real folder with the sticky bit is used, with a folder per user inside it;
    // otherwise the entry goes to .Trash- and the user id.
    const struct {
        const char* name;
        std::function<void(TrashTest&, const std::string&)> prepare;
        std::string trashFolder;  // below the mount point
    } cases[] = {
        {"no shared trash", [](TrashTest&, const std::string&) {}, ".Trash-" + uid},
        {"a sticky shared trash",
         [](TrashTest& t, const std::string& m) { t.mkdir(m + "/.Trash", 01777); },
         ".Trash/" + uid},
        {"a shared trash without the sticky bit",
         [](TrashTest& t, const std::string& m) { t.mkdir(m + "/.Trash", 0777); }, ".Trash-" + uid},
        {"a shared trash that is a link",
         [](TrashTest& t, const std::string& m) {
             // The link's target has the sticky bit, so the link itself is the only thing left to
             // refuse.
             t.mkdir(m + "/elsewhere", 01777);
             ::symlink("elsewhere", t.at(m + "/.Trash").c_str());
         },
         ".Trash-" + uid},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string m = "usb" + std::to_string(n++);
        Tmpfs usb(at(m), "4m");
        // Skipping returns from the whole test, not just from this case.
        if (!usb.mounted()) GTEST_SKIP() << usb.why();
        c.prepare(*this, m);
        mkdir(m + "/photos 2024");
        write(m + "/photos 2024/a.jpg", "jpeg");
        const Trashed t = trash.moveToTrash(at(m + "/photos 2024/a.jpg"), kWhen);
        ASSERT_EQ(t.err, 0) << t.why;
        EXPECT_EQ(t.folder, at(m + "/" + c.trashFolder));
        EXPECT_EQ(read(m + "/" + c.trashFolder + "/files/a.jpg"), "jpeg");
        // Relative to the top of the file system, so it holds wherever the stick is mounted.
        EXPECT_EQ(read(m + "/" + c.trashFolder + "/info/a.jpg.trashinfo"),
                  info("photos%202024/a.jpg"));
        // Holds for the shared trash too: .Trash itself is open to everyone, the user's folder
        // inside it is not.
        EXPECT_EQ(statOf(m + "/" + c.trashFolder).st_mode & 07777, 0700u);
        EXPECT_FALSE(exists("home/.local/share/Trash")) << "the home trash was made for nothing";
    }
}

TEST_F(TrashTest, NoUsableTrashOnAnotherFileSystemSaysWhy) {
    Tmpfs usb(at("usb"), "4m");
    if (!usb.mounted()) GTEST_SKIP() << usb.why();
    write("usb/a.txt", "a");
    // There is no .Trash on the new mount, so the folder of the user's own is the one left to
    // make, and its failure decides the result.
    fs.fail(FsOp::MakeFolder, at("usb/.Trash-" + uid), EROFS);
    Trashed t = trash.moveToTrash(at("usb/a.txt"), kWhen);
    EXPECT_EQ(t.err, EROFS);
    EXPECT_NE(t.why.find("no trash on this file system"), std::string::npos) << t.why;
    EXPECT_EQ(read("usb/a.txt"), "a");

    // A per-user trash that is a link, or someone else's, is never used.
    fs.reset();
    ::symlink("/tmp", at("usb/.Trash-" + uid).c_str());
    // The link leads to a folder that exists, so following it would have worked; ELOOP shows that
    // it was refused for being a link.
    t = trash.moveToTrash(at("usb/a.txt"), kWhen);
    EXPECT_EQ(t.err, ELOOP) << t.why;
    EXPECT_EQ(read("usb/a.txt"), "a");

    // The mount point itself is no entry to move.
    t = trash.moveToTrash(at("usb"), kWhen);
    // A rename cannot take a mounted file system along, so the mount point is turned down with a
    // reason of its own.
    EXPECT_EQ(t.err, EBUSY);
    EXPECT_EQ(t.why, "it is a mount point");
}

}  // namespace
