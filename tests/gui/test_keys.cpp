/*
 * Presses keys in the main window and checks what they do to the links, the selection, the panels
 * and the help text. KeyTest writes the sample links and starts the window before each test, while
 * HelpKeyTest leaves both to the test body, since its tests differ in the link file they need.
 * Keys arrive by two routes: key() from the fixture, and QTest::keyClick, which sends a real key
 * event to one widget so that typing and the way up its parents take part. The platform object
 * feeds queued answers to prompts and choosers and records opened addresses, messages and prompts.
 * Searches are run by setting the box's text and then calling the key-up handler.
 */
#include <QDir>
#include <QKeySequence>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextCursor>
#include <functional>
#include <optional>
#include <set>

#include "browser_fixture.h"

class KeyTest : public BrowserTest {
protected:
    // The link file has to exist before start(), so that the window comes up with the sample links
    // listed and a row can be selected at once.
    void SetUp() override {
        writeLinks(sampleLinks());
        start();
    }
};

// Each command of the table has its handler in the window, so no row's key falls through.
TEST_F(KeyTest, EveryCommandOfTheTableHasAHandler) {
    const CommandHandlers& handlers = form->commandHandlers();
    // Counts the rows really checked: a table that is empty or holds only Command::None would
    // otherwise pass without one check.
    int commands = 0;
    for (const CommandRow& r : commandTable()) {
        // A row may carry no command; None must have no handler, as the last check confirms.
        if (r.command == Command::None) continue;
        ++commands;
        EXPECT_TRUE(handlers.has(r.command)) << "row of key " << keyName(r.key, r.mod);
    }
    EXPECT_GT(commands, 0);
    EXPECT_FALSE(handlers.has(Command::None));
}

TEST_F(KeyTest, ArrowsMoveTheSelectionUnlessAPanelBlocksThem) {
    struct Case {
        const char* name;
        int key;
        const char* openPanel;  // nullptr: nothing open
        int expectedRow;        // starting from row 1
    };
    // Of the panels listed, only the text viewer lets the arrows through: Down from row 1 gives 2
    // with it open. The editor, the details panel, the image viewer and the explorer each keep the
    // row at 1.
    const Case cases[] = {
        {"down", Qt::Key_Down, nullptr, 2},
        {"up", Qt::Key_Up, nullptr, 0},
        {"down under the text viewer", Qt::Key_Down, "PanelTextViewer", 2},
        {"down with the editor open", Qt::Key_Down, "PanelInfo", 1},
        {"up with the details panel open", Qt::Key_Up, "PanelFilesBottom", 1},
        {"down in the image viewer", Qt::Key_Down, "PanelImageViewer", 1},
        {"down in the explorer", Qt::Key_Down, "PanelFiles", 1},
    };
    for (const Case& c : cases) {
        // Back to row 1 in each round, and the panel is hidden again at the end, so no case
        // depends on the one before.
        form->model.selectRow(1);
        if (c.openPanel) child(c.openPanel)->show();
        key(c.key);
        EXPECT_EQ(form->model.selectedRow, c.expectedRow) << c.name;
        if (c.openPanel) child(c.openPanel)->hide();
    }
}

TEST_F(KeyTest, ArrowsWrapAroundAndIgnoreAnEmptyList) {
    const int last = form->model.resultCount() - 1;
    form->model.selectRow(last);
    key(Qt::Key_Down);
    EXPECT_EQ(form->model.selectedRow, 0);
    key(Qt::Key_Up);
    EXPECT_EQ(form->model.selectedRow, last);
    // The editor's path box follows the wrapped selection although the editor is not open.
    EXPECT_EQ(form->PanelInfo->MemoPath->text().toStdString(), form->model.readRow(last).path);

    form->MemoSearch->setText("nothing matches this");
    form->MemoSearchKeyUp(Qt::Key_S, {});
    ASSERT_EQ(form->model.resultCount(), 0);
    key(Qt::Key_Down);
    // With no results the row number stays as it was, so it can point past the end of the list.
    // Code that uses selectedRow has to look at resultCount() first.
    EXPECT_EQ(form->model.selectedRow, last);
}

