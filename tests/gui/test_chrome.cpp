/*
 * Drives the window's frame: size toggle, title bar, count bar, search box colours, hot corner and
 * tray notice. The fake platform supplies the work area, the pointer and the active flag, and
 * records the documents, balloons and stay-on-top requests it is given. Many states follow on a
 * timer rather than at once, so a test sets the platform or the widgets first, then calls tick()
 * and looks at the result. Settings are lines of links.txt and have to be written before start().
 */
#include <QApplication>
#include <QFileInfo>
#include <QWindow>

#include "form_fixture.h"

// Adds to the form fixture a start with the hot corner setting and a timer step run by hand.
class ChromeTest : public FormTest {
protected:
    // The value is written as given, so a test can also try one that must not switch the corner
    // on, such as "Yes".
    void startWithHotCorner(const char* setting = "yes") {
        std::vector<std::string> lines = sampleLinks();
        lines.push_back(std::string(setting) + "^-settings-Enable-Hot-Corner^^^");
        writeLinks(lines);
        start();
    }
    // Calls the timer's handler directly, so a test decides when the window takes in a changed
    // state.
    void tick() { form->TimerResizeTimer(); }
};

TEST_F(ChromeTest, SizeToggleSwitchesBetweenWorkAreaAndConfiguredSize) {
    start();
    // A left click fills the work area; the right click below goes back to the configured size.
    form->PanelResizeMouseDown(Qt::LeftButton, {}, {1, 1});
    EXPECT_EQ(form->geometry(), QRect(0, 0, 1920, 1050));
    EXPECT_EQ(form->PanelTop->height(), 44);  // 1050 x 42 / 1000 = 44.1
    form->PanelResizeMouseDown(Qt::RightButton, {}, {1, 1});
    // Without a size setting the window takes 0.8 of the area: 1920 x 0.8 = 1536 and 1050 x 0.8 =
    // 840, centred at (1920 - 1536) / 2 = 192 and (1050 - 840) / 2 = 105. The title bar follows
    // the height: 840 x 42 / 1000 = 35.28, so 35.
    EXPECT_EQ(form->geometry(), QRect(192, 105, 1536, 840));
    EXPECT_EQ(form->PanelTop->height(), 35);
}

TEST_F(ChromeTest, ApplyWindowSizeIgnoresWorkAreaOffsetsAndUsesHalfEven) {
    // The offsets 50 and 30 must not show in the result: the window lands at 100, 80 and not at
    // 150, 110.
    platform.area = QRect(50, 30, 1001, 801);
    start();
    // 1001 x 0.8 = 800.8 -> 801; left (1001 - 801) div 2 = 100; 801 x 0.8 = 640.8 -> 641; top 80.
    EXPECT_EQ(form->geometry(), QRect(100, 80, 801, 641));
}

TEST_F(ChromeTest, SizeMainWindowSettingSetsTheStartSize) {
    writeLinks({"50^-settings-Size-Main-Window^^^"});
    start();
    // Half of 1920 is 960, which leaves 480 on the left. Half of 1050 is 525, and the top is 525
    // div 2 = 262, the half dropped.
    EXPECT_EQ(form->geometry(), QRect(480, 262, 960, 525));
}

TEST_F(ChromeTest, TitleBarDragMovesTheWindowWithLeftAndMiddleButton) {
    start();
    for (Qt::MouseButton b : {Qt::LeftButton, Qt::MiddleButton}) {
        // Read afresh for each button, since the first drag has already moved the window.
        const QPoint before = form->pos();
        // A caption is put there so that the press can be seen to clear it.
        form->PanelTop->setCaption("[x] Clipboard text: ");
        emit form->PanelTop->mouseDown(b, {}, QPoint(100, 10));
        EXPECT_TRUE(form->dragStart);
        EXPECT_TRUE(form->PanelTop->caption().isEmpty());
        emit form->PanelTop->mouseMove(b, {}, QPoint(130, 5));
        // The window moves by the pointer's way since the press: 130 - 100 = 30 and 5 - 10 = -5.
        EXPECT_EQ(form->pos(), before + QPoint(30, -5));
        emit form->PanelTop->mouseUp(b, {}, QPoint(130, 5));
        EXPECT_FALSE(form->dragStart);
        // Without a drag, moving does nothing.
        emit form->PanelTop->mouseMove(Qt::NoButton, {}, QPoint(200, 50));
        EXPECT_EQ(form->pos(), before + QPoint(30, -5));
    }
    // Neither of these buttons may set off the right button's action, opening the folder.
    EXPECT_TRUE(platform.openedDocuments.empty());
}

