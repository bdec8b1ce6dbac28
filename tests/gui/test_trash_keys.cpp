// The trash, undo and the explorer's operations by key, in the window, on real temporary
// folders with the scripted platform.
#include <sys/stat.h>

#include <QCryptographicHash>
#include <QFileInfo>

#include "explorer_fixture.h"

namespace {

const Qt::KeyboardModifiers kShiftAlt = Qt::AltModifier | Qt::ShiftModifier;

class TrashKeysTest : public ExplorerWindowTest {
protected:
    std::string trash;  // the home trash of these tests

    void startWith(bool trashOn) {
        startWithTree(trashOn ? std::vector<std::string>{"yes^-settings-Delete-To-Trash"}
                              : std::vector<std::string>{});
        trash = text::str(dir.path()) + "/data/Trash";
        form->PanelFiles->fileOps.trash.setHomeTrash(trash);
        openRoot();
    }
    bool exists(const std::string& path) const {
        struct stat st {};
        return ::lstat(path.c_str(), &st) == 0;
    }
    bool inTree(const std::string& rel) const { return exists(root + "/" + rel); }
    void select(const std::string& name) {
        const int i = indexOf(name);
        ASSERT_GE(i, 0) << name;
        form->PanelFiles->SelectEntry(i);
    }
    std::string delCaption() const { return text::str(form->PanelFiles->PanelFilesDel->caption()); }
};

TEST_F(TrashKeysTest, AltWMovesToTheTrashAndAltUBringsItBack) {
    startWith(true);
    select("a.txt");
    key(Qt::Key_W, kAlt);
    EXPECT_FALSE(inTree("a.txt"));
    EXPECT_TRUE(exists(trash + "/files/a.txt"));
    EXPECT_TRUE(exists(trash + "/info/a.txt.trashinfo"));
    EXPECT_EQ(indexOf("a.txt"), -1) << "the list shows the change";

    key(Qt::Key_U, kAlt);
    EXPECT_TRUE(inTree("a.txt"));
    EXPECT_FALSE(exists(trash + "/files/a.txt"));
    EXPECT_FALSE(exists(trash + "/info/a.txt.trashinfo"));
    EXPECT_EQ(selectedName(), "a.txt");
}

// Shift+Alt+W, or Alt+W with the trash off, deletes for good: the first press arms the
// details panel's button, the second deletes, nothing goes to the trash.
TEST_F(TrashKeysTest, ForGoodTakesTwoPresses) {
    const struct {
        const char* name;
        bool trashOn;
        Qt::KeyboardModifiers mods;
    } cases[] = {
        {"shift with the trash on", true, kShiftAlt},
        {"the trash off", false, kAlt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        form.reset();
        QDir(text::qs(root)).removeRecursively();
        startWith(c.trashOn);
        select("a.txt");
        key(Qt::Key_W, c.mods);
        EXPECT_TRUE(inTree("a.txt"));
        EXPECT_TRUE(form->PanelFiles->detailsShown());
        EXPECT_EQ(delCaption(), "You sure?");
        key(Qt::Key_W, c.mods);
        EXPECT_FALSE(inTree("a.txt"));
        EXPECT_FALSE(exists(trash));
        // A delete for good cannot be undone: the next Alt+U has nothing to take back.
        key(Qt::Key_U, kAlt);
        EXPECT_FALSE(inTree("a.txt"));
    }
}

TEST_F(TrashKeysTest, TheDeleteButtonMovesAFolderToTheTrashInOneClick) {
    startWith(true);
    details("alpha");
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !form->PanelFiles->PanelFilesDel->isHidden(); }, 10000));
    press(form->PanelFiles->PanelFilesDel);
    EXPECT_FALSE(inTree("alpha"));
    EXPECT_TRUE(exists(trash + "/files/alpha/deep/x"));
    key(Qt::Key_U, kAlt);
    EXPECT_TRUE(inTree("alpha/deep/x"));
}