TEST_F(KeyTest, EnterOpensTheSelectedRowAndCountsIt) {
    selectPath("https://alpha.example");
    // Either of these panels being open stops Enter from opening the link; the count must not move
    // here either, or the check for 4 below would fail.
    for (const char* blocking : {"PanelInfo", "PanelFilesBottom"}) {
        child(blocking)->show();
        key(Qt::Key_Return);
        child(blocking)->hide();
    }
    EXPECT_TRUE(platform.openedUrls.empty());

    // Through the real key path: the window previews the key once.
    form->MemoSearch->setFocus();
    QTest::keyClick(form->MemoSearch, Qt::Key_Return);
    ASSERT_EQ(platform.openedUrls, std::vector<std::string>{"https://alpha.example"});
    // The sample count is 3, so one opening gives 4. A key handled twice would open the address
    // twice and give 5.
    EXPECT_EQ(linkOf("https://alpha.example").count, "4");
    EXPECT_EQ(linkOf("https://alpha.example").dateM, "22.05.27 12:00:00");
}

TEST_F(KeyTest, LeftHidesTheExplorerUnlessTheEditorIsOpen) {
    form->PanelFiles->show();
    // Both panels are open for the first press: Left does nothing until the editor is gone, and
    // the same key then closes the explorer.
    form->PanelInfo->show();
    key(Qt::Key_Left);
    EXPECT_FALSE(form->PanelFiles->isHidden());
    form->PanelInfo->hide();
    key(Qt::Key_Left);
    EXPECT_TRUE(form->PanelFiles->isHidden());
}

TEST_F(KeyTest, AltTAddsANoteFromTheSearchBox) {
    // The two sides of the length limit: 149 characters still become the note, 150 are replaced by
    // "new line", just as an empty box is.
    const std::string s149(149, 'n'), s150(150, 'n');
    struct Case {
        std::string box;
        std::string note;
    };
    const Case cases[] = {
        {"buy milk", "buy milk"}, {"", "new line"}, {s149, s149}, {s150, "new line"}};
    for (const Case& c : cases) {
        // Read anew in each round, because every case adds one link to the list.
        const int before = form->model.links.size();
        form->MemoSearch->setText(QString::fromStdString(c.box));
        key(Qt::Key_T, kAlt);
        EXPECT_EQ(form->model.links.size(), before + 1) << c.box;
        EXPECT_EQ(linkOf(c.note).tag, ".text") << c.box;
        EXPECT_EQ(linkOf(c.note).dateA, "22.05.27 12:00:00") << c.box;
    }
    // Without Alt the letter is only typing.
    const int before = form->model.links.size();
    key(Qt::Key_T);
    EXPECT_EQ(form->model.links.size(), before);
}

TEST_F(KeyTest, AltXSaysNopeForAnythingButAWebAddress) {
    selectPath("/home/user/downloads");
    form->PanelInfo->show();
    key(Qt::Key_X, kAlt);
    EXPECT_EQ(platform.messages, std::vector<std::string>{"nope"});
    EXPECT_TRUE(hasLink("/home/user/downloads"));
    // A refusal leaves the editor open; the removal in the next test closes it.
    EXPECT_FALSE(form->PanelInfo->isHidden());
    EXPECT_TRUE(platform.openedUrls.empty());
}

TEST_F(KeyTest, AltXRemovesAWebLinkThenOpensItWithoutCounting) {
    selectPath("https://beta.example");
    form->PanelInfo->show();
    key(Qt::Key_X, kAlt);
    EXPECT_FALSE(hasLink("https://beta.example"));
    EXPECT_EQ(platform.openedUrls, std::vector<std::string>{"https://beta.example"});
    EXPECT_TRUE(form->PanelInfo->isHidden());
    // With beta gone another link can take over the selection. If the opening were counted there,
    // alpha or gamma would go up, so both must keep their 3 and 0.
    EXPECT_EQ(linkOf("https://alpha.example").count, "3");
    EXPECT_EQ(linkOf("https://gamma.example").count, "0");
    EXPECT_TRUE(platform.messages.empty());
}