TEST_F(ChromeTest, RightClickOnTitleBarOpensTheProgramFolder) {
    start();
    const QPoint before = form->pos();
    emit form->PanelTop->mouseDown(Qt::RightButton, {}, QPoint(100, 10));
    emit form->PanelTop->mouseMove(Qt::RightButton, {}, QPoint(150, 20));
    // The right button starts no drag, so the move that follows it has no effect.
    EXPECT_EQ(form->pos(), before);
    ASSERT_EQ(platform.openedDocuments.size(), 1u);
    // The folder is the one that holds links.txt, passed as an absolute path and as a document,
    // not as a web address.
    EXPECT_EQ(platform.openedDocuments[0], QFileInfo(dir.path()).absoluteFilePath().toStdString());
    EXPECT_TRUE(platform.openedUrls.empty());
}

TEST_F(ChromeTest, CountBarFollowsTheResultCount) {
    writeLinks(sampleLinks());
    start();
    tick();
    EXPECT_TRUE(form->PanelTopSearch->isHidden());
    form->MemoSearch->setText("news");
    form->MemoSearchKeyUp(Qt::Key_S, {});
    ASSERT_EQ(form->model.resultCount(), 2);
    // The search writes the caption at once; showing the bar is left to the tick. Two sample lines
    // contain "news".
    EXPECT_EQ(form->PanelTopSearch->caption(), "[ESC] [X] Found: 2");
    EXPECT_TRUE(form->PanelTopSearch->isHidden());  // only the tick shows it
    tick();
    EXPECT_FALSE(form->PanelTopSearch->isHidden());
    // The search box moves down below the bar.
    EXPECT_EQ(form->PanelSearch->y(), form->PanelTopSearch->height());
    form->PanelTopSearchMouseDown(Qt::LeftButton, {}, {1, 1});
    EXPECT_EQ(form->MemoSearch->text(), "");
    // An empty search lists every line, the 5 links and the 6 settings of the sample.
    EXPECT_EQ(form->model.resultCount(), 11);
    tick();
    EXPECT_TRUE(form->PanelTopSearch->isHidden());
    EXPECT_EQ(form->PanelSearch->y(), 0);
}

TEST_F(ChromeTest, SearchBoxTurnsBlackWhileUnfocused) {
    writeLinks(sampleLinks());
    start();
    // The colour depends on the focus, and without an active window the checks below would fail
    // for the wrong reason.
    ASSERT_TRUE(form->MemoSearch->hasFocus()) << "the offscreen window must be active";
    tick();
    // This is the sample's main colour, #202020.
    EXPECT_EQ(form->PanelSearch->color(), qRgb(0x20, 0x20, 0x20));
    form->MemoSearch->clearFocus();
    tick();
    EXPECT_EQ(form->PanelSearch->color(), kBlack);
    // The box takes its frame's colour.
    EXPECT_EQ(form->MemoSearch->viewport()->palette().color(QPalette::Window), QColor(Qt::black));
    form->MemoSearch->setFocus();
    tick();
    EXPECT_EQ(form->PanelSearch->color(), qRgb(0x20, 0x20, 0x20));
}

TEST_F(ChromeTest, HotCornerBringsTheWindowForwardAndActivationEndsIt) {
    startWithHotCorner();
    // Shown so that the corner can be seen to close it.
    form->PanelFiles->show();
    form->MemoSearch->clearFocus();
    // The corner works while the program is not active and the pointer is at the middle of the top
    // edge.
    platform.active = false;
    platform.pointer = QPoint(960, 0);
    tick();
    EXPECT_TRUE(form->stayOnTop());
    EXPECT_EQ(form->PanelClose->caption(), "XX");
    // focusWidget() names the child that holds the window's focus even when the window itself is
    // not active, where hasFocus() would be false.
    EXPECT_EQ(form->focusWidget(), form->MemoSearch);
    EXPECT_EQ(form->MemoSearch->textCursor().selectedText(), form->MemoSearch->text());
    EXPECT_TRUE(form->PanelFiles->isHidden());
    EXPECT_TRUE(form->inBackground);

    // The user is back in the program and the pointer has left the corner; the next tick undoes
    // the stay-on-top and the caption.
    platform.active = true;
    platform.pointer = QPoint(960, 500);
    tick();
    EXPECT_FALSE(form->stayOnTop());
    EXPECT_EQ(form->PanelClose->caption(), "X");
    EXPECT_FALSE(form->inBackground);
}

