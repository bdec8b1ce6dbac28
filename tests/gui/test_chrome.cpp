/*
 * Checks the window around its lists: size, title bar, count bar, hot corner and the way the
 * keyboard moves through the buttons. The scripted platform plays the desktop: a test sets its
 * work area, pointer or active flag, lets the window react, and then looks at geometry, captions,
 * colours, focus and the requests the platform recorded. Several reactions happen only in the
 * resize timer's handler, which the tests call through tick(), so a state set beforehand shows no
 * effect until then. The tab stop tests build on this and send real key events to whichever widget
 * has the focus.
 */
#include <QApplication>
#include <QFileInfo>
#include <QWindow>
#include <algorithm>
#include <functional>

#include "explorer_fixture.h"
#include "form_fixture.h"

class ChromeTest : public FormTest {
protected:
    // The value is passed as text so that spellings other than "yes" can be tried; it is the first
    // field of the line, before the setting's name.
    void startWithHotCorner(const char* setting = "yes") {
        std::vector<std::string> lines = sampleLinks();
        lines.push_back(std::string(setting) + "^-settings-Enable-Hot-Corner^^^");
        writeLinks(lines);
        start();
    }
    // Calls the handler directly, so its effects are complete on return and nothing waits for the
    // timer.
    void tick() { form->TimerResizeTimer(); }
};

TEST_F(ChromeTest, SizeToggleSwitchesBetweenWorkAreaAndConfiguredSize) {
    start();
    form->PanelResizeMouseDown(Qt::LeftButton, {}, {1, 1});
    EXPECT_EQ(form->geometry(), QRect(0, 0, 1920, 1050));
    EXPECT_EQ(form->PanelTop->height(), 44);  // 1050 x 42 / 1000 = 44.1
    // Left takes the whole work area, right goes back to the configured size, here 80 percent:
    // 1920 x 0.8 = 1536 and 1050 x 0.8 = 840, centred at (1920 - 1536) / 2 = 192 and (1050 - 840)
    // / 2 = 105. The title bar follows the height: 840 x 42 / 1000 = 35.28, so 35.
    form->PanelResizeMouseDown(Qt::RightButton, {}, {1, 1});
    EXPECT_EQ(form->geometry(), QRect(192, 105, 1536, 840));
    EXPECT_EQ(form->PanelTop->height(), 35);
}

TEST_F(ChromeTest, ApplyWindowSizeIgnoresWorkAreaOffsetsAndUsesHalfEven) {
    // Set before the window is created, as the start applies the size. The origin 50, 30 must
    // leave no trace in the result: left is 100, not 150.
    platform.area = QRect(50, 30, 1001, 801);
    start();
    // 1001 x 0.8 = 800.8 -> 801; left (1001 - 801) div 2 = 100; 801 x 0.8 = 640.8 -> 641; top 80.
    EXPECT_EQ(form->geometry(), QRect(100, 80, 801, 641));
}

TEST_F(ChromeTest, SizeMainWindowSettingSetsTheStartSize) {
    writeLinks({"50^-settings-Size-Main-Window^^^"});
    start();
    // Half of 1920 x 1050 is 960 x 525. The top would be 525 / 2 = 262.5 and comes out as 262.
    EXPECT_EQ(form->geometry(), QRect(480, 262, 960, 525));
}

TEST_F(ChromeTest, TitleBarDragMovesTheWindowWithLeftAndMiddleButton) {
    start();
    for (Qt::MouseButton b : {Qt::LeftButton, Qt::MiddleButton}) {
        const QPoint before = form->pos();
        // A leftover caption, put there to see that the press clears it.
        form->PanelTop->setCaption("[x] Clipboard text: ");
        emit form->PanelTop->mouseDown(b, {}, QPoint(100, 10));
        EXPECT_TRUE(form->dragStart);
        EXPECT_TRUE(form->PanelTop->caption().isEmpty());
        emit form->PanelTop->mouseMove(b, {}, QPoint(130, 5));
        // The window moves by the pointer's distance from the press point: 130 - 100 = 30 across
        // and 5 - 10 = -5 down.
        EXPECT_EQ(form->pos(), before + QPoint(30, -5));
        emit form->PanelTop->mouseUp(b, {}, QPoint(130, 5));
        EXPECT_FALSE(form->dragStart);
        // Without a drag, moving does nothing.
        emit form->PanelTop->mouseMove(Qt::NoButton, {}, QPoint(200, 50));
        EXPECT_EQ(form->pos(), before + QPoint(30, -5));
    }
    // Opening the folder belongs to the right button; neither of the dragging buttons may do it.
    EXPECT_TRUE(platform.openedDocuments.empty());
}

