// The file operations in the window: the rename box, Alt+Z, the details panel's buttons and
// the tool strip's, on real temporary folders with the scripted platform.
#include <sys/stat.h>

#include <QCryptographicHash>
#include <QFileInfo>

#include "../unit/thread_end.h"
#include "browser/link_painter.h"
#include "explorer_fixture.h"
#include "io/faulty_file_system.h"

namespace {

// Drives file operations through the window's own keys and buttons, then checks the result twice:
// on the disk, which exists and read query directly, and in what the window shows, meaning
// captions, banners and the selected entry. The window's file access goes through faulty, so a
// test can make one operation fail or hold it at a chosen point, while calls without a script
// reach the real folders. Answers to prompts are queued in platform before the key or press that
// asks for them. Work on the worker thread is awaited with waitForJob before its outcome is
// checked.
class FileOpsWindowTest : public ExplorerWindowTest {
protected:
    // Destroyed with the fixture, so a worker still calling into it has to end before the test
    // does.
    FaultyFileSystem faulty;

    void SetUp() override {
        ExplorerWindowTest::SetUp();
        fileSystem = &faulty;
    }

    // Uses lstat, so a symbolic link counts as existing even when its target is gone. Failures
    // scripted in faulty do not reach this call.
    bool exists(const std::string& rel) const {
        struct stat st {};
        return ::lstat((root + "/" + rel).c_str(), &st) == 0;
    }
    // A missing file reads as an empty string, just like an empty one, so the tests compare
    // against a known size or content.
    std::string read(const std::string& rel) const {
        std::ifstream in(root + "/" + rel, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // qWaitFor keeps the event loop turning, so results posted from the worker can arrive. It
    // returns true at once when no job is running and false after 10 seconds.
    bool waitForJob() {
        return QTest::qWaitFor([&] { return !form->PanelFiles->fileOps.busy(); }, 10000);
    }
    QColor renameColour() const {
        return form->PanelFiles->MemoRenameFile->palette().color(QPalette::Text);
    }
    // Takes a pointer to member, so a table of cases can name a setting and have its value looked
    // up in the running model.
    QColor colour(Rgb Settings::*which) const {
        return QColor::fromRgb(form->model.settings.*which);
    }
    std::string delCaption() const { return text::str(form->PanelFiles->PanelFilesDel->caption()); }
};

TEST_F(FileOpsWindowTest, F2TypingAndEnterRenameTheFileAndKeepItSelected) {
    startWithTree();
    openRoot();
    clickEntry("report.final.pdf", Qt::LeftButton);
    key(Qt::Key_F2);
    ASSERT_FALSE(form->PanelFiles->PanelFilesBottom->isHidden());
    EXPECT_EQ(renameColour(), colour(&Settings::colorOtherFile));

    // The name part is selected, so typing replaces it and keeps the extension; the box
    // changes colour as soon as the name differs.
    QTest::keyClicks(form->PanelFiles->MemoRenameFile, "summary");
    // Only "report.final" was selected, since the extension starts at the last dot; "summary"
    // replaces it and ".pdf" stays.
    EXPECT_EQ(form->PanelFiles->MemoRenameFile->text(), "summary.pdf");
    EXPECT_EQ(renameColour(), colour(&Settings::colorDocument));

    QTest::keyClick(form->PanelFiles->MemoRenameFile, Qt::Key_Return);
    EXPECT_EQ(read("summary.pdf").size(), 1'500'000u);
    EXPECT_FALSE(exists("report.final.pdf"));
    // The selection follows the file to its new path, and the size above shows that the contents
    // came along.
    EXPECT_EQ(form->PanelFiles->explorer.filesSelected, root + "/summary.pdf");
    EXPECT_TRUE(form->PanelFiles->PanelFilesBottom->isHidden());
}

TEST_F(FileOpsWindowTest, TheSameOrATakenNameCannotRename) {
    startWithTree();
    openRoot();
    details("a.txt");
    struct Case {
        const char* typed;
        Rgb Settings::*colour;
    };
    for (const Case& c :
         {Case{"a", &Settings::colorOtherFile}, Case{"A", &Settings::colorDocument}}) {
        SCOPED_TRACE(c.typed);
        form->PanelFiles->MemoRenameFile->setText("a.txt");
        // Selects just the leading "a", so the typed letter replaces it: "a" gives "a.txt" again,
        // the unchanged name, and "A" gives "A.txt", a different one.
        form->PanelFiles->MemoRenameFile->selectFirst(1);
        QTest::keyClicks(form->PanelFiles->MemoRenameFile,
                         c.typed);  // "A.txt" names no existing file...
        EXPECT_EQ(renameColour(), colour(c.colour));
    }
    // ...but "A" is taken, and so is the unchanged name.
    for (const char* name : {"A", "a.txt"}) {
        SCOPED_TRACE(name);
        form->PanelFiles->MemoRenameFile->setText(name);
        QTest::keyClick(form->PanelFiles->MemoRenameFile, Qt::Key_Return);
        EXPECT_TRUE(bannerShows("Cannot rename"));
        EXPECT_FALSE(form->PanelFiles->PanelFilesBottom->isHidden());
    }
    // A plain POSIX rename would silently replace an existing target, so both sizes are checked:
    // a.txt must not have landed on A.
    EXPECT_EQ(read("a.txt").size(), 1000u);
    EXPECT_EQ(read("A").size(), 2500u);
}

TEST_F(FileOpsWindowTest, AltZMovesTheFileToTheFolderAboveItsOwn) {
    startWithTree();
    openRoot();
    key(Qt::Key_Return);  // into alpha
    clickEntry("inner.txt", Qt::LeftButton);
    platform.inputAnswers = {root};
    key(Qt::Key_Z, Qt::AltModifier);
    // The file lies in root/alpha, so the folder offered is the one above alpha, which is root.
    ASSERT_EQ(platform.inputPrefills, std::vector<std::string>{root});
    EXPECT_EQ(platform.inputCaptions[0], std::make_pair(std::string("inner.txt"), std::string()));
    EXPECT_TRUE(exists("inner.txt"));
    EXPECT_FALSE(exists("alpha/inner.txt"));
    // The listing stays in alpha, now without the moved file.
    EXPECT_EQ(shownNames(), std::vector<std::string>{"deep"});
    EXPECT_TRUE(bannerShows(" Success: inner.txt   /   1000.00 B"));

    // A folder is not moved: nothing is even asked.
    key(Qt::Key_Z, Qt::AltModifier);
    // Only the folder deep was left to act on; a second prompt would have made this 2.
    EXPECT_EQ(platform.inputPrefills.size(), 1u);
}

TEST_F(FileOpsWindowTest, DeleteTakesTwoClicksAndSelectsTheEntryBefore) {
    startWithTree();
    openRoot();
    details("A");
    EXPECT_EQ(delCaption(), "Delete");
    press(form->PanelFiles->PanelFilesDel);
    EXPECT_EQ(delCaption(), "You sure?");
    EXPECT_TRUE(exists("A"));
    press(form->PanelFiles->PanelFilesDel);
    EXPECT_FALSE(exists("A"));
    // The listing runs "Zeta", "a.txt", "A", so the entry before the deleted one is a.txt.
    EXPECT_EQ(selectedName(), "a.txt");
    EXPECT_TRUE(form->PanelFiles->PanelFilesBottom->isHidden());

    // The next panel starts unarmed.
    details("b.png");
    EXPECT_EQ(delCaption(), "Delete");
}

TEST_F(FileOpsWindowTest, AFailedDeleteSaysSoAndStaysArmed) {
    // The error is scripted, so it does not depend on the folder's permissions or on the user
    // running the tests. EACCES supplies the "Permission denied" in the message.
    faulty.fail(FsOp::RemoveFile, {}, EACCES);
    startWithTree();
    openRoot();
    details("A");
    press(form->PanelFiles->PanelFilesDel);
    press(form->PanelFiles->PanelFilesDel);
    EXPECT_EQ(platform.messages,
              std::vector<std::string>{"Error deleting file: Permission denied"});
    EXPECT_EQ(delCaption(), "You sure?");
    EXPECT_TRUE(exists("A"));
    EXPECT_FALSE(form->PanelFiles->PanelFilesBottom->isHidden());
}

TEST_F(FileOpsWindowTest, AFolderTreeIsDeletedOnTheWorker) {
    startWithTree();
    openRoot();
    details("my.photos");
    // A folder's delete button stays hidden until its contents are counted, so the test waits for
    // it before pressing.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !form->PanelFiles->PanelFilesDel->isHidden(); }, 10000));
    press(form->PanelFiles->PanelFilesDel);
    press(form->PanelFiles->PanelFilesDel);
    ASSERT_TRUE(waitForJob());
    EXPECT_FALSE(exists("my.photos"));
    EXPECT_TRUE(platform.messages.empty());
    EXPECT_EQ(selectedName(), "alpha");
    EXPECT_EQ(form->PanelFiles->explorer.filesFolder, root);
}

TEST_F(FileOpsWindowTest, BookmarkButtonAddsTheFileAndClosesThePanel) {
    startWithTree();
    openRoot();
    details("a.txt");
    press(form->PanelFiles->PanelFilesToBookmarks);
    // A bookmarked file gets the same .dir tag as a folder.
    EXPECT_EQ(linkOf(root + "/a.txt").tag, ".dir");
    EXPECT_NE(linksFile().find(root + "/a.txt^.dir^"), std::string::npos);
    EXPECT_TRUE(form->PanelFiles->PanelFilesBottom->isHidden());
}

TEST_F(FileOpsWindowTest, Md5ButtonShowsTheDigestInAMessageBox) {
    startWithTree();
    openRoot();
    details("a.txt");
    press(form->PanelFiles->PanelMD);
    ASSERT_TRUE(waitForJob());
    // The expected digest is worked out separately, from the 1000 zero bytes that a.txt holds.
    const std::string md5 =
        QCryptographicHash::hash(QByteArray(1000, '\0'), QCryptographicHash::Md5)
            .toHex()
            .toStdString();
    EXPECT_EQ(platform.messages, std::vector<std::string>{root + "/a.txt\n\nMD5: " + md5});
}

TEST_F(FileOpsWindowTest, ALongDigestShowsProgressAndEscCancelsIt) {
    // The cancelled digest is left behind and still closes its file after its last hook:
    // faulty goes once its thread has ended.
    auto workerEnded = std::make_shared<std::atomic<bool>>(false);
    // The hook runs on the worker itself, so the flag belongs to the digest's thread. Waiting
    // before the read keeps the progress at 0.00 B. The lambda holds its own share of the flag.
    faulty.before(FsOp::Read, [this, workerEnded](const std::string&) {
        setWhenThisThreadEnds(workerEnded);
        gate.wait();
    });
    startWithTree();
    openRoot();
    details("report.final.pdf");
    const std::string sizeCaption = actionCaption();
    press(form->PanelFiles->PanelMD);
    ASSERT_TRUE(QTest::qWaitFor([&] { return gate.someoneWaiting(); }, 10000));
    EXPECT_TRUE(form->PanelFiles->fileOps.busy());
    EXPECT_TRUE(form->PanelFiles->TimerFileProgress->isActive());
    // Called directly, so the test need not wait for the timer to fire.
    form->PanelFiles->TimerFileProgressTimer();  // 300 ms have passed
    EXPECT_EQ(actionCaption(), "   MD5: 0.00 B of 1.50 MB   (Esc cancels)");

    // Nothing else starts meanwhile, and Esc stops the digest, not the panel.
    press(form->PanelFiles->PanelNewFolder);
    EXPECT_TRUE(platform.inputPrefills.empty());
    key(Qt::Key_Escape);
    EXPECT_FALSE(form->PanelFiles->PanelFilesBottom->isHidden());
    gate.release();
    ASSERT_TRUE(waitForJob());
    EXPECT_TRUE(platform.messages.empty());  // a cancelled digest says nothing
    EXPECT_EQ(actionCaption(), sizeCaption);
    EXPECT_FALSE(form->PanelFiles->TimerFileProgress->isActive());

    // With no job running, Esc closes the panel again.
    key(Qt::Key_Escape);
    EXPECT_TRUE(form->PanelFiles->PanelFilesBottom->isHidden());
    // Has to come after gate.release(): a worker still held in the hook could not end.
    ASSERT_TRUE(QTest::qWaitFor([&] { return workerEnded->load(); }, 10000));
}

TEST_F(FileOpsWindowTest, NewFileButtonCreatesADatedFileOnceAndSelectsIt) {
    startWithTree();
    openRoot();
    const std::string name = "text-2022.05.27 - 12-00-00";
    // One answer for each of the two presses. The window adds ".txt" to the answer itself.
    platform.inputAnswers = {name, name};
    press(form->PanelFiles->PanelNewFile);
    ASSERT_EQ(platform.inputPrefills, std::vector<std::string>{name});
    EXPECT_EQ(platform.inputCaptions[0], std::make_pair(std::string(), std::string("New file:")));
    EXPECT_EQ(read(name + ".txt"), "123456789\n");
    EXPECT_EQ(selectedName(), name + ".txt");

    // A second press within the same second leaves the first file as it is.
    std::ofstream(root + "/" + name + ".txt", std::ios::binary) << "typed";
    press(form->PanelFiles->PanelNewFile);
    EXPECT_EQ(read(name + ".txt"), "typed");
    EXPECT_TRUE(bannerShows(" File already exists."));
}

TEST_F(FileOpsWindowTest, NewFolderButtonCreatesOneFolderAndSelectsIt) {
    startWithTree();
    openRoot();
    platform.inputAnswers = {"Folder1", "Folder1"};
    press(form->PanelFiles->PanelNewFolder);
    EXPECT_EQ(platform.inputCaptions[0], std::make_pair(std::string(), std::string("New folder:")));
    EXPECT_EQ(platform.inputPrefills[0], "Folder1");
    EXPECT_TRUE(QFileInfo(text::qs(root + "/Folder1")).isDir());
    EXPECT_EQ(selectedName(), "Folder1");

    press(form->PanelFiles->PanelNewFolder);
    // The second answer names the folder just made, so creating it fails with the system's reason.
    EXPECT_TRUE(bannerShows("Error creating directory: File exists"));
}

// The prompt and the notice come from the translation lines of links.txt; a line that would
// drop the reason is not used, and its message shows in English.
TEST_F(FileOpsWindowTest, MessagesComeFromTranslationLines) {
    struct Case {
        const char* errorLine;
        const char* banner;
    };
    const Case cases[] = {
        {"{reason}: Ordner nicht angelegt^-translation-error-creating-folder",
         "File exists: Ordner nicht angelegt"},
        {"Ordner nicht angelegt^-translation-error-creating-folder",
         "Error creating directory: File exists"},
    };
    // The tree is made once for both cases, so Folder1 from the first round is still there in the
    // second, where both presses fail. The banner is checked only after the second press, which
    // fails in either round.
    makeTree();
    for (const Case& c : cases) {
        // The old window goes before links.txt is rewritten, and start() then brings up a new one
        // with the new translation lines.
        form.reset();
        std::vector<std::string> lines = sampleLinks();
        lines.push_back(root + "^.dir^0^22.04.03 10:00:00^");
        lines.push_back("Neuer Ordner:^-translation-new-folder-prompt");
        lines.push_back(c.errorLine);
        writeLinks(lines);
        start();
        openRoot();
        // platform outlives the window; without this the second round would add to the two
        // captions of the first and the count of 1 would not hold.
        platform.inputCaptions.clear();
        platform.inputAnswers = {"Folder1", "Folder1"};
        press(form->PanelFiles->PanelNewFolder);
        ASSERT_EQ(platform.inputCaptions.size(), 1u);
        EXPECT_EQ(platform.inputCaptions[0].second, "Neuer Ordner:");
        press(form->PanelFiles->PanelNewFolder);
        EXPECT_TRUE(bannerShows(c.banner)) << c.errorLine;
    }
}

}  // namespace