// Deleting needs two things at once: the editor open and the focus in its tag box. The link
// outlives the press with the editor closed and the one with the focus in the search box; only the
// third press meets both conditions.
TEST_F(KeyTest, AltQDeletesOnlyFromTheFocusedTagBoxOfTheOpenEditor) {
    selectPath("https://gamma.example");
    key(Qt::Key_Q, kAlt);  // editor closed
    EXPECT_TRUE(hasLink("https://gamma.example"));

    form->PanelInfo->show();
    form->MemoSearch->setFocus();
    key(Qt::Key_Q, kAlt);  // editor open, focus elsewhere
    EXPECT_TRUE(hasLink("https://gamma.example"));

    form->PanelInfo->MemoTag->setFocus();
    ASSERT_TRUE(form->PanelInfo->MemoTag->hasFocus());
    QTest::keyClick(form->PanelInfo->MemoTag, Qt::Key_Q, kAlt);
    EXPECT_FALSE(hasLink("https://gamma.example"));
    EXPECT_TRUE(form->PanelInfo->isHidden());
}

TEST_F(KeyTest, AltQOnASettingsLineShowsTheNoticeAndKeepsIt) {
    selectPath("2");  // -settings-Size-Line
    form->PanelInfo->show();
    form->PanelInfo->MemoTag->setFocus();
    // copy() takes the pixels themselves, so what is painted afterwards cannot reach the picture
    // kept for comparison.
    const QImage before = form->ImageSearch->image().copy();
    key(Qt::Key_Q, kAlt);
    EXPECT_TRUE(hasLink("2"));
    EXPECT_TRUE(form->PanelInfo->isHidden());
    EXPECT_NE(form->ImageSearch->image(), before);  // the banner was painted
    // The next selection repaints the list and the banner is gone.
    key(Qt::Key_Down);
    // Up returns to the row the test began on. Only with the same row selected can the repainted
    // list equal the earlier picture pixel for pixel.
    key(Qt::Key_Up);
    EXPECT_EQ(form->ImageSearch->image(), before);
}

TEST_F(KeyTest, AltEOpensTheEditorAtAThirdOfTheWindow) {
    selectPath("https://beta.example");
    form->MemoSearch->setFocus();
    key(Qt::Key_E, kAlt);
    ASSERT_FALSE(form->PanelInfo->isHidden());
    EXPECT_EQ(form->PanelInfo->pos(), QPoint(0, 294));  // 840 x 0.35
    EXPECT_TRUE(form->PanelInfo->MemoTag->hasFocus());
    EXPECT_EQ(form->PanelInfo->MemoTag->text(), "news");
    // Position 4 is the end of "news", so typing carries on after the present tag.
    EXPECT_EQ(form->PanelInfo->MemoTag->textCursor().position(), 4);
}

TEST_F(KeyTest, AltDAndAltFBookmarkWhatTheChoosersReturn) {
    QTemporaryDir disk;
    const QString sub = disk.path() + "/projects/murrowen";
    ASSERT_TRUE(QDir().mkpath(sub));
    QFile file(sub + "/readme.md");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    const int before = form->model.links.size();
    key(Qt::Key_D, kAlt);  // cancelled
    key(Qt::Key_F, kAlt);  // cancelled
    // No answers are queued yet, so both choosers come back empty, and an empty answer must not
    // add a link.
    EXPECT_EQ(form->model.links.size(), before);

    platform.folderAnswers.push_back(sub.toStdString());
    key(Qt::Key_D, kAlt);
    EXPECT_EQ(linkOf(sub.toStdString()).tag, ".dir");
    // The folders above the chosen one are bookmarked as well: choosing projects/murrowen also
    // adds projects and the temporary folder that holds it.
    EXPECT_EQ(linkOf((disk.path() + "/projects").toStdString()).tag, ".dir");
    EXPECT_TRUE(hasLink(disk.path().toStdString()));

    platform.fileAnswers.push_back((sub + "/readme.md").toStdString());
    key(Qt::Key_F, kAlt);
    // A chosen file gets the same .dir tag as a folder.
    EXPECT_EQ(linkOf((sub + "/readme.md").toStdString()).tag, ".dir");
}

