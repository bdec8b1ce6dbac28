// The delete button's trash move and undo of every file operation, on real temporary
// folders, through the file operations as the window drives them.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <fstream>
#include <sstream>

#include "explorer/file_operations.h"
#include "explorer/undo_log.h"
#include "io/faulty_file_system.h"
#include "temp_tree.h"
#include "tmpfs_mount.h"

namespace {

using Answer = std::optional<std::string>;
using Load = std::pair<std::string, std::string>;

// Puts FileOperations on a temporary tree and replaces the window by hooks that write down what
// they are told. A test runs an operation, usually calls clear(), then undo(), and compares the
// files and the recorded calls. Members are public because the case tables reach them through an
// UndoTest reference.
class UndoTest : public ::testing::Test, public TempTree {
public:
    UndoTest() {
        auto& h = ops.hooks;
        // Keeps the folder and the second argument of each load in order, so a test can tell both
        // that the list was loaded again and with which entry.
        h.loadFolder = [this](const std::string& f, const std::string& s) {
            loads.push_back({f, s});
        };
        h.selectEntry = [this](int i) { selects.push_back(i); };
        h.notice = [this](const std::string& s) { notices.push_back(s); };
        h.messageBox = [this](const std::string& s) { boxes.push_back(s); };
        // Answers come from the queue, one for each question. With the queue empty the hook
        // returns no answer, so a test that expects a question has to fill it beforehand.
        h.ask = [this](const std::string&, const std::string& prompt, const std::string& text) {
            asked.push_back({prompt, text});
            if (answers.empty()) return Answer();
            Answer a = answers.front();
            answers.pop_front();
            return a;
        };
        // A fixed clock keeps the results the same from run to run.
        h.now = [] { return QDateTime(QDate(2024, 5, 27), QTime(14, 3, 9)); };
        h.translate = [](const std::string& key) { return key == "delete" ? "Delete" : ""; };
        // Reads the member at each call, so a test can switch the trash off after the fixture is
        // built.
        h.trashOn = [this] { return trashOn; };
        // Records the line and reports success; no list of links stands behind it, so what is
        // tested is which line arrives and when.
        h.restoreLine = [this](const std::string& line) {
            restored.push_back(line);
            return true;
        };
        // The line after the edit comes first and the one before it second, the same order as in
        // the pairs of reverted.
        h.revertLine = [this](const std::string& after, const std::string& before) {
            reverted.push_back({after, before});
            return true;
        };
        // Sends trash moves into the temporary tree instead of the home trash of whoever runs the
        // tests. The members are built before this body runs, so home has its value here.
        ops.trash.setHomeTrash(home);
    }

    // Builds what the window would pass for an entry: view("b.txt", 1) gives root, root/b.txt,
    // root with a slash at its end, and 1. The first field is root whatever the name, so tests on
    // entries in another folder fill in the four fields themselves.
    FilesView view(const std::string& name, int index = 0) const {
        const std::string path = at(name);
        return {root, path, path.substr(0, path.rfind('/') + 1), index};
    }
    // Empties only the records of the window's reactions. restored, reverted, asked and answers
    // keep their contents, and some tests count restored lines across a clear().
    void clear() {
        loads.clear();
        selects.clear();
        notices.clear();
        boxes.clear();
    }