// Staying on top is asked of the desktop: the native window is never rebuilt for it and never
// activated, so only the user's own click brings the program back, and that ends it.
TEST_F(ChromeTest, HotCornerNeitherRebuildsNorActivatesTheWindow) {
    startWithHotCorner();
    // Native id and handle are kept for comparison: changing the flags of a shown widget in Qt can
    // hide it and make a new native window.
    const WId id = form->winId();
    const QWindow* handle = form->windowHandle();
    // Another window holds the activation, so the form would be caught if it took it.
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    platform.active = false;
    platform.pointer = QPoint(960, 0);
    for (int i = 0; i < 5; ++i) {
        tick();
        // Waiting lets the event loop run, so a late activation would show before the checks.
        QTest::qWait(20);
    }
    EXPECT_TRUE(form->stayOnTop());
    EXPECT_EQ(form->PanelClose->caption(), "XX");
    EXPECT_EQ(QApplication::activeWindow(), &other);
    EXPECT_EQ(form->windowHandle(), handle);
    EXPECT_EQ(form->winId(), id);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(platform.stayOnTopRequests, std::vector<bool>{true}) << "asked once, not per tick";

    // The user clicks into the window: the next tick ends the stay-on-top.
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    // The fake's flag is separate from Qt's own activation, so both have to be set.
    platform.active = true;
    platform.pointer = QPoint(960, 500);
    tick();
    EXPECT_FALSE(form->stayOnTop());
    EXPECT_EQ(form->PanelClose->caption(), "X");
    EXPECT_EQ(form->winId(), id);
    EXPECT_EQ(platform.stayOnTopRequests, (std::vector<bool>{true, false}));
    // The search box kept its focus through all of it, so its frame is not left black.
    tick();
    EXPECT_TRUE(form->MemoSearch->hasFocus());
    EXPECT_EQ(form->PanelSearch->color(), qRgb(0x20, 0x20, 0x20));
}

TEST_F(ChromeTest, HotCornerNeedsEveryCondition) {
    struct Case {
        const char* setting;
        QPoint pointer;
        bool active;
        bool fires;
    };
    // W = 1920: the corner is 288 < x < 1632 on rows y < 3.
    const Case cases[] = {
        {"yes", {289, 2}, false, true},  {"yes", {1631, -5}, false, true},
        {"yes", {288, 0}, false, false}, {"yes", {1632, 0}, false, false},
        {"yes", {100, 0}, false, false}, {"yes", {960, 3}, false, false},
        {"yes", {960, 0}, true, false},  {"Yes", {960, 0}, false, false},
        {"no", {960, 0}, false, false},
    };
    for (const Case& c : cases) {
        startWithHotCorner(c.setting);
        platform.active = c.active;
        platform.pointer = c.pointer;
        tick();
        EXPECT_EQ(form->stayOnTop(), c.fires)
            << c.setting << " " << c.pointer.x() << "," << c.pointer.y();
        EXPECT_EQ(form->PanelClose->caption(), c.fires ? "XX" : "X");
        // Each case needs a new window, because the setting is read from the file and a corner
        // that fired would stay on for the next case.
        form.reset();
    }
}

TEST_F(ChromeTest, ApplyWindowSizeEndsStayOnTop) {
    startWithHotCorner();
    platform.active = false;
    platform.pointer = QPoint(960, 0);
    tick();
    ASSERT_TRUE(form->stayOnTop());
    // Changing the size is a second way out of staying on top, without the program becoming
    // active.
    form->PanelResizeMouseDown(Qt::LeftButton, {}, {1, 1});
    EXPECT_FALSE(form->stayOnTop());
}

TEST_F(ChromeTest, SearchTextAlignsLeftWhileTheExplorerIsOpen) {
    start();
    form->PanelFiles->show();
    // The alignment follows the explorer pane on the tick, not when the pane is shown or hidden.
    tick();
    EXPECT_EQ(form->MemoSearch->textAlignment(), Qt::AlignLeft);
    form->PanelFiles->hide();
    tick();
    EXPECT_EQ(form->MemoSearch->textAlignment(), Qt::AlignHCenter);
}

TEST_F(ChromeTest, TrayNoticeUsesTheBalloon) {
    start();
    form->ShowTrayNotice("https://new.example");
    ASSERT_EQ(platform.balloons.size(), 1u);
    // One balloon with the text unchanged, next to the duration passed along with it.
    EXPECT_EQ(platform.balloons[0], std::make_pair(std::string("https://new.example"), 1500));
}

TEST_F(ChromeTest, MinimiseButton) {
    start();
    emit form->PanelMinimize->clicked();
    // Asks the widget's own state, so the test does not depend on a desktop that really minimises.
    EXPECT_TRUE(form->windowState().testFlag(Qt::WindowMinimized));
}