TEST_F(KeyTest, ViewKeysRunTheirButtons) {
    key(Qt::Key_F6);
    // Without a result the loop below would check nothing and still pass.
    ASSERT_GT(form->model.resultCount(), 0);
    for (int r = 0; r < form->model.resultCount(); ++r)
        EXPECT_EQ(form->model.readRow(r).tag.rfind("-settings-", 0), 0u);
    EXPECT_EQ(form->MemoSearch->text(), "-settings");

    key(Qt::Key_F5);
    EXPECT_EQ(form->MemoSearch->text(), ".dir");
    EXPECT_EQ(form->PanelInfo->MemoPath->text(), "/home/user/downloads");

    key(Qt::Key_F11);
    EXPECT_EQ(form->geometry(), QRect(0, 0, 1920, 1050));
    key(Qt::Key_F8);  // no command
    EXPECT_EQ(form->geometry(), QRect(0, 0, 1920, 1050));
}

TEST_F(KeyTest, EscClosesOnePopupPerPressInItsOrder) {
    form->MemoPopular->setText(" news=2");
    const QString shown = dir.path() + "/shown.txt";
    QFile file(shown);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("file text\n");
    file.close();
    form->PanelTextViewer->MemoTextViewer->openFile(shown.toStdString());
    // The window is enlarged first so that closing the image viewer has a size to restore.
    form->PanelResizeMouseDown(Qt::LeftButton, {}, {1, 1});  // as the viewer enlarges it
    // The order in which Esc closes them, which is the order this test fixes; a new popup needs
    // its place in this list.
    const char* order[] = {"MemoPopular", "PanelTextViewer", "PanelImageViewer", "PanelFilesBottom",
                           "PanelFiles",  "PanelInfo",       "PanelMessage"};
    for (const char* name : order) child(name)->show();
    // After press i, entries 0 to i must be hidden and all later ones still open. That catches a
    // press that closes two popups as well as one that closes them out of turn.
    for (size_t i = 0; i < std::size(order); ++i) {
        key(Qt::Key_Escape);
        for (size_t j = 0; j < std::size(order); ++j)
            EXPECT_EQ(child(order[j])->isHidden(), j <= i) << "press " << i << ": " << order[j];
        if (i == 0) {
            EXPECT_TRUE(form->MemoPopular->text().isEmpty());
        } else if (i == 1) {
            EXPECT_FALSE(form->PanelTextViewer->MemoTextViewer->view().isOpen());
        } else if (i == 2) {
            // The normal size, centred in the 1920 x 1050 work area: 192 + 1536 + 192 = 1920 and
            // 105 + 840 + 105 = 1050.
            EXPECT_EQ(form->geometry(), QRect(192, 105, 1536, 840));
        }
    }
    // Nothing left open: the search is cleared and every line listed.
    form->MemoSearch->setText("gamma");
    form->MemoSearchKeyUp(Qt::Key_A, {});
    ASSERT_EQ(form->model.resultCount(), 1);
    key(Qt::Key_Escape);
    EXPECT_EQ(form->MemoSearch->text(), "");
    EXPECT_EQ(form->model.resultCount(), form->model.links.size());
}

TEST_F(KeyTest, AltCSetsTheCountFromAClampedPrompt) {
    struct Case {
        std::optional<std::string> answer;
        const char* count;
    };
    // Text that is not wholly a number counts as 0, and a number is held within 0 to 9999: 20000
    // becomes 9999 and -5 becomes 0. The cases run on the same link, one after the other.
    const Case cases[] = {
        {"12x", "0"}, {"20000", "9999"}, {"-5", "0"}, {std::nullopt, "0"}, {"17", "17"}};
    for (const Case& c : cases) {
        selectPath("https://alpha.example");
        platform.inputAnswers.push_back(c.answer);
        key(Qt::Key_C, kAlt);
        EXPECT_EQ(linkOf("https://alpha.example").count, c.count) << c.answer.value_or("cancel");
        EXPECT_EQ(linkOf("https://alpha.example").dateM, "22.05.27 12:00:00");
    }
    ASSERT_EQ(platform.inputPrefills.size(), std::size(cases));
    // The prompt offers 0 and not the present count, which is 3 in the first round and 9999 in the
    // third.
    for (const std::string& p : platform.inputPrefills) EXPECT_EQ(p, "0");
    for (const auto& cp : platform.inputCaptions)
        EXPECT_EQ(cp, std::make_pair(std::string(), std::string()));
}