TEST_F(ChromeTest, RightClickOnTitleBarOpensTheProgramFolder) {
    start();
    const QPoint before = form->pos();
    emit form->PanelTop->mouseDown(Qt::RightButton, {}, QPoint(100, 10));
    // A move after a right press must not drag, as that press starts none.
    emit form->PanelTop->mouseMove(Qt::RightButton, {}, QPoint(150, 20));
    EXPECT_EQ(form->pos(), before);
    ASSERT_EQ(platform.openedDocuments.size(), 1u);
    // The folder is the one that holds links.txt, handed over as an absolute path and as a
    // document, not as a URL.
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
    // The caption is up to date right after the search, while showing the bar and moving the
    // search box wait for the tick.
    EXPECT_EQ(form->PanelTopSearch->caption(), "[ESC] [X] Found: 2");
    EXPECT_TRUE(form->PanelTopSearch->isHidden());  // only the tick shows it
    tick();
    EXPECT_FALSE(form->PanelTopSearch->isHidden());
    // The search box moves down below the bar.
    EXPECT_EQ(form->PanelSearch->y(), form->PanelTopSearch->height());
    form->PanelTopSearchMouseDown(Qt::LeftButton, {}, {1, 1});
    EXPECT_EQ(form->MemoSearch->text(), "");
    // An empty search lists every line of the file, settings and translations included: all 11
    // samples.
    EXPECT_EQ(form->model.resultCount(), 11);
    tick();
    EXPECT_TRUE(form->PanelTopSearch->isHidden());
    EXPECT_EQ(form->PanelSearch->y(), 0);
}

TEST_F(ChromeTest, SearchBoxTurnsBlackWhileUnfocused) {
    writeLinks(sampleLinks());
    start();
    ASSERT_TRUE(form->MemoSearch->hasFocus()) << "the offscreen window must be active";
    tick();
    // The colour comes from the sample line for Color-Main, #202020, so this test needs the sample
    // links in place.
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
    // The explorer is opened and the focus taken away on purpose: the hot corner has to undo both,
    // which would not show from the plain start state.
    form->PanelFiles->show();
    form->MemoSearch->clearFocus();
    platform.active = false;
    platform.pointer = QPoint(960, 0);
    tick();
    EXPECT_TRUE(form->stayOnTop());
    EXPECT_EQ(form->PanelClose->caption(), "XX");
    // Asks the window for its own focus child, which it keeps even while another program is
    // active; hasFocus() would depend on the window being active.
    EXPECT_EQ(form->focusWidget(), form->MemoSearch);
    EXPECT_EQ(form->MemoSearch->textCursor().selectedText(), form->MemoSearch->text());
    EXPECT_TRUE(form->PanelFiles->isHidden());
    EXPECT_TRUE(form->inBackground);

    // The pointer leaves the corner as the program becomes active, so the corner cannot fire again
    // in the same tick.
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
    // Both are kept for comparison. Changing a window's flags in Qt can replace the native window,
    // which would show as a new id or handle.
    const WId id = form->winId();
    const QWindow* handle = form->windowHandle();
    // A second real window takes the activation, so the form would be noticed if it pulled it
    // back.
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    platform.active = false;
    platform.pointer = QPoint(960, 0);
    // Several ticks with the pointer still in the corner show that the request is not repeated,
    // and the short waits let a late activation event arrive before the checks.
    for (int i = 0; i < 5; ++i) {
        tick();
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
    // The platform's flag is separate from Qt's own activation, so both have to be set for the
    // window to count as clicked.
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
    // Each refused row breaks one condition alone: the pointer at or beyond a side limit, or on
    // row 3; the program already active; the setting not exactly "yes", where "Yes" does not count
    // either. The limits themselves are outside, so 289 and 1631 fire while 288 and 1632 do not.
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
        // Each case gets a new window, so a stay-on-top set by one cannot carry over to the next.
        form.reset();
    }
}