// Each operation has its key while the explorer shows, and Alt+U takes each back.
TEST_F(TrashKeysTest, OperationsByKeyAndTheirUndo) {
    startWith(true);
    select("a.txt");
    platform.inputAnswers = {std::string("renamed.txt")};
    key(Qt::Key_R, kAlt);
    ASSERT_FALSE(platform.inputPrefills.empty());
    EXPECT_EQ(platform.inputPrefills.back(), "a.txt");
    EXPECT_TRUE(inTree("renamed.txt"));
    EXPECT_EQ(selectedName(), "renamed.txt");

    platform.inputAnswers = {std::string("Fresh")};
    key(Qt::Key_N, kAlt);
    EXPECT_TRUE(inTree("Fresh"));
    EXPECT_EQ(selectedName(), "Fresh");

    platform.inputAnswers = {std::string("memo")};
    key(Qt::Key_A, kAlt);
    EXPECT_TRUE(inTree("memo.txt"));
    EXPECT_EQ(selectedName(), "memo.txt");

    // Latest first: the new file, the new folder, then the rename.
    key(Qt::Key_U, kAlt);
    EXPECT_FALSE(inTree("memo.txt"));
    EXPECT_TRUE(inTree("Fresh"));
    key(Qt::Key_U, kAlt);
    EXPECT_FALSE(inTree("Fresh"));
    key(Qt::Key_U, kAlt);
    EXPECT_TRUE(inTree("a.txt"));
    EXPECT_FALSE(inTree("renamed.txt"));
}

TEST_F(TrashKeysTest, AltHShowsTheDigestAndAltBBookmarks) {
    startWith(true);
    select("a.txt");
    key(Qt::Key_H, kAlt);
    // The digest runs on a worker; its outcome arrives through the event loop.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !platform.messages.empty(); }, 10000));
    const QByteArray zeros(1000, '\0');
    EXPECT_EQ(platform.messages.back(),
              root + "/a.txt\n\nMD5: " +
                  QCryptographicHash::hash(zeros, QCryptographicHash::Md5).toHex().toStdString());

    key(Qt::Key_B, kAlt);
    EXPECT_TRUE(hasLink(root + "/a.txt"));
    select("Zeta");
    key(Qt::Key_B, kAlt);
    EXPECT_TRUE(hasLink(root + "/Zeta"));
}

TEST_F(TrashKeysTest, UndoPutsADeletedLinkBack) {
    startWith(true);
    key(Qt::Key_Left);  // the explorer closes; undo still works on the links
    const std::string line = "https://beta.example^news^1^22.02.01 10:00:00^22.02.02 10:00:00";
    selectPath("https://beta.example");
    form->PanelInfo->show();
    form->PanelInfo->MemoTag->setFocus();
    key(Qt::Key_Q, kAlt);
    ASSERT_FALSE(hasLink("https://beta.example"));
    EXPECT_EQ(linksFile().find("beta.example"), std::string::npos);

    key(Qt::Key_U, kAlt);
    EXPECT_TRUE(hasLink("https://beta.example"));
    EXPECT_NE(linksFile().find(line + "\n"), std::string::npos);
    EXPECT_EQ(form->model.selectedRecord().path, "https://beta.example");

    // Once only: a second Alt+U has nothing left and adds no copy.
    key(Qt::Key_U, kAlt);
    int copies = 0;
    for (const std::string& l : form->model.links.copyLines()) copies += l == line;
    EXPECT_EQ(copies, 1);
}

// An undo refused while the explorer is hidden still tells the user, and changes nothing.
TEST_F(TrashKeysTest, UndoRefusesATakenNameAndKeepsTheNewcomer) {
    startWith(true);
    select("a.txt");
    key(Qt::Key_W, kAlt);
    makeFile("a.txt", 7);
    key(Qt::Key_Left);
    std::vector<std::string> told;
    QObject::connect(form->PanelFiles, &ExplorerPane::noticeForWindow,
                     [&](const std::string& m) { told.push_back(m); });
    key(Qt::Key_U, kAlt);
    EXPECT_EQ(told, std::vector<std::string>{"Cannot undo: a.txt is taken"});
    EXPECT_EQ(QFileInfo(text::qs(root + "/a.txt")).size(), 7);
    EXPECT_TRUE(exists(trash + "/files/a.txt"));
    EXPECT_TRUE(form->PanelFiles->isHidden());
}

TEST_F(TrashKeysTest, TheHelpListsEveryNewKey) {
    startWith(true);
    press(form->PanelAbout);
    const QString help = form->PanelMessage->MemoMessage->text();
    for (const char* k : {"Alt+R = ", "Alt+W = ", "Shift+Alt+W = ", "Alt+N = ", "Alt+A = ",
                          "Alt+H = ", "Alt+B = ", "Alt+U = "})
        EXPECT_TRUE(help.contains(k)) << k;
}

}  // namespace