// A link captured while the prompt waits becomes the selected row 0; the count the user
// typed still goes to the link that was selected when Alt+C was pressed.
TEST_F(KeyTest, AltCResetsTheLinkItWasPressedOnEvenIfATickCapturesMeanwhile) {
    selectPath("https://gamma.example");
    platform.inputAnswers.push_back("7");
    // Runs while the count prompt is open: the timer finds a new address on the clipboard and adds
    // it, which moves the rows and the selection.
    platform.whileDialogOpen = [this] {
        platform.clipboard = "https://captured.example";
        form->TimerClipTimer();
    };
    key(Qt::Key_C, kAlt);
    // The target has to be settled as a link before the prompt opens. A row number kept across the
    // prompt, or the selection read after it, would give the 7 to the captured link.
    EXPECT_EQ(linkOf("https://gamma.example").count, "7");
    EXPECT_EQ(linkOf("https://captured.example").count, "0");
}

// A search without hits leaves the previous selection in force, out of sight: no command that
// acts on "the selected link" may reach it then.
TEST_F(KeyTest, NothingActsOnTheSelectedLinkWhileTheListIsEmpty) {
    selectPath("https://beta.example");
    form->MemoSearch->setText("nothing matches this");
    form->MemoSearchKeyUp(Qt::Key_S, {});
    ASSERT_EQ(form->model.resultCount(), 0);
    // The trap this test is about: no row is listed, yet selectedRecord() still returns beta.
    ASSERT_EQ(form->model.selectedRecord().path, "https://beta.example");
    const std::vector<std::string> before = form->model.links.copyLines();
    // An answer lies ready, so an Alt+C that wrongly got as far as the prompt would also change a
    // count and show up in the lines compared below.
    platform.inputAnswers.push_back(std::string("5"));

    key(Qt::Key_X, kAlt);
    key(Qt::Key_C, kAlt);
    key(Qt::Key_Return);
    key(Qt::Key_E, kAlt);
    EXPECT_TRUE(form->PanelInfo->isHidden());
    // The editor left open from before the search: its delete key, button and Enter.
    form->PanelInfo->show();
    // Alt+Q works only from the focused tag box, so without this focus the press would prove
    // nothing about the empty list.
    form->PanelInfo->MemoTag->setFocus();
    key(Qt::Key_Q, kAlt);
    press(form->PanelInfo->PanelDelLine);
    form->PanelInfo->MemoTag->setText("renamed");
    QTest::keyClick(form->PanelInfo->MemoTag, Qt::Key_Return);
    form->PanelInfo->MemoPath->setText("https://renamed.example");
    QTest::keyClick(form->PanelInfo->MemoPath, Qt::Key_Return);

    // Compares every line of the list, so a deletion, a new count, a changed tag or a changed path
    // would each be seen.
    EXPECT_EQ(form->model.links.copyLines(), before);
    EXPECT_TRUE(platform.openedUrls.empty());
    EXPECT_TRUE(platform.messages.empty());
    EXPECT_TRUE(platform.inputPrefills.empty()) << "no count prompt";

    // Once a row is on screen again, the same keys work.
    form->MemoSearch->setText("beta");
    form->MemoSearchKeyUp(Qt::Key_A, {});
    ASSERT_EQ(form->model.resultCount(), 1);
    form->PanelInfo->hide();
    key(Qt::Key_X, kAlt);
    EXPECT_FALSE(hasLink("https://beta.example"));
    EXPECT_EQ(platform.openedUrls, std::vector<std::string>{"https://beta.example"});
}