    // Worked out once from the first root. A test that changes root has to call setHomeTrash
    // again, or its files would go to the trash of the old tree.
    std::string home = root + "/home-trash";
    // Has to stay above ops, which is built with it.
    FaultyFileSystem fs;
    FileOperations ops{fs};
    bool trashOn = true;
    std::vector<Load> loads;
    std::vector<int> selects;
    std::vector<std::string> notices, boxes, restored;
    std::vector<std::pair<std::string, std::string>> asked;
    std::vector<std::pair<std::string, std::string>> reverted;  // after, before
    std::deque<Answer> answers;
};

TEST_F(UndoTest, DeleteButtonMovesToTheTrashAndUndoBringsItBack) {
    write("a.txt", "A");
    write("b.txt", "B");
    // The return value is the button's next label. "Delete" and not kArmed means that one click
    // was enough.
    EXPECT_EQ(ops.deleteEntry(view("b.txt", 1), "Delete"), "Delete");
    EXPECT_FALSE(exists("b.txt"));
    EXPECT_EQ(read("home-trash/files/b.txt"), "B");
    EXPECT_TRUE(exists("home-trash/info/b.txt.trashinfo"));
    EXPECT_EQ(loads, (std::vector<Load>{{root, ""}}));
    // The deleted entry was at index 1 of two, so the selection moves to index 0, the one that is
    // left.
    EXPECT_EQ(selects, std::vector<int>{0});
    EXPECT_EQ(notices, std::vector<std::string>{" Moved to the trash: b.txt"});

    clear();
    ops.undo();
    EXPECT_EQ(read("b.txt"), "B");
    EXPECT_TRUE(namesIn("home-trash/files").empty());
    EXPECT_TRUE(namesIn("home-trash/info").empty()) << "the info file stays behind";
    // After the undo the folder is loaded with the path of the entry that came back.
    EXPECT_EQ(loads, (std::vector<Load>{{root, at("b.txt")}}));
    EXPECT_EQ(notices, std::vector<std::string>{" Undone: back from the trash: b.txt"});
    EXPECT_TRUE(ops.undoLog.empty());
}

TEST_F(UndoTest, WithTheTrashOffTheButtonStillAsksTwice) {
    trashOn = false;
    write("a.txt", "A");
    // The first click changes nothing but the label; that label goes into the second call, which
    // is how the second click is told from a first.
    EXPECT_EQ(ops.deleteEntry(view("a.txt"), "Delete"), FileOperations::kArmed);
    EXPECT_TRUE(exists("a.txt"));
    EXPECT_EQ(ops.deleteEntry(view("a.txt"), FileOperations::kArmed), "Delete");
    EXPECT_FALSE(exists("a.txt"));
    EXPECT_FALSE(exists("home-trash"));
    EXPECT_TRUE(ops.undoLog.empty()) << "a delete for good cannot be undone";
}

// When the trash cannot take the entry the button says why and falls back to the two clicks
// of a delete for good, unless that is not allowed here either.
TEST_F(UndoTest, AnUnusableTrashSaysWhyAndArmsTheButton) {
    // A folder cannot be made below a plain file, not even by root, so the trash fails whatever
    // user runs the test.
    write("blocker", "a file where the trash folder should go");
    ops.trash.setHomeTrash(at("blocker/Trash"));
    write("a.txt", "A");
    // With false as the last argument the button does not arm: the label stays "Delete" and the
    // notice gives the reason without offering a second click.
    EXPECT_EQ(ops.deleteEntry(view("a.txt"), "Delete", false), "Delete");
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0], "Cannot move to the trash: cannot make the trash " + at("blocker/Trash") +
                              ": Not a directory");
    EXPECT_TRUE(exists("a.txt"));

    clear();
    // Without that argument the same failure arms the button, and the notice adds what another
    // click will do.
    EXPECT_EQ(ops.deleteEntry(view("a.txt"), "Delete"), FileOperations::kArmed);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].find("Click again to delete for good."), std::string::npos) << notices[0];
    EXPECT_TRUE(exists("a.txt"));
    EXPECT_EQ(ops.deleteEntry(view("a.txt"), FileOperations::kArmed), "Delete");
    EXPECT_FALSE(exists("a.txt"));
}

TEST_F(UndoTest, TrashingAFolderMovesItWholeAndUndoPutsItBack) {
    mkdir("tree");
    mkdir("tree/sub");
    write("tree/sub/f", "F");
    std::string why;
    ASSERT_TRUE(ops.trashEntry(view("tree"), why)) << why;
    // Checked before the undo, so the count belongs to the move alone: the folder went over
    // without being read.
    EXPECT_EQ(fs.calls(FsOp::ReadFolder), 0);
    EXPECT_EQ(read("home-trash/files/tree/sub/f"), "F");
    ops.undo();
    EXPECT_EQ(read("tree/sub/f"), "F");
}

