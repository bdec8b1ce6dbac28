/*
 * Drives FileOperations through rename, move, delete, bookmark, digest, new file and new folder
 * against real temporary folders. The fixture records what the operations report through their
 * hooks and feeds scripted answers to their questions, so a test sets up files, makes one call,
 * then compares the recorded lists with what is on disk. FaultyFileSystem sits between the
 * operations and the disk: it fails a chosen call, or runs a test's hook just before one, which is
 * how races, full disks and cancellation are staged. In the fixture tests a job has ended when the
 * call returns; the FileJobs tests at the end use a real worker thread and have to wait for it.
 */
#include "explorer/file_operations.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QString>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <deque>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <thread>

#include "explorer/size_text.h"
#include "file_bytes.h"
#include "gui_app.h"
#include "io/faulty_file_system.h"
#include "temp_tree.h"
#include "tmpfs_mount.h"

namespace {

using Answer = std::optional<std::string>;

// The display form of a name, as a box showing it hands it back.
std::string shown(const std::string& bytes) {
    // fromUtf8 puts U+FFFD in place of bytes that are not valid UTF-8, so the result can differ
    // from the name on disk: "bad\xff.txt" comes back with EF BF BD where FF was. Tests use it to
    // hand the operations a text from which the real name cannot be rebuilt.
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())).toStdString();
}

// Joins the temporary tree, whose root is the folder the explorer shows, with the operations under
// test and a record of each hook call. The lists grow for the whole test, so a test that loops
// over cases clears the ones it compares before each call.
class FileOpsTest : public ::testing::Test, public TempTree {
public:
    // The hooks only record: loadFolder lists nothing and messageBox shows nothing, so tests check
    // the request and not its effect on a panel.
    FileOpsTest() {
        auto& h = ops.hooks;
        h.loadFolder = [this](const std::string& f, const std::string& s) {
            loads.push_back({f, s});
        };
        h.selectEntry = [this](int i) { selects.push_back(i); };
        h.notice = [this](const std::string& s) { notices.push_back(s); };
        h.messageBox = [this](const std::string& s) { boxes.push_back(s); };
        // Answers are used up in order, one for each question. With none left the question counts
        // as cancelled, so a test that queues nothing also checks that cancelling changes nothing.
        h.ask = [this](const std::string& c, const std::string& p, const std::string& t) {
            asked.push_back({c, p, t});
            if (answers.empty()) return Answer();
            Answer a = answers.front();
            answers.pop_front();
            return a;
        };
        h.addFile = [this](const std::string& p) { bookmarked.push_back(p); };
        h.hideDetails = [this] { ++detailsHidden; };
        // A fixed clock makes the dated name of a new file predictable: this moment gives
        // "text-2024.05.27 - 14-03-09".
        h.now = [] { return QDateTime(QDate(2024, 5, 27), QTime(14, 3, 9)); };
        h.translate = [](const std::string& key) { return key == "delete" ? "Delete" : ""; };
    }

    // The explorer showing root with name selected at index.
    FilesView view(const std::string& name, int index = 0) const {
        // The third field keeps its trailing slash and comes from the path itself, while the first
        // is root even for a nested name. With root /t, "sub/x" gives {"/t", "/t/sub/x",
        // "/t/sub/", index}.
        const std::string path = at(name);
        return {root, path, path.substr(0, path.rfind('/') + 1), index};
    }

    using Load = std::pair<std::string, std::string>;
    // The expected record when exactly one folder was listed, with select as the entry to
    // highlight; an empty select means no entry was named.
    static std::vector<Load> onlyLoad(const std::string& folder, const std::string& select) {
        return {{folder, select}};
    }
    // Must stay above ops: members are built in the order they are declared, and ops is
    // constructed from fs.
    FaultyFileSystem fs;
    FileOperations ops{fs};
    std::vector<Load> loads;
    std::vector<int> selects;
    std::vector<std::string> notices, boxes, bookmarked;
    std::vector<std::tuple<std::string, std::string, std::string>> asked;
    std::deque<Answer> answers;
    int detailsHidden = 0;
};

// ---------------------------------------------------------------------------------------------
// Rename