// The search box is one line: Enter opens the selected link and leaves the typed text as it
// was, so the next letters extend the same search.
TEST_F(KeyTest, EnterNeverPutsALineBreakIntoTheSearchBox) {
    form->MemoSearch->setFocus();
    form->MemoSearch->setText("");
    QTest::keyClicks(form->MemoSearch, "gamma");
    // The main Return, the keypad's Enter and Shift+Return are separate cases for a Qt text edit;
    // the last one inserts a line separator by default.
    const std::pair<Qt::Key, Qt::KeyboardModifiers> enters[] = {
        {Qt::Key_Return, {}},
        {Qt::Key_Enter, Qt::KeypadModifier},
        {Qt::Key_Return, Qt::ShiftModifier}};
    for (const auto& [k, m] : enters) {
        QTest::keyClick(form->MemoSearch, k, m);
        EXPECT_EQ(form->MemoSearch->text(), "gamma") << k << " " << m;
    }
    EXPECT_EQ(platform.openedUrls, std::vector<std::string>(3, "https://gamma.example"));
    // Typing goes on behind "gamma", which shows that the text was neither selected nor cleared by
    // the three openings.
    QTest::keyClicks(form->MemoSearch, ".ex");
    EXPECT_EQ(form->MemoSearch->text(), "gamma.ex");
    EXPECT_EQ(form->model.resultCount(), 1);
}

// A key that the focused box does not take travels up its parents; the window must still see
// it only once, or one Esc would close every popup at once.
TEST_F(KeyTest, AKeyTheFocusedBoxIgnoresRunsTheCommandOnce) {
    form->MemoPopular->setText(" news=2");
    form->MemoPopular->show();
    form->PanelInfo->show();
    form->PanelInfo->MemoTag->setFocus();
    // The first Esc may close only the popular list. If the window handled the key again on its
    // way up from the tag box, the editor would close with the same press.
    QTest::keyClick(form->PanelInfo->MemoTag, Qt::Key_Escape);
    EXPECT_TRUE(form->MemoPopular->isHidden());
    EXPECT_FALSE(form->PanelInfo->isHidden());
    QTest::keyClick(form->PanelInfo->MemoTag, Qt::Key_Escape);
    EXPECT_TRUE(form->PanelInfo->isHidden());
}

TEST_F(KeyTest, AltLettersAreCommandsNotText) {
    form->MemoSearch->setText("abc");
    form->MemoSearch->caretToEnd();
    // Alt+E moves the focus to the tag box, so a stray "e" could land in either box. Both texts
    // are compared for that reason.
    const QString tag = form->PanelInfo->MemoTag->text();
    QTest::keyClick(form->MemoSearch, Qt::Key_E, kAlt);
    EXPECT_FALSE(form->PanelInfo->isHidden());
    EXPECT_EQ(form->MemoSearch->text(), "abc");
    EXPECT_EQ(form->PanelInfo->MemoTag->text(), tag);
}

// The help has a key of its own, which the delivered note names; its page keys scroll it.
class HelpKeyTest : public BrowserTest {};

TEST_F(HelpKeyTest, TheKeyTheDeliveredNoteNamesOpensTheHelp) {
    // QFile::copy does not overwrite, so no link file may exist at linkPath() yet; this is why the
    // fixture writes none beforehand.
    ASSERT_TRUE(QFile::copy(SOURCE_DIR "/dist/links.txt", QString::fromStdString(linkPath())));
    start();
    std::optional<std::string> note;
    // The fields of a line are separated by '^', and the note's text is what stands before the
    // first one.
    for (int i = 0; i < form->model.links.size(); ++i)
        if (const std::string line(form->model.links.line(i));
            line.find("shows every key") != std::string::npos)
            note = line.substr(0, line.find('^'));
    ASSERT_TRUE(note);
    // "..., F12 shows every key": the word before names the key.
    const QString before = QString::fromStdString(note->substr(0, note->find(" shows every key")));
    const QKeySequence named = QKeySequence::fromString(before.split(' ').last());
    // Exactly one key is required, because named[0] is read next.
    ASSERT_EQ(named.count(), 1) << *note;
    const int k = named[0].key();
    QTest::keyClick(form->MemoSearch, Qt::Key(k));
    EXPECT_FALSE(form->PanelMessage->isHidden()) << *note;
    // The box still holds the text it started with, so the key was taken as a command and typed
    // nothing.
    EXPECT_EQ(form->MemoSearch->text(), "Search");
    // The help names its own key.
    const QStringList help = form->PanelMessage->MemoMessage->toPlainText().split('\n');
    const qsizetype line =
        help.indexOf("F12 = show / hide this help; PageUp / PageDown / Home / End scroll it");
    // At least 1 and not 0, because the line before it is read next.
    ASSERT_GE(line, 1);
    EXPECT_EQ(help[line - 1], "F11 = resize window");
    EXPECT_TRUE(help[line].startsWith(before.split(' ').last() + " = "));
    QTest::keyClick(form->MemoSearch, Qt::Key(k));
    EXPECT_TRUE(form->PanelMessage->isHidden());
}