TEST_F(ChromeTest, ApplyWindowSizeEndsStayOnTop) {
    startWithHotCorner();
    platform.active = false;
    platform.pointer = QPoint(960, 0);
    tick();
    ASSERT_TRUE(form->stayOnTop());
    // No tick follows and the platform is still inactive, so it is the size change itself that
    // ends the stay-on-top.
    form->PanelResizeMouseDown(Qt::LeftButton, {}, {1, 1});
    EXPECT_FALSE(form->stayOnTop());
}

TEST_F(ChromeTest, SearchTextAlignsLeftWhileTheExplorerIsOpen) {
    start();
    form->PanelFiles->show();
    tick();
    // The alignment follows the explorer's visibility at the tick, not at the moment the pane is
    // shown or hidden.
    EXPECT_EQ(form->MemoSearch->textAlignment(), Qt::AlignLeft);
    form->PanelFiles->hide();
    tick();
    EXPECT_EQ(form->MemoSearch->textAlignment(), Qt::AlignHCenter);
}

TEST_F(ChromeTest, TrayNoticeUsesTheBalloon) {
    start();
    form->ShowTrayNotice("https://new.example");
    ASSERT_EQ(platform.balloons.size(), 1u);
    EXPECT_EQ(platform.balloons[0], std::make_pair(std::string("https://new.example"), 1500));
}

TEST_F(ChromeTest, MinimiseButton) {
    start();
    emit form->PanelMinimize->clicked();
    EXPECT_TRUE(form->windowState().testFlag(Qt::WindowMinimized));
}

// Every button the mouse reaches is reached by Tab too, shows where the keyboard is, and
// Enter or Space presses it.
class TabStopTest : public ChromeTest {
protected:
    void startWithTabStops(const char* setting = "yes", std::vector<std::string> extra = {}) {
        std::vector<std::string> lines = sampleLinks();
        lines.insert(lines.end(), extra.begin(), extra.end());
        lines.push_back(std::string(setting) + "^-settings-Tab-Stops^^^");
        writeLinks(lines);
        start();
        // With the hidden panes built, a button in one of them that Tab wrongly stopped on would
        // appear in the round.
        form->buildPanes();
    }
    std::string focused() const {
        QWidget* w = QApplication::focusWidget();
        return w ? w->objectName().toStdString() : "<none>";
    }
    // Tab from the search box until it comes back: the names it stopped on.
    std::vector<std::string> tabRound() {
        std::vector<std::string> stops;
        form->MemoSearch->setFocus(Qt::TabFocusReason);
        // The limit ends a round that never comes back to the box; the list is then too long to
        // match. An empty list means the first Tab already led back.
        for (int i = 0; i < 80; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            if (focused() == "MemoSearch") break;
            stops.push_back(focused());
        }
        return stops;
    }
};

// Esc with nothing open gives the keyboard back to the search box, so the next letters search
// again after Tab left it on a button.
TEST_F(TabStopTest, EscFromAButtonTakesTheKeyboardBackToTheSearch) {
    startWithTabStops();
    form->MemoSearch->setFocus(Qt::TabFocusReason);
    QTest::keyClick(form->MemoSearch, Qt::Key_Tab);
    ASSERT_EQ(focused(), "PanelCompareFavPath");
    // Sent to the focused button, not to the window, because this is where the key arrives once
    // Tab has left the box.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(focused(), "MemoSearch");
    QTest::keyClicks(QApplication::focusWidget(), "gam");
    EXPECT_EQ(form->MemoSearch->text(), "gam");
}