TEST_F(FileOpsTest, RenameChecksTheNameThenRenamesWithoutReplacing) {
    // box is what the user typed, taken relative to the entry's own folder. listed needs "-" for
    // "no listing" because "" already stands for root itself.
    struct Case {
        const char* what;
        std::string box;
        std::string notice;   // "" when none
        std::string newName;  // where a.txt's bytes are afterwards
        std::string listed;   // the folder listed again, below root; "-" for none
    };
    const std::vector<Case> cases = {
        {"a new name", "b.txt", "", "b.txt", ""},
        {"the same name", "a.txt", "Cannot rename", "a.txt", "-"},
        {"a name taken by a file", "taken.txt", "Cannot rename", "a.txt", "-"},
        {"a name taken by a folder", "sub", "Cannot rename", "a.txt", "-"},
        {"a name taken by a broken link", "dangling", "Cannot rename", "a.txt", "-"},
        {"an empty box names the folder itself", "", "Cannot rename", "a.txt", "-"},
        {"a path into an existing subfolder", "sub/moved.txt", "", "sub/moved.txt", "/sub"},
        {"a path into a missing folder", "nope/x.txt",
         "Error renaming file: No such file or directory", "a.txt", "-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own tree, since a rename that succeeds would leave no a.txt for the
        // next one. root has to be switched before the files are written, because the helpers
        // resolve names against it.
        TempFolder fresh;
        root = fresh.path();
        write("a.txt", "A");
        write("taken.txt", "T");
        mkdir("sub");
        // A link whose target does not exist. A check that followed links would find nothing there
        // and take the name for free.
        link("missing", "dangling");
        loads.clear();
        notices.clear();
        ops.renameEntry(view("a.txt"), c.box);
        EXPECT_EQ(notices, c.notice.empty() ? std::vector<std::string>{}
                                            : std::vector<std::string>{c.notice});
        // After a move into a subfolder that subfolder is listed, not the one the entry left:
        // "sub/moved.txt" expects root + "/sub" with the moved file selected.
        EXPECT_EQ(loads,
                  c.listed == "-" ? std::vector<Load>{} : onlyLoad(root + c.listed, at(c.newName)));
        EXPECT_EQ(read(c.newName), "A");
        // Checked in each case, as a rename that replaced its target would show up here as "A".
        EXPECT_EQ(read("taken.txt"), "T");
    }
}

TEST_F(FileOpsTest, RenameLosesTheRaceWithoutReplacingTheNewcomer) {
    write("a.txt", "mine");
    // Another program creates the target between the check and the rename.
    fs.before(FsOp::Rename, [this](const std::string&) { write("b.txt", "theirs"); });
    // b.txt does not exist when the name is checked, so only the rename itself can refuse the
    // newcomer. The user gets the same notice as for a name that was taken from the start.
    ops.renameEntry(view("a.txt"), "b.txt");
    EXPECT_EQ(notices, std::vector<std::string>{"Cannot rename"});
    EXPECT_EQ(read("b.txt"), "theirs");
    EXPECT_EQ(read("a.txt"), "mine");
    EXPECT_TRUE(loads.empty());
}

TEST_F(FileOpsTest, FailingRenameKeepsTheNameAndThePanel) {
    write("a.txt", "A");
    // A failure that has nothing to do with the target name must show the system's reason instead
    // of the plain "Cannot rename", and must not list the folder again.
    fs.fail(FsOp::Rename, at("a.txt"), EIO);
    ops.renameEntry(view("a.txt"), "b.txt");
    EXPECT_EQ(notices, std::vector<std::string>{"Error renaming file: Input/output error"});
    EXPECT_TRUE(loads.empty());
    EXPECT_TRUE(exists("a.txt"));
}

TEST_F(FileOpsTest, RenameKeepsTheBytesOfNamesThatAreNotUtf8) {
    // The lengths count each escaped byte as one: "fold" and FE make 5, "bad", FF and ".txt" make
    // 8. Neither FE nor FF can occur in valid UTF-8.
    const std::string folder("fold\xfe", 5);
    const std::string odd("bad\xff.txt", 8);
    mkdir(folder);
    write(folder + "/" + odd, "X");
    const FilesView v = view(folder + "/" + odd);

    // The box shows the name with a replacement character; left as shown it is unchanged.
    EXPECT_TRUE(ops.renameUnchanged(v, shown(odd)));
    // Submitting the untouched box has to act like typing the same name. Taken literally, the
    // replacement character would give the file a new name and lose the original byte.
    ops.renameEntry(v, shown(odd));
    EXPECT_EQ(notices, std::vector<std::string>{"Cannot rename"});

    EXPECT_FALSE(ops.renameUnchanged(v, "good.txt"));
    ops.renameEntry(v, "good.txt");
    EXPECT_EQ(read(folder + "/good.txt"), "X");
    EXPECT_FALSE(exists(folder + "/" + odd));
    // Stops the test here if nothing was listed, since the next line indexes the list.
    ASSERT_EQ(loads.size(), 1u);
    // The listed folder carries the raw FE byte, so the path was built from the entry's bytes and
    // not from its display form.
    EXPECT_EQ(loads[0], Load(at(folder), at(folder + "/good.txt")));
}

TEST_F(FileOpsTest, RenameBoxColourFollowsWhetherTheNameChanged) {
    // No such file is created: the answer depends on the names alone. An empty box counts as
    // changed, although submitting it is refused.
    const FilesView v = view("report.final.pdf");
    EXPECT_TRUE(ops.renameUnchanged(v, "report.final.pdf"));
    EXPECT_FALSE(ops.renameUnchanged(v, "summary.pdf"));
    EXPECT_FALSE(ops.renameUnchanged(v, ""));
}

// ---------------------------------------------------------------------------------------------
// Move

class MoveTest : public FileOpsTest {
public:
    // Also called by hand from the loop below, after root has been pointed at a fresh folder, so
    // it must depend on nothing but the current root.
    void SetUp() override {
        mkdir("from");
        write("from/f.txt", "12345");
    }
    // Built anew at each call because at() follows root; a stored view would go on naming the tree
    // of an earlier case.
    FilesView fromView() const { return {at("from"), at("from/f.txt"), at("from") + "/", 0}; }
};

TEST_F(MoveTest, AsksWithTheParentOfTheFilesFolder) {
    ops.moveEntry(fromView());
    ASSERT_EQ(asked.size(), 1u);
    // The file's name is the caption, the prompt is empty, and the suggested text is the parent of
    // "from", which is root. No answer is queued, so the question ends as cancelled.
    EXPECT_EQ(asked[0], std::make_tuple(std::string("f.txt"), std::string(), root));
    EXPECT_TRUE(exists("from/f.txt"));  // cancelled
}

TEST_F(MoveTest, TheDestinationDecides) {
    // prepare receives the test as an argument so that it writes below whatever root is current
    // when it runs, not the root in use when the table was built.
    struct Case {
        const char* what;
        std::function<void(MoveTest&)> prepare;
        Answer answer;
        bool moved;
        std::vector<std::string> notices;
    };
    const std::vector<Case> cases = {
        {"the suggested folder", [](MoveTest&) {}, root, true, {" Success: f.txt   /   5.00 B"}},
        {"a folder with a trailing separator",
         [](MoveTest&) {},
         root + "/",
         true,
         {" Success: f.txt   /   5.00 B"}},
        {"cancelled", [](MoveTest&) {}, std::nullopt, false, {}},
        {"no such folder", [](MoveTest&) {}, root + "/nope", false, {}},
        {"a file, not a folder",
         [](MoveTest& t) { t.write("plain", ""); },
         root + "/plain",
         false,
         {}},
        {"a file of that name is there",
         [](MoveTest& t) { t.write("f.txt", "other"); },
         root,
         false,
         {" File already exists."}},
        {"a folder of that name is there", [](MoveTest& t) { t.mkdir("f.txt"); }, root, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder fresh;
        const std::string old = root;
        root = fresh.path();
        SetUp();
        c.prepare(*this);
        Answer a = c.answer;
        // The table was filled with the fixture's root, so an answer below it is moved to this
        // case's folder: with old /t/1 and a fresh /t/2, "/t/1/nope" becomes "/t/2/nope". A
        // cancelled answer has no text to change.
        if (a && a->starts_with(old)) a = root + a->substr(old.size());
        answers = {a};
        notices.clear();
        loads.clear();
        ops.moveEntry(fromView());
        EXPECT_EQ(exists("from/f.txt"), !c.moved);
        if (c.moved) {
            EXPECT_EQ(read("f.txt"), "12345");
        }
        EXPECT_EQ(notices, c.notices);
        // A successful move lists the folder the file left, with nothing selected, since the moved
        // entry is no longer in it.
        EXPECT_EQ(loads, c.moved ? onlyLoad(at("from"), "") : std::vector<Load>{});
        EXPECT_TRUE(boxes.empty());
        // Puts the fixture's root back so that the next case again sees, as old, the prefix its
        // answer starts with.
        root = old;
    }
}

TEST_F(MoveTest, FoldersAreNotMoved) {
    mkdir("from/inner");
    ops.moveEntry({at("from"), at("from/inner"), at("from") + "/", 0});
    // The refusal comes before the question, so the user is not asked for a folder that would then
    // be ignored.
    EXPECT_TRUE(asked.empty());
}

TEST_F(MoveTest, LosesTheRaceWithoutReplacing) {
    fs.before(FsOp::Rename, [this](const std::string&) { write("f.txt", "theirs"); });
    // The destination is free when it is checked and taken by the time of the rename. The outcome
    // matches the "file of that name is there" case: a notice, with both files intact.
    answers = {root};
    ops.moveEntry(fromView());
    EXPECT_EQ(notices, std::vector<std::string>{" File already exists."});
    EXPECT_EQ(read("f.txt"), "theirs");
    EXPECT_EQ(read("from/f.txt"), "12345");
}

TEST_F(MoveTest, FailingRenameSaysSoInABox) {
    // An error other than a taken name goes to a message box and not to the notices, and the file
    // stays where it was.
    fs.fail(FsOp::Rename, at("from/f.txt"), EACCES);
    answers = {root};
    ops.moveEntry(fromView());
    EXPECT_EQ(boxes, std::vector<std::string>{"Error moving file: Permission denied"});
    EXPECT_TRUE(exists("from/f.txt"));
}

TEST_F(FileOpsTest, MoveKeepsTheBytesOfNamesThatAreNotUtf8) {
    const std::string folder("p\xfe", 2);
    const std::string odd("m\xff.bin", 6);
    mkdir(folder);
    mkdir(folder + "/q");
    write(folder + "/q/" + odd, "Z");
    // The suggested folder comes back as the box showed it.
    answers = {shown(at(folder))};
    // The file lies in "q" inside the folder with the odd byte, so that folder is the suggestion.
    // Its display form names nothing on disk; the move works only if the unchanged suggestion is
    // matched back to the real bytes.
    ops.moveEntry({at(folder + "/q"), at(folder + "/q/" + odd), at(folder + "/q") + "/", 0});
    EXPECT_EQ(read(folder + "/" + odd), "Z");
    EXPECT_FALSE(exists(folder + "/q/" + odd));
}

// ---------------------------------------------------------------------------------------------
// Move across file systems. The rename is made to answer EXDEV, so the copy runs on any disk;
// the tmpfs tests below do the same across a real mount.

class CopyMoveTest : public MoveTest {
public:
    void SetUp() override {
        mkdir("from");
        mkdir("to");
        // Three full blocks and a short tail, so the copy loop runs four times and its last pass
        // handles less than a block.
        content = randomBytes(3 * kFileBlock + 123, 7);
        write("from/f.txt", content);
        ASSERT_EQ(::chmod(at("from/f.txt").c_str(), 0640), 0);
        // The first entry is the access time, the second the modification time. They differ so
        // that a copy which mixed them up would be noticed, and the nanoseconds catch one that
        // keeps whole seconds only.
        const timespec times[2] = {{1600000000, 5}, {1500000000, 123456789}};
        ASSERT_EQ(::utimensat(AT_FDCWD, at("from/f.txt").c_str(), times, 0), 0);
        // The failure is tied to the source path. The later rename, which puts the finished
        // temporary copy in place, starts from another name and goes through.
        fs.fail(FsOp::Rename, at("from/f.txt"), EXDEV);
        answers = {at("to")};
    }
    std::string content;
};

TEST_F(CopyMoveTest, CopiesContentsPermissionsAndTimeThenRemovesTheSource) {
    ops.moveEntry(fromView());
    EXPECT_TRUE(boxes.empty());
    EXPECT_FALSE(exists("from/f.txt"));
    EXPECT_EQ(read("to/f.txt"), content);
    struct stat st {};
    ASSERT_EQ(::stat(at("to/f.txt").c_str(), &st), 0);
    // The mask drops the file type bits, leaving the permissions to compare with the 0640 given in
    // SetUp.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(st.st_mtim.tv_sec, 1500000000);
    EXPECT_EQ(st.st_mtim.tv_nsec, 123456789);
    EXPECT_EQ(namesIn("to"), std::vector<std::string>{"f.txt"});  // no temporary left
    EXPECT_EQ(notices, std::vector<std::string>{" Success: f.txt   /   3.15 MB"});
    // The finishing step runs once for the whole copy, not once for each block.
    EXPECT_EQ(fs.calls(FsOp::FinishCopy), 1);
}

TEST_F(CopyMoveTest, AnyFailureKeepsTheSourceAndRemovesThePartialCopy) {
    // inject runs after SetUp, so the paths it builds with t.at() belong to the case's own tree,
    // and what it plants comes on top of the EXDEV failure.
    struct Case {
        const char* what;
        std::function<void(CopyMoveTest&)> inject;
        std::string box;
    };
    const std::vector<Case> cases = {
        {"the disk fills up half way",
         [](CopyMoveTest& t) { t.fs.fail(FsOp::Write, "", ENOSPC, 1, 1); },
         "Error moving file: No space left on device"},
        {"the source cannot be read", [](CopyMoveTest& t) { t.fs.fail(FsOp::Read, "", EIO, 1, 2); },
         "Error moving file: Input/output error"},
        {"the flush fails", [](CopyMoveTest& t) { t.fs.fail(FsOp::FinishCopy, "", EIO); },
         "Error moving file: Input/output error"},
        {"the close reports a write-back error",
         [](CopyMoveTest& t) { t.fs.fail(FsOp::Close, "", EIO, 1, 1); },
         "Error moving file: Input/output error"},
        {"the source cannot be removed at the end",
         [](CopyMoveTest& t) { t.fs.fail(FsOp::RemoveFile, t.at("from/f.txt"), EACCES); },
         "Error moving file: Permission denied"},
        {"the source changes while it is copied",
         [](CopyMoveTest& t) {
             // By this step the contents have been copied, so the appended bytes are missing from
             // the copy. Removing the source now would lose them, hence the move must give up.
             t.fs.before(FsOp::FinishCopy, [&t](const std::string&) {
                 std::ofstream(t.at("from/f.txt"), std::ios::app) << "more";
             });
         },
         "Error moving file: the file changed while it was copied"},
        {"cancelled",
         [](CopyMoveTest& t) {
             // The request arrives while the first block is about to be written, in the middle of
             // a job. Unlike a cancelled digest, a cancelled move does say so in a box.
             t.fs.before(FsOp::Write, [&t](const std::string&) { t.ops.cancel(); });
         },
         "Error moving file: Operation canceled"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder fresh;
        root = fresh.path();
        // Clears the failures and hooks of the case before. It has to come before SetUp, which
        // plants the EXDEV that forces a copy.
        fs.reset();
        boxes.clear();
        SetUp();
        c.inject(*this);
        ops.moveEntry(fromView());
        EXPECT_EQ(boxes, std::vector<std::string>{c.box});
        // A prefix test and not equality, because the case that changes the source appends "more"
        // to it.
        EXPECT_TRUE(read("from/f.txt").starts_with(content));
        // Finds a leftover temporary file as well as a partial f.txt, since it lists the whole
        // folder.
        EXPECT_TRUE(namesIn("to").empty());
        EXPECT_TRUE(loads.empty());
        EXPECT_FALSE(ops.busy());
    }
}

TEST_F(CopyMoveTest, TargetTakenDuringTheCopyIsKept) {
    fs.before(FsOp::Rename, [this](const std::string& from) {
        // The hook sees two renames: the direct one, which answers EXDEV, and the one from the
        // temporary name. Filtering on that name makes the newcomer appear only after the copy is
        // complete, at the last moment it can still clash.
        if (from.find(".murrowen-tmp-") != std::string::npos) write("to/f.txt", "theirs");
    });
    ops.moveEntry(fromView());
    EXPECT_EQ(notices, std::vector<std::string>{" File already exists."});
    EXPECT_EQ(read("to/f.txt"), "theirs");
    EXPECT_EQ(read("from/f.txt"), content);
    EXPECT_EQ(namesIn("to"), std::vector<std::string>{"f.txt"});
}

TEST_F(CopyMoveTest, ReportsProgressInBytesOfTheTotal) {
    std::vector<std::string> lines;
    // Each line is taken before its write, so it shows what the earlier writes achieved: 0 bytes
    // at the first, one block (1.05 MB) at the second. Three blocks and the tail make four lines.
    fs.before(FsOp::Write, [&](const std::string&) { lines.push_back(ops.progressText()); });
    ops.moveEntry(fromView());
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "   Moving: 0.00 B of 3.15 MB   (Esc cancels)");
    EXPECT_EQ(lines[1], "   Moving: 1.05 MB of 3.15 MB   (Esc cancels)");
    // The text goes back to empty once the job has ended.
    EXPECT_EQ(ops.progressText(), "");
}

TEST_F(CopyMoveTest, LinksAndSpecialFilesAreNotCopied) {
    // Opening a pipe for reading blocks until a writer appears, so a copy that did not check the
    // file type first would hang here.
    ASSERT_EQ(::mkfifo(at("from/pipe").c_str(), 0644), 0);
    link("f.txt", "from/link");
    for (const char* name : {"from/pipe", "from/link"}) {
        SCOPED_TRACE(name);
        JobControl job;
        // Called directly, without the rename that normally comes first. EXDEV as the answer means
        // the function declined and left the source and the target folder as they were.
        EXPECT_EQ(moveAcross(fs, at(name), at("to/x"), job), EXDEV);
        EXPECT_TRUE(exists(name));
        EXPECT_TRUE(namesIn("to").empty());
    }
}

TEST_F(FileOpsTest, MovesAcrossARealMount) {
    Tmpfs usb(at("usb"), "16m");
    // Mounting may not be permitted where the tests run; the test is then skipped with the reason
    // instead of failing.
    if (!usb.mounted()) GTEST_SKIP() << usb.why();
    mkdir("from");
    const std::string odd("big\xff.bin", 8);
    const std::string content = randomBytes(3 * kFileBlock + 5, 3);
    write("from/" + odd, content);
    answers = {at("usb")};
    ops.moveEntry({at("from"), at("from/" + odd), at("from") + "/", 0});
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(read("usb/" + odd), content);
    EXPECT_FALSE(exists("from/" + odd));
    EXPECT_EQ(namesIn("usb"), std::vector<std::string>{odd});
}

TEST_F(FileOpsTest, FullMountKeepsTheSourceAndLeavesNoPartialCopy) {
    // The mount holds less than the three blocks of the file, so the copy starts and then runs out
    // of real space, without an injected failure.
    Tmpfs usb(at("usb"), "1m");
    if (!usb.mounted()) GTEST_SKIP() << usb.why();
    mkdir("from");
    const std::string content = randomBytes(3 * kFileBlock, 4);
    write("from/f.bin", content);
    answers = {at("usb")};
    ops.moveEntry({at("from"), at("from/f.bin"), at("from") + "/", 0});
    EXPECT_EQ(boxes, std::vector<std::string>{"Error moving file: No space left on device"});
    EXPECT_EQ(read("from/f.bin"), content);
    EXPECT_TRUE(namesIn("usb").empty());
}

// ---------------------------------------------------------------------------------------------
// Delete

TEST_F(FileOpsTest, DeleteAsksFirstThenDeletes) {
    write("a", "");
    write("b", "");
    // The button's caption carries the state between clicks: "Delete" only arms it, and passing
    // the returned "You sure?" back in carries out the deletion.
    std::string caption = ops.deleteEntry(view("b", 1), "Delete");
    EXPECT_EQ(caption, "You sure?");
    EXPECT_TRUE(exists("b"));
    caption = ops.deleteEntry(view("b", 1), caption);
    EXPECT_EQ(caption, "Delete");
    EXPECT_FALSE(exists("b"));
    EXPECT_EQ(loads, onlyLoad(root, ""));
    // The entry was at index 1, so the one before it, 0, becomes selected.
    EXPECT_EQ(selects, std::vector<int>{0});
}

TEST_F(FileOpsTest, DeleteSelectsTheEntryBefore) {
    struct Case {
        int index;
        int selected;
    };
    // The selection moves one up but stops at the first entry: 4 gives 3, 1 gives 0, and 0 stays
    // 0.
    for (const Case& c : {Case{0, 0}, Case{1, 0}, Case{4, 3}}) {
        SCOPED_TRACE(c.index);
        write("x", "");
        selects.clear();
        ops.deleteEntry(view("x", c.index), "You sure?");
        EXPECT_EQ(selects, std::vector<int>{c.selected});
    }
}

TEST_F(FileOpsTest, FolderDeleteRemovesTheTreeAndNeverFollowsALink) {
    mkdir("outside");
    write("outside/keep.txt", "K");
    mkdir("tree");
    mkdir("tree/a");
    mkdir("tree/a/b");
    write("tree/a/b/deep.txt", "1");
    write("tree/.hidden", "2");
    write(std::string("tree/odd\xff", 9), "3");
    // One absolute link to a folder, one relative link to a file and one broken link, at different
    // depths. The links themselves must go, while keep.txt, reachable through two of them, must
    // survive.
    link(at("outside"), "tree/a/to-outside");
    link("../../outside/keep.txt", "tree/a/b/to-file");
    link("missing", "tree/broken");
    const std::string caption = ops.deleteEntry(view("tree", 2), "You sure?");
    EXPECT_EQ(caption, "You sure?");  // the reload closes the panel; the next one starts unarmed
    EXPECT_FALSE(exists("tree"));
    EXPECT_EQ(read("outside/keep.txt"), "K");
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(loads, onlyLoad(root, ""));
    EXPECT_EQ(selects, std::vector<int>{1});
}

TEST_F(FileOpsTest, ALinkToAFolderIsRemovedAsALink) {
    mkdir("outside");
    write("outside/keep.txt", "K");
    link(at("outside"), "to-outside");
    // The caption returns to "Delete" as it does for a file, where a deleted folder leaves "You
    // sure?". The link is thus handled as a single entry and its target is not opened for
    // deletion.
    EXPECT_EQ(ops.deleteEntry(view("to-outside"), "You sure?"), "Delete");
    EXPECT_FALSE(exists("to-outside"));
    EXPECT_EQ(read("outside/keep.txt"), "K");
}

TEST_F(FileOpsTest, DeleteFailuresSayWhichAndStayArmed) {
    // skip is how many matching calls succeed before one fails, so 1 lets the first entry go and
    // fails on the second.
    struct Case {
        const char* what;
        bool folder;
        FsOp op;
        int skip;
        std::string box;
    };
    const std::vector<Case> cases = {
        {"a file", false, FsOp::RemoveFile, 0, "Error deleting file: Input/output error"},
        {"a folder's second entry", true, FsOp::RemoveFile, 1,
         "Error deleting directory: Input/output error"},
        {"the emptied folder itself", true, FsOp::RemoveFolder, 0,
         "Error deleting directory: Input/output error"},
        {"an unreadable folder", true, FsOp::ReadFolder, 0,
         "Error deleting directory: Input/output error"},
        {"a folder that cannot be opened", true, FsOp::OpenFolder, 0,
         "Error deleting directory: Input/output error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder fresh;
        root = fresh.path();
        fs.reset();
        boxes.clear();
        loads.clear();
        if (c.folder) {
            mkdir("x");
            for (const char* n : {"x/1", "x/2", "x/3"}) write(n, "");
        } else {
            write("x", "");
        }
        fs.fail(c.op, "", EIO, 1, c.skip);
        // The caption stays "You sure?", so a further click tries again without asking first.
        EXPECT_EQ(ops.deleteEntry(view("x"), "You sure?"), "You sure?");
        EXPECT_EQ(boxes, std::vector<std::string>{c.box});
        EXPECT_TRUE(loads.empty());
        EXPECT_TRUE(exists("x"));
        if (c.skip) {
            // Of three entries one was removed and the second failed; two left shows that the
            // third was not tried.
            EXPECT_EQ(namesIn("x").size(), 2u);  // stopped at the first failure
        }
    }
}

TEST_F(FileOpsTest, CancelledFolderDeleteStopsAndListsWhatIsLeft) {
    mkdir("x");
    for (const char* n : {"x/1", "x/2", "x/3"}) write(n, "");
    std::vector<std::string> lines;
    fs.before(FsOp::RemoveFile, [&](const std::string&) {
        lines.push_back(ops.progressText());
        // The hook runs before a removal, and the one already under way still completes.
        // Cancelling at the second call therefore leaves one entry of three, and the text seen at
        // that point counts one removed.
        if (lines.size() == 2) ops.cancel();
    });
    ops.deleteEntry(view("x", 3), "You sure?");
    EXPECT_EQ(namesIn("x").size(), 1u);
    EXPECT_TRUE(boxes.empty());
    // A cancelled deletion still lists the folder again, because part of the tree is gone, and
    // selects the folder that remains.
    EXPECT_EQ(loads, onlyLoad(root, at("x")));
    EXPECT_EQ(lines[1], "   Deleting: 1 entries removed   (Esc cancels)");
}

TEST_F(FileOpsTest, DeleteOfSomethingAlreadyGoneDoesNothing) {
    // Something else may have removed the entry since it was listed. That is not reported as an
    // error, and the caption comes back as it was given.
    EXPECT_EQ(ops.deleteEntry(view("gone"), "You sure?"), "You sure?");
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(loads.empty());
}

TEST_F(FileOpsTest, DeletesANameThatIsNotUtf8) {
    const std::string odd("d\xff", 2);
    write(odd, "");
    ops.deleteEntry(view(odd), "You sure?");
    EXPECT_FALSE(exists(odd));
    EXPECT_TRUE(boxes.empty());
}

// ---------------------------------------------------------------------------------------------
// Bookmark, digest

TEST_F(FileOpsTest, BookmarkAddsTheFileAndHidesTheDetails) {
    const std::string odd("bm\xff", 3);
    ops.addToBookmarks(view(odd));
    // The bookmark receives the raw bytes of the path, not the form shown on screen.
    EXPECT_EQ(bookmarked, std::vector<std::string>{at(odd)});
    EXPECT_EQ(detailsHidden, 1);
}

TEST_F(FileOpsTest, DigestMatchesQtsOwn) {
    struct Case {
        const char* what;
        std::string content;
    };
    // The sizes cover the edges of reading by blocks: no data at all, less than a block, exactly
    // one block, and several blocks with a remainder.
    const std::vector<Case> cases = {
        {"empty", ""},
        {"abc", "abc"},
        {"a few MB, not a whole number of blocks", randomBytes(3 * kFileBlock + 777, 1)},
        {"exactly one block", randomBytes(kFileBlock, 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write("f", c.content);
        boxes.clear();
        ops.digest(view("f"));
        // Qt hashes the contents in one piece, which checks that feeding them block by block gives
        // the same result.
        const std::string hex =
            QCryptographicHash::hash(QByteArray::fromStdString(c.content), QCryptographicHash::Md5)
                .toHex()
                .toStdString();
        EXPECT_EQ(boxes, std::vector<std::string>{at("f") + "\n\nMD5: " + hex});
    }
}

TEST_F(FileOpsTest, DigestOfTheEmptyFileIsTheStandardOne) {
    write("empty", "");
    ops.digest(view("empty"));
    EXPECT_EQ(boxes,
              std::vector<std::string>{at("empty") + "\n\nMD5: d41d8cd98f00b204e9800998ecf8427e"});
}

TEST_F(FileOpsTest, UnreadableFileSaysCannotReadWithTheReason) {
    struct Case {
        FsOp op;
        int err;
        int skip;
        std::string reason;
    };
    // One case fails on opening and the other on the second read, after part of the file has been
    // hashed. In both the box gives the reason and no digest.
    for (const Case& c : {Case{FsOp::OpenRead, EACCES, 0, "Permission denied"},
                          Case{FsOp::Read, EIO, 1, "Input/output error"}}) {
        SCOPED_TRACE(c.reason);
        fs.reset();
        boxes.clear();
        write("f", randomBytes(2 * kFileBlock, 5));
        fs.fail(c.op, "", c.err, 1, c.skip);
        ops.digest(view("f"));
        EXPECT_EQ(boxes, std::vector<std::string>{at("f") + "\n\nCannot read: " + c.reason});
    }
}

TEST_F(FileOpsTest, DigestOnlyForAnExistingFile) {
    mkdir("folder");
    link("folder", "to-folder");
    // A link to a folder is turned away like the folder itself. The count of opens shows that the
    // refusal comes before any attempt to read.
    for (const char* n : {"folder", "to-folder", "missing"}) ops.digest(view(n));
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(fs.calls(FsOp::OpenRead), 0);
}

TEST_F(FileOpsTest, DigestOfANameThatIsNotUtf8) {
    const std::string odd("h\xfe\xff", 3);
    write(odd, "abc");
    ops.digest(view(odd));
    EXPECT_EQ(boxes,
              std::vector<std::string>{at(odd) + "\n\nMD5: 900150983cd24fb0d6963f7d28e17f72"});
}

TEST_F(FileOpsTest, DigestRunsAsOneJobThatShowsProgressAndCanBeCancelled) {
    write("f", randomBytes(3 * kFileBlock, 6));
    std::vector<std::string> lines;
    // The hook runs inside the job, so it can look at the progress and try to start something else
    // while the digest is busy. On the second read one block is done, which gives the 1.05 MB
    // expected below.
    fs.before(FsOp::Read, [&](const std::string&) {
        lines.push_back(ops.progressText());
        // Nothing else starts while the digest runs.
        ops.newFolder(view("f"));
        if (lines.size() == 2) ops.cancel();
    });
    int started = 0, finished = 0;
    ops.hooks.jobStarted = [&] { ++started; };
    ops.hooks.jobFinished = [&] { ++finished; };
    ops.digest(view("f"));
    EXPECT_EQ(lines[1], "   MD5: 1.05 MB of 3.15 MB   (Esc cancels)");
    EXPECT_TRUE(asked.empty());
    EXPECT_TRUE(boxes.empty());  // a cancelled digest says nothing
    EXPECT_EQ(lines.size(), 2u);
    // One start and one finish: the new folder requested during the digest was refused without
    // becoming a job, and cancelling still reports the end.
    EXPECT_EQ(started, 1);
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(ops.busy());
}

// ---------------------------------------------------------------------------------------------
// New file, new folder

TEST_F(FileOpsTest, NewFileSuggestsADatedNameAndWritesOneLine) {
    // The answer repeats the suggestion, as when the user accepts it. The ".txt" is not part of
    // the suggested text; it is added afterwards.
    answers = {"text-2024.05.27 - 14-03-09"};
    ops.newFile(view("x"));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], std::make_tuple(std::string(), std::string("New file:"),
                                        std::string("text-2024.05.27 - 14-03-09")));
    const std::string name = "text-2024.05.27 - 14-03-09.txt";
    EXPECT_EQ(read(name), "123456789\n");
    EXPECT_EQ(loads, onlyLoad(root, at(name)));
    EXPECT_TRUE(notices.empty());
}

TEST_F(FileOpsTest, NewFileAlwaysAddsTheExtension) {
    answers = {"notes.txt"};
    ops.newFile(view("x"));
    EXPECT_TRUE(exists("notes.txt.txt"));
}

TEST_F(FileOpsTest, NewFileTwiceInOneSecondKeepsTheFirst) {
    answers = {"text-2024.05.27 - 14-03-09", "text-2024.05.27 - 14-03-09"};
    ops.newFile(view("x"));
    const std::string name = "text-2024.05.27 - 14-03-09.txt";
    write(name, "typed by the user");
    ops.newFile(view("x"));
    EXPECT_EQ(read(name), "typed by the user");
    EXPECT_EQ(notices, std::vector<std::string>{" File already exists."});
    // The second attempt still lists the folder and selects the file that is already there, so the
    // user sees what is in the way.
    EXPECT_EQ(loads, (std::vector<Load>{{root, at(name)}, {root, at(name)}}));
}

TEST_F(FileOpsTest, NewFileFailuresGiveTheReason) {
    struct Case {
        FsOp op;
        int err;
        std::string notice;
    };
    // Creating, writing and closing can each fail. A failed close counts as a failed write, since
    // some file systems report a write error only then.
    for (const Case& c : {Case{FsOp::CreateFile, EACCES, "Cannot create file: Permission denied"},
                          Case{FsOp::Write, ENOSPC, "Cannot write file: No space left on device"},
                          Case{FsOp::Close, EIO, "Cannot write file: Input/output error"}}) {
        SCOPED_TRACE(c.notice);
        fs.reset();
        notices.clear();
        fs.fail(c.op, "", c.err);
        answers = {"n"};
        ops.newFile(view("x"));
        EXPECT_EQ(notices, std::vector<std::string>{c.notice});
        EXPECT_FALSE(exists("n.txt"));  // no half-written file is left behind
        EXPECT_TRUE(loads.empty());
    }
}

TEST_F(FileOpsTest, NewFolderCreatesOneLevel) {
    struct Case {
        const char* what;
        Answer answer;
        std::vector<std::string> notices;
        std::vector<Load> loads;
    };
    // The cases share one tree and depend on their order: the second fails because the first has
    // made Folder1.
    const std::vector<Case> cases = {
        {"the suggested name", "Folder1", {}, {{root, root + "/Folder1"}}},
        {"the same name again", "Folder1", {"Error creating directory: File exists"}, {}},
        {"a missing parent", "a/b", {"Error creating directory: No such file or directory"}, {}},
        {"cancelled", std::nullopt, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        notices.clear();
        loads.clear();
        asked.clear();
        answers = {c.answer};
        ops.newFolder(view("x"));
        // The suggestion is "Folder1" each time, even after a folder of that name exists.
        EXPECT_EQ(asked, (std::vector<std::tuple<std::string, std::string, std::string>>{
                             {"", "New folder:", "Folder1"}}));
        EXPECT_EQ(notices, c.notices);
        EXPECT_EQ(loads, c.loads);
    }
    EXPECT_TRUE(exists("Folder1"));
}

// ---------------------------------------------------------------------------------------------
// The worker thread

TEST(FileJobs, ThreadedJobFinishesOnTheCallingThread) {
    // The worker's outcome is delivered through Qt's event loop, which needs an application
    // object.
    ensureGuiApplication();
    TempFolder dir;
    const std::string path = dir.path() + "/f";
    std::ofstream(path, std::ios::binary) << "abc";
    FaultyFileSystem fs;
    // The worker waits until the test has seen the job running.
    std::atomic<bool> release{false};
    fs.before(FsOp::Read, [&](const std::string&) {
        while (!release) std::this_thread::yield();
    });
    // Declared after fs and release, so it is destroyed before them; its destructor waits for the
    // worker, which uses both.
    FileOperations ops(fs, std::make_unique<ThreadJobRunner>());
    std::vector<std::string> boxes;
    std::thread::id finishedOn;
    ops.hooks.messageBox = [&](const std::string& s) {
        boxes.push_back(s);
        finishedOn = std::this_thread::get_id();
    };
    ops.digest({dir.path(), path, dir.path() + "/", 0});
    // Reliable only because the worker is held at its first read; otherwise the digest of three
    // bytes could be over before this line.
    EXPECT_TRUE(ops.busy());
    EXPECT_FALSE(ops.progressText().empty());
    release = true;
    // The finish runs only when this thread processes events, so merely waiting would not end the
    // job. The limit turns a job that never finishes into a failed check instead of a hang.
    for (int i = 0; i < 100000 && ops.busy(); ++i) {
        QCoreApplication::processEvents();
        std::this_thread::yield();
    }
    EXPECT_FALSE(ops.busy());
    EXPECT_EQ(boxes, std::vector<std::string>{path + "\n\nMD5: 900150983cd24fb0d6963f7d28e17f72"});
    // messageBox ran on the thread that called digest, so a hook may touch the user interface.
    EXPECT_EQ(finishedOn, std::this_thread::get_id());
}

TEST(FileJobs, DestroyingTheOperationsWaitsForTheWorkerAndDropsItsOutcome) {
    ensureGuiApplication();
    TempFolder dir;
    const std::string path = dir.path() + "/f";
    std::ofstream(path, std::ios::binary) << randomBytes(4 * kFileBlock, 9);
    FaultyFileSystem fs;
    // Atomic because the worker sets them while the test's thread reads them.
    std::atomic<bool> entered{false}, closed{false};
    fs.before(FsOp::Read, [&](const std::string&) { entered = true; });
    fs.before(FsOp::Close, [&](const std::string&) { closed = true; });
    std::vector<std::string> boxes;
    {
        // The inner scope destroys ops while the worker may still be reading. The test first waits
        // for entered, so that the job has really begun by then.
        FileOperations ops(fs, std::make_unique<ThreadJobRunner>());
        ops.hooks.messageBox = [&](const std::string& s) { boxes.push_back(s); };
        ops.digest({dir.path(), path, dir.path() + "/", 0});
        while (!entered) std::this_thread::yield();
    }
    EXPECT_TRUE(closed);  // the worker was done before the operations were gone
    // Gives a finish that was still queued the chance to run, so that the empty list shows the
    // outcome was dropped and not just late.
    QCoreApplication::processEvents();
    EXPECT_TRUE(boxes.empty());
}

}  // namespace