// The help's lines are messages: a translation line of links.txt takes a line's place.
TEST_F(HelpKeyTest, ATranslationLineTranslatesItsHelpLine) {
    std::vector<std::string> lines = sampleLinks();
    // The first field is the new text, and the tag names the message it replaces.
    lines.push_back("F11 = Fenster gross / klein^-translation-help-resize^^^");
    writeLinks(lines);
    start();
    press(form->PanelAbout);
    const QStringList help = form->PanelMessage->MemoMessage->toPlainText().split('\n');
    EXPECT_FALSE(help.contains("F11 = resize window"));
    const qsizetype at = help.indexOf("F11 = Fenster gross / klein");
    ASSERT_GE(at, 1);
    EXPECT_EQ(help[at - 1], "Mouse wheel click = open selected link");
    // The total shows that the translated line replaced the English one and was not added beside
    // it.
    EXPECT_EQ(help.size(), 72);
}

TEST_F(HelpKeyTest, PageKeysScrollTheHelpAndLeaveTheSearchBoxAlone) {
    std::vector<std::string> lines = sampleLinks();
    // This line switches the help key on; the test after this one shows F12 doing nothing without
    // it.
    lines.push_back("yes^-settings-Help-Key^^^");
    writeLinks(lines);
    start();
    QTest::keyClick(form->MemoSearch, Qt::Key_F12);
    ASSERT_FALSE(form->PanelMessage->isHidden());
    QScrollBar* bar = form->PanelMessage->MemoMessage->verticalScrollBar();
    // The whole text is as long as maximum() plus one page, so a maximum above one page means more
    // than two pages. The first PageDown can then move a full page without reaching the end.
    ASSERT_GT(bar->maximum(), bar->pageStep()) << "the help must be longer than two pages";
    form->MemoSearch->setText("gam");
    // The caret starts at 3, behind "gam", so a Home or PageUp that reached the search box could
    // move it and be noticed.
    form->MemoSearch->caretToEnd();
    const int caret = form->MemoSearch->textCursor().position();
    // Each key from where the one before left the help.
    const struct {
        Qt::Key key;
        // Gives the expected scroll position from the one before the key. With a page of 200 and a
        // maximum of 500 the steps end at 200, 400, 200, 500 and 0.
        std::function<int(int)> want;
    } steps[] = {
        {Qt::Key_PageDown, [bar](int v) { return std::min(v + bar->pageStep(), bar->maximum()); }},
        {Qt::Key_PageDown, [bar](int v) { return std::min(v + bar->pageStep(), bar->maximum()); }},
        {Qt::Key_PageUp, [bar](int v) { return std::max(v - bar->pageStep(), 0); }},
        {Qt::Key_End, [bar](int) { return bar->maximum(); }},
        {Qt::Key_Home, [](int) { return 0; }},
    };
    for (const auto& step : steps) {
        // Must be worked out before the key is sent, since the key changes the value it starts
        // from.
        const int want = step.want(bar->value());
        QTest::keyClick(form->MemoSearch, step.key);
        EXPECT_EQ(bar->value(), want) << step.key;
        EXPECT_EQ(form->MemoSearch->textCursor().position(), caret) << step.key;
    }
    EXPECT_GT(bar->maximum(), 0);
    EXPECT_EQ(form->MemoSearch->text(), "gam");
    // With the explorer over it, Home is the explorer's again.
    form->PanelFiles->show();
    // The last step left the help at 0, so an End that still went to the help would show as a jump
    // to the maximum.
    QTest::keyClick(form->MemoSearch, Qt::Key_End);
    EXPECT_EQ(bar->value(), 0);
}