TEST_F(TabStopTest, TabReachesEveryButtonInTheOrderDrawnAndShowsTheFocus) {
    startWithTabStops();
    const QString before = form->MemoSearch->text();
    const std::vector<std::string> want = {
        "PanelCompareFavPath",  "PanelCompareFavTag",   "PanelCompareFavCount",
        "PanelCompareFavDateA", "PanelCompareFavDateM", "PanelF6",
        "PanelShowDirs",        "PanelShowSettings",    "PanelAbout",
        "PanelMinimize",        "PanelResize",          "PanelClose"};
    EXPECT_EQ(tabRound(), want);
    // Tab left the box without typing into it.
    EXPECT_EQ(form->MemoSearch->text(), before);
    // With a filtered list the count bar is shown, and reached after the title bar.
    QTest::keyClicks(form->MemoSearch, "example");
    // Typing only changes the caption; the bar becomes visible, and thereby a tab stop, with the
    // tick.
    tick();
    ASSERT_FALSE(form->PanelTopSearch->isHidden());
    std::vector<std::string> withCount = want;
    withCount.push_back("PanelTopSearch");
    EXPECT_EQ(tabRound(), withCount);
    EXPECT_EQ(form->MemoSearch->text(), "example");

    // The focused button wears a frame in its caption colour; the others do not.
    Panel* about = form->PanelAbout;
    about->setFocus(Qt::TabFocusReason);
    const QImage on = about->grab().toImage();
    const QRgb caption = about->fontColor();
    // With equal colours the frame could not be told from the button's surface, and the checks
    // below would pass without one.
    ASSERT_NE(caption, about->color());
    // The middle of each of the four sides, so a frame missing on one side is found. The alpha
    // bits are forced on because only the colour is compared.
    for (const QPoint p : {QPoint(0, on.height() / 2), QPoint(on.width() - 1, on.height() / 2),
                           QPoint(on.width() / 2, 0), QPoint(on.width() / 2, on.height() - 1)})
        EXPECT_EQ(on.pixel(p) | 0xff000000u, caption) << p.x() << "," << p.y();
    form->PanelClose->setFocus(Qt::TabFocusReason);
    const QImage off = about->grab().toImage();
    EXPECT_EQ(off.pixel(0, off.height() / 2) | 0xff000000u, about->color());
}

TEST_F(TabStopTest, EnterOrSpacePressesTheFocusedButtonAndNothingElse) {
    struct Case {
        const char* button;
        Qt::Key key;
        // Asked before and after the key. It must be false at first, or a state that was already
        // there would pass for the effect of the press.
        std::function<bool()> pressed;
    };
    const Case cases[] = {
        {"PanelAbout", Qt::Key_Return, [this] { return !form->PanelMessage->isHidden(); }},
        {"PanelShowSettings", Qt::Key_Space,
         [this] { return form->MemoSearch->text() == "-settings"; }},
        {"PanelShowDirs", Qt::Key_Enter, [this] { return form->MemoSearch->text() == ".dir"; }},
        {"PanelResize", Qt::Key_Space,
         [this] { return form->geometry() == QRect(0, 0, 1920, 1050); }},
        {"PanelCompareFavTag", Qt::Key_Return,
         [this] { return form->model.sortKey == SortKey::Tag; }},
        // The arrow goes to the first row; the case starts from the second.
        {"PanelF6", Qt::Key_Space, [this] { return form->model.selectedRow == 0; }},
    };
    for (const Case& c : cases) {
        // A press changes the size, the sort order or the search, so each case starts with a new
        // window. The platform outlives it, which is why its list of opened links is cleared
        // separately.
        form.reset();
        platform.openedUrls.clear();
        startWithTabStops();
        form->model.selectRow(1);
        ASSERT_FALSE(c.pressed()) << c.button;
        auto* button = child<Panel>(c.button);
        button->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(focused(), c.button);
        QTest::keyClick(button, c.key);
        EXPECT_TRUE(c.pressed()) << c.button;
        // The window's own Enter (open the selected link) did not run as well.
        EXPECT_TRUE(platform.openedUrls.empty()) << c.button;
    }
}