// Every operation that can be taken back, and what undo leaves.
TEST_F(UndoTest, UndoTakesBackEachOperation) {
    struct Case {
        const char* name;
        std::function<void(UndoTest&)> act;
        // Both lists are in byte order, as namesIn gives them, so Folder1 with its capital letter
        // stands before a.txt. The trash folder is left out.
        std::vector<std::string> before, after;  // the names in root after act, after undo
        std::string notice;
    };
    const Case cases[] = {
        {"rename",
         [](UndoTest& t) { t.ops.renameEntry(t.view("a.txt"), "renamed.txt"); },
         {"a2.txt", "renamed.txt", "sub"},
         {"a.txt", "a2.txt", "sub"},
         " Undone: renamed back: a.txt"},
        {"rename by prompt",
         [](UndoTest& t) {
             t.answers = {"prompted.txt"};
             t.ops.renameByPrompt(t.view("a.txt"));
         },
         {"a2.txt", "prompted.txt", "sub"},
         {"a.txt", "a2.txt", "sub"},
         " Undone: renamed back: a.txt"},
        {"move",
         [](UndoTest& t) {
             // The answer is the folder to move into, not a new name, so a.txt ends up as
             // sub/a.txt and drops out of the list of root.
             t.answers = {t.at("sub")};
             t.ops.moveEntry(t.view("a.txt"));
         },
         {"a2.txt", "sub"},
         {"a.txt", "a2.txt", "sub"},
         " Undone: moved back: a.txt"},
        {"trash",
         [](UndoTest& t) { t.ops.deleteEntry(t.view("a.txt"), "Delete"); },
         {"a2.txt", "sub"},
         {"a.txt", "a2.txt", "sub"},
         " Undone: back from the trash: a.txt"},
        {"new file",
         [](UndoTest& t) {
             // The answer has no extension, and the file is made as made.txt; the undo and its
             // notice use the full name.
             t.answers = {"made"};
             t.ops.newFile(t.view("a.txt"));
         },
         {"a.txt", "a2.txt", "made.txt", "sub"},
         {"a.txt", "a2.txt", "sub"},
         " Undone: removed made.txt"},
        {"new folder",
         [](UndoTest& t) {
             t.answers = {"Folder1"};
             t.ops.newFolder(t.view("a.txt"));
         },
         {"Folder1", "a.txt", "a2.txt", "sub"},
         {"a.txt", "a2.txt", "sub"},
         " Undone: removed Folder1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new tree for each case, so that nothing a case leaves can show up in the lists of the
        // next. It is declared inside the loop because the folder has to last until the end of the
        // case.
        TempFolder fresh;
        root = fresh.path();
        ops.trash.setHomeTrash(at("home-trash"));
        write("a.txt", "A");
        // A bystander with a similar name: it is in each list before and after, so an operation or
        // undo that took the wrong entry would show.
        write("a2.txt", "other");
        mkdir("sub");
        c.act(*this);
        auto names = [this] {
            std::vector<std::string> n = namesIn("");
            std::erase(n, "home-trash");
            return n;
        };
        EXPECT_EQ(names(), c.before);
        // One operation records one step, even the rename or move that asks first; two steps would
        // need two undos.
        ASSERT_EQ(ops.undoLog.size(), 1u);
        // Drops what the operation itself announced, so the notices and loads below come from the
        // undo alone.
        clear();
        ops.undo();
        EXPECT_EQ(notices, std::vector<std::string>{c.notice});
        EXPECT_EQ(names(), c.after);
        // After the undo of a move, nothing of a.txt may stay in the folder it had gone to.
        EXPECT_TRUE(namesIn("sub").empty());
        if (exists("a.txt")) {
            EXPECT_EQ(read("a.txt"), "A");
        }
        EXPECT_TRUE(ops.undoLog.empty());
        // Undo loads the folder once. In the move case it is root, where the entry is back, and
        // not sub.
        ASSERT_EQ(loads.size(), 1u);
        EXPECT_EQ(loads[0].first, root);
    }
}

// The old name is taken: nothing changes, and the step waits until the way is clear.
TEST_F(UndoTest, UndoNeverOverwritesAndKeepsTheStep) {
    // Three ways in which a.txt leaves its name, each with another way back: a rename, a move from
    // a folder and a return from the trash. All of them have to respect a newcomer under the old
    // name.
    const struct {
        const char* name;
        std::function<void(UndoTest&)> act;
    } cases[] = {
        {"rename", [](UndoTest& t) { t.ops.renameEntry(t.view("a.txt"), "b.txt"); }},
        {"move",
         [](UndoTest& t) {
             t.answers = {t.at("sub")};
             t.ops.moveEntry(t.view("a.txt"));
         }},
        {"trash", [](UndoTest& t) { t.ops.deleteEntry(t.view("a.txt"), "Delete"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder fresh;
        root = fresh.path();
        ops.trash.setHomeTrash(at("home-trash"));
        write("a.txt", "A");
        mkdir("sub");
        c.act(*this);
        ASSERT_FALSE(exists("a.txt"));
        write("a.txt", "newcomer");
        clear();
        ops.undo();
        EXPECT_EQ(notices, std::vector<std::string>{"Cannot undo: a.txt is taken"});
        EXPECT_EQ(read("a.txt"), "newcomer");
        // A refused undo changes nothing on disk, so the list is not loaded again.
        EXPECT_TRUE(loads.empty());
        // The step stays because the obstacle may go away, unlike the changes in
        // UndoRefusesWhatChangedSince, after which the step is dropped.
        ASSERT_EQ(ops.undoLog.size(), 1u);

        // The user clears the way; the same undo now works.
        ASSERT_EQ(::unlink(at("a.txt").c_str()), 0);
        clear();
        ops.undo();
        EXPECT_EQ(read("a.txt"), "A");
        EXPECT_TRUE(ops.undoLog.empty());
    }
}

// Taking back a step whose entry changed since would lose the user's later work: refused and
// dropped, the entry left as it is.
TEST_F(UndoTest, UndoRefusesWhatChangedSince) {
    // Each case does an operation, then changes its result from outside, and names the one entry
    // that must outlive the refused undo.
    const struct {
        const char* name;
        std::function<void(UndoTest&)> act;
        std::function<void(UndoTest&)> change;
        std::string notice;
        std::string survivor;  // still there afterwards
    } cases[] = {
        {"new file written to",
         [](UndoTest& t) {
             t.answers = {"n"};
             t.ops.newFile(t.view("a.txt"));
         },
         [](UndoTest& t) { t.write("n.txt", "the user's words"); },
         "Cannot undo: n.txt has changed", "n.txt"},
        {"new folder no longer empty",
         [](UndoTest& t) {
             t.answers = {"F"};
             t.ops.newFolder(t.view("a.txt"));
         },
         [](UndoTest& t) { t.write("F/inside", "x"); }, "Cannot undo: F is no longer empty",
         "F/inside"},
        {"renamed entry replaced by another",
         [](UndoTest& t) { t.ops.renameEntry(t.view("a.txt"), "b.txt"); },
         [](UndoTest& t) {
             // The other file is renamed over b.txt, so the name is still right but the file
             // behind it is not the one that was renamed. Going by the name alone would give a
             // stranger the name a.txt.
             t.write("other.txt", "another file");
             ::rename(t.at("other.txt").c_str(), t.at("b.txt").c_str());
         },
         "Cannot undo: b.txt is another entry now", "b.txt"},
        {"trash emptied", [](UndoTest& t) { t.ops.deleteEntry(t.view("a.txt"), "Delete"); },
         [](UndoTest& t) { ::unlink(t.at("home-trash/files/a.txt").c_str()); },
         "Cannot undo: a.txt is no longer in the trash", "home-trash/info/a.txt.trashinfo"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder fresh;
        root = fresh.path();
        ops.trash.setHomeTrash(at("home-trash"));
        write("a.txt", "A");
        c.act(*this);
        c.change(*this);
        clear();
        ops.undo();
        EXPECT_EQ(notices, std::vector<std::string>{c.notice});
        EXPECT_TRUE(exists(c.survivor));
        EXPECT_TRUE(loads.empty());
        // The log is empty although the undo did nothing: the step could not succeed later, and
        // keeping it would block the older steps beneath it.
        EXPECT_TRUE(ops.undoLog.empty());
    }
}

// Four steps pile up: a to b, b to c, c into the trash, and a deleted link. The undos have to run
// backwards, because each rename back needs the name that the later step took away.
TEST_F(UndoTest, UndoGoesBackOneStepAtATimeLatestFirst) {
    write("a.txt", "A");
    ops.renameEntry(view("a.txt"), "b.txt");
    ops.renameEntry(view("b.txt"), "c.txt");
    ops.deleteEntry(view("c.txt"), "Delete");
    UndoStep link;
    link.kind = UndoStep::Kind::LinkDeleted;
    // The log treats the line as plain text: the same characters that are recorded have to reach
    // restoreLine.
    link.line = "https://example.com^tag1^3^24.05.27 14:03:09^24.05.27 14:03:09";
    ops.undoLog.record(link);
    ASSERT_EQ(ops.undoLog.size(), 4u);

    ops.undo();
    EXPECT_EQ(restored, std::vector<std::string>{link.line});
    // The file is still in the trash: one undo takes back the link and nothing else.
    EXPECT_FALSE(exists("c.txt"));
    ops.undo();
    EXPECT_EQ(read("c.txt"), "A");
    ops.undo();
    EXPECT_EQ(read("b.txt"), "A");
    ops.undo();
    EXPECT_EQ(read("a.txt"), "A");
    clear();
    // A fifth undo with the log empty says so and calls no hook for links; restored still has its
    // single line, since clear() does not touch it.
    ops.undo();
    EXPECT_EQ(notices, std::vector<std::string>{"Nothing to undo"});
    EXPECT_EQ(restored.size(), 1u);
}

// A link edit is one step of the same log: it comes back in its turn among the file steps
// and the link deletions, once.
TEST_F(UndoTest, ALinkEditIsTakenBackInItsTurn) {
    write("a.txt", "A");
    UndoStep deleted;
    deleted.kind = UndoStep::Kind::LinkDeleted;
    deleted.line = "https://gone.example^tag1^0^^";
    ops.undoLog.record(deleted);
    ops.renameEntry(view("a.txt"), "b.txt");
    UndoStep edit;
    edit.kind = UndoStep::Kind::LinkEdited;
    edit.line = "-1^-settings-Font-Size^^^";
    // An edit needs both lines: edited is the one to look for now, line the one to put back in its
    // place.
    edit.edited = "5^-settings-Font-Size^^^24.05.27 14:03:09";
    ops.undoLog.record(edit);
    ASSERT_EQ(ops.undoLog.size(), 3u);

    ops.undo();
    // The pair arrives as after, then before. Swapped, the undo would look for a line that the
    // edit has replaced.
    EXPECT_EQ(reverted,
              (std::vector<std::pair<std::string, std::string>>{{edit.edited, edit.line}}));
    EXPECT_TRUE(exists("b.txt")) << "the rename waits for the next undo";
    EXPECT_TRUE(restored.empty());
    ops.undo();
    EXPECT_EQ(read("a.txt"), "A");
    EXPECT_TRUE(restored.empty());
    ops.undo();
    EXPECT_EQ(restored, std::vector<std::string>{deleted.line});
    // The later undos did not revert the edit a second time; the count runs over all three.
    EXPECT_EQ(reverted.size(), 1u);
    EXPECT_TRUE(ops.undoLog.empty());
}

TEST_F(UndoTest, AFailingUndoChangesNothingAndCanBeTriedAgain) {
    write("a.txt", "A");
    ops.renameEntry(view("a.txt"), "b.txt");
    // Only the next rename of b.txt fails, as the last argument limits it to one. The second undo
    // below therefore works without a reset of fs.
    fs.fail(FsOp::Rename, at("b.txt"), EIO, 1);
    clear();
    ops.undo();
    EXPECT_EQ(notices, std::vector<std::string>{"Cannot undo: Input/output error"});
    EXPECT_EQ(read("b.txt"), "A");
    // An error from the file system keeps the step, as a taken name does; only a changed entry
    // drops it.
    ASSERT_EQ(ops.undoLog.size(), 1u);
    ops.undo();
    EXPECT_EQ(read("a.txt"), "A");
}

TEST_F(UndoTest, UndoOfAMoveToAnotherFileSystemCopiesBack) {
    Tmpfs usb(at("usb"), "4m");
    // Ends the test here when nothing could be mounted; on a single file system the move would be
    // a plain rename and the copy would go untested.
    if (!usb.mounted()) GTEST_SKIP() << usb.why();
    mkdir("from");
    write("from/f.bin", "payload");
    answers = {at("usb")};
    // The four fields are written out because the view shows the folder from, while view() would
    // put root in the first field.
    ops.moveEntry({at("from"), at("from/f.bin"), at("from") + "/", 0});
    ASSERT_EQ(read("usb/f.bin"), "payload");
    ASSERT_FALSE(exists("from/f.bin"));
    clear();
    ops.undo();  // the inline runner finishes the copy at once
    EXPECT_EQ(read("from/f.bin"), "payload");
    // The copy on the tmpfs has to go once the file is back, or the undo would leave two of them.
    EXPECT_TRUE(namesIn("usb").empty());
    EXPECT_EQ(notices, std::vector<std::string>{" Undone: moved back: f.bin"});
    // The folder loaded is the one the file came back to, not the one it was moved to.
    EXPECT_EQ(loads, (std::vector<Load>{{at("from"), at("from/f.bin")}}));
    EXPECT_TRUE(ops.undoLog.empty());
}

TEST_F(UndoTest, UndoOfATrashMoveOnAnotherFileSystem) {
    Tmpfs usb(at("usb"), "4m");
    if (!usb.mounted()) GTEST_SKIP() << usb.why();
    write("usb/photo.jpg", "jpeg");
    // The entry lies on the tmpfs, so it goes to a trash at the top of that mount although
    // setHomeTrash named another folder. The undo has to find it there.
    EXPECT_EQ(ops.deleteEntry({at("usb"), at("usb/photo.jpg"), at("usb") + "/", 0}, "Delete"),
              "Delete");
    const std::string own = "usb/.Trash-" + std::to_string(::getuid());
    EXPECT_EQ(read(own + "/files/photo.jpg"), "jpeg");
    // The home trash was not even created, so no part of the move went through it.
    EXPECT_FALSE(exists("home-trash"));
    ops.undo();
    EXPECT_EQ(read("usb/photo.jpg"), "jpeg");
    // The record goes with the file, also in a trash outside home.
    EXPECT_TRUE(namesIn(own + "/info").empty());
}

TEST(UndoLogTest, KeepsTheLatestSteps) {
    UndoLog log;
    // Records the numbers 0 to kMaxSteps + 4. The log drops the five oldest, 0 to 4, and keeps 5
    // to kMaxSteps + 4.
    for (size_t i = 0; i < UndoLog::kMaxSteps + 5; ++i) {
        UndoStep s;
        s.kind = UndoStep::Kind::LinkDeleted;
        s.line = std::to_string(i);
        log.record(s);
    }
    EXPECT_EQ(log.size(), UndoLog::kMaxSteps);
    EXPECT_EQ(log.last().line, std::to_string(UndoLog::kMaxSteps + 4));
    // Takes kMaxSteps - 1 steps and so leaves exactly one, the oldest still kept, which has to be
    // number 5.
    for (size_t i = 0; i + 1 < UndoLog::kMaxSteps; ++i) log.takeLast();
    EXPECT_EQ(log.last().line, "5");
}

}  // namespace