TEST_F(HelpKeyTest, WithoutTheSettingF12AndThePageKeysDoNothingToTheHelp) {
    writeLinks(sampleLinks());
    start();
    QTest::keyClick(form->MemoSearch, Qt::Key_F12);
    EXPECT_TRUE(form->PanelMessage->isHidden());
    press(form->PanelAbout);
    ASSERT_FALSE(form->PanelMessage->isHidden());
    // The help leaves its F12 line out while the key is switched off, so it lists no key that does
    // nothing.
    EXPECT_FALSE(form->PanelMessage->MemoMessage->toPlainText().contains("F12"));
    QTest::keyClick(form->MemoSearch, Qt::Key_PageDown);
    EXPECT_EQ(form->PanelMessage->MemoMessage->verticalScrollBar()->value(), 0);
}

namespace {

// The keys a text names: F1..F12 and Alt+letter or digit; "F1-F4" names the four.
std::set<QString> keysNamed(const QString& text) {
    std::set<QString> keys;
    // The look-behind refuses a name that follows a letter, digit, underscore or plus, and the
    // look-ahead one that runs on. So "Shift+Alt+W" does not yield Alt+W, and "F1x" does not yield
    // F1.
    static const QRegularExpression key(R"((?<![\w+])(Alt\+[A-Z0-9]|F\d{1,2})(?![\w]))");
    for (auto m = key.globalMatch(text); m.hasNext();) keys.insert(m.next().captured(1));
    static const QRegularExpression range(R"(\bF(\d{1,2})-F(\d{1,2})\b)");
    for (auto m = range.globalMatch(text); m.hasNext();) {
        const QRegularExpressionMatch r = m.next();
        // Both ends are included: "F1-F4" gives 1 to 4. The first pass has already found F1 and
        // F4, so this adds F2 and F3.
        for (int f = r.captured(1).toInt(); f <= r.captured(2).toInt(); ++f)
            keys.insert("F" + QString::number(f));
    }
    return keys;
}

}  // namespace

// The README's first steps name only keys that the help of the delivered file lists, so they
// cannot promise a key the program does not have.
TEST_F(HelpKeyTest, TheFirstMinuteOfTheReadmeNamesKeysTheHelpLists) {
    QFile readme(SOURCE_DIR "/README.md");
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
    const QString all = QString::fromUtf8(readme.readAll());
    const qsizetype from = all.indexOf("## First minute");
    ASSERT_GE(from, 0);
    // Cuts out the section from its heading up to the line break before the next "## " heading, so
    // keys named elsewhere in the README do not count.
    const QString firstMinute = all.mid(from, all.indexOf("\n## ", from + 1) - from);
    const std::set<QString> ranged{"F1", "F2", "F3", "F4", "Alt+E"};
    // Tries the helper on a known text first: the range is filled in, and F1x and Shift+Alt+W are
    // left out.
    ASSERT_EQ(keysNamed("F1-F4 = search, Alt+E = edit, F1x, Shift+Alt+W"), ranged);
    const std::set<QString> named = keysNamed(firstMinute);
    // If the section or the pattern found nothing, the loop at the end would have nothing to
    // check. These two keys must therefore be among those found.
    ASSERT_TRUE(named.count("Alt+E") && named.count("F12")) << firstMinute.toStdString();

    ASSERT_TRUE(QFile::copy(SOURCE_DIR "/dist/links.txt", QString::fromStdString(linkPath())));
    start();
    press(form->PanelAbout);
    ASSERT_FALSE(form->PanelMessage->isHidden());
    const std::set<QString> listed = keysNamed(form->PanelMessage->MemoMessage->toPlainText());
    // The check goes one way only: the help may list keys that the first steps do not mention.
    for (const QString& k : named) EXPECT_TRUE(listed.count(k)) << k.toStdString();
}