TEST_F(TabStopTest, ThePopularTagsAreWalkedAndTakenByKey) {
    // Two tags used twice: two lines to walk.
    startWithTabStops("yes", {"https://delta.example^tools^0^22.03.01 10:00:00^^"});
    // news is shared by alpha and beta, and the added line joins gamma under tools, so both tags
    // come to two uses.
    QTest::keyClick(form->MemoSearch, Qt::Key_P, Qt::AltModifier);
    ASSERT_FALSE(form->MemoPopular->isHidden());
    const QStringList lines = form->MemoPopular->toPlainText().split('\n');
    ASSERT_EQ(lines.size(), 2);
    // Remembered to show later that the arrow key moved the caret here and left the link list's
    // selection alone.
    const int row = form->model.selectedRow;
    std::vector<std::string> stops = tabRound();
    EXPECT_NE(std::find(stops.begin(), stops.end(), "MemoPopular"), stops.end());
    form->MemoPopular->setFocus(Qt::TabFocusReason);
    // The caret's line is marked in the theme's colours the other way round.
    ASSERT_EQ(form->MemoPopular->extraSelections().size(), 1);
    const QTextEdit::ExtraSelection mark = form->MemoPopular->extraSelections().front();
    EXPECT_EQ(mark.format.background().color().rgb(), form->model.settings.colorMainText);
    EXPECT_EQ(mark.format.foreground().color().rgb(), form->model.settings.colorMain);
    // End and Home work within the line, so the caret is still in the first one before Down is
    // tried.
    QTest::keyClick(form->MemoPopular, Qt::Key_End);
    QTest::keyClick(form->MemoPopular, Qt::Key_Home);
    EXPECT_EQ(form->MemoPopular->textCursor().blockNumber(), 0);
    // Down walks the tags, not the list behind them.
    QTest::keyClick(form->MemoPopular, Qt::Key_Down);
    const int line = form->MemoPopular->textCursor().blockNumber();
    EXPECT_EQ(line, 1);
    EXPECT_EQ(form->model.selectedRow, row);
    QTest::keyClick(form->MemoPopular, Qt::Key_Return);
    // A line holds the tag, then = and more; only the trimmed part before the = goes into the
    // search box.
    const QString word = lines[line].left(lines[line].indexOf('=')).trimmed();
    EXPECT_EQ(form->MemoSearch->text(), word);
    EXPECT_TRUE(platform.openedUrls.empty());
    // The mark belongs to the focus: it goes when the keyboard leaves the tag list.
    form->MemoSearch->setFocus();
    EXPECT_TRUE(form->MemoPopular->extraSelections().isEmpty());
}

TEST_F(TabStopTest, WithoutTheSettingNoButtonTakesTheFocus) {
    startWithTabStops("no");
    for (const char* name : {"PanelAbout", "PanelClose", "PanelCompareFavTag", "PanelFilesClose"})
        EXPECT_EQ(child<Panel>(name)->focusPolicy(), Qt::NoFocus) << name;
    // With no button to stop on, the first Tab comes straight back to the search box.
    EXPECT_TRUE(tabRound().empty());
}

class ExplorerTabStopTest : public ExplorerWindowTest {};

// The explorer's buttons are tab stops too.
TEST_F(ExplorerTabStopTest, EnterPressesTheFocusedExplorerButton) {
    startWithTree({"yes^-settings-Tab-Stops^^^"});
    openRoot();
    clickEntry("alpha", Qt::LeftButton);
    key(Qt::Key_Return);
    // Confirms that the explorer is one folder down; from the root, the Up button would have
    // nothing to show here.
    ASSERT_EQ(form->PanelFiles->explorer.filesFolder, root + "/alpha");
    Panel* up = form->PanelFiles->PanelFilesUp;
    // Reached by Tab only: a mouse click on the button leaves the keyboard where it was.
    ASSERT_EQ(up->focusPolicy(), Qt::TabFocus);
    up->setFocus(Qt::TabFocusReason);
    QTest::keyClick(up, Qt::Key_Return);
    // Enter went to the button and led up to the parent folder instead of opening the selected
    // entry.
    EXPECT_EQ(form->PanelFiles->explorer.filesFolder, root);
    Panel* close = form->PanelFiles->PanelFilesClose;
    close->setFocus(Qt::TabFocusReason);
    QTest::keyClick(close, Qt::Key_Space);
    EXPECT_TRUE(form->PanelFiles->isHidden());
    // Neither key reached the explorer's own handling as well, which would have handed a file to
    // the platform.
    EXPECT_TRUE(platform.openedDocuments.empty());
}
