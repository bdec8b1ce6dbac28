/*
 * Follows the window from its creation through the start sequence to its close. Files, folders or
 * links are put in place before start(), because the start is what loads links.txt and clears old
 * temporary files; create() stops short of that and shows the window as first built. Captures are
 * made by filling the fake clipboard and calling the clipboard timer's handler, and problems are
 * read from the messages the fake platform collects. Several tests check above all that the disk
 * is left alone.
 */
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>

#include "form_fixture.h"

TEST_F(FormTest, StartWithoutLinksFileSizesAndCentresTheWindow) {
    start();
    // The window takes 80 percent of a 1920 x 1050 area, 1536 x 840, and the rest is split evenly:
    // 384 / 2 = 192 and 210 / 2 = 105.
    EXPECT_EQ(form->geometry(), QRect(192, 105, 1536, 840));
    // A start without a file must not create one; an empty list is no error either, as the check
    // for messages at the end shows.
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(linkPath())));
    EXPECT_TRUE(form->model.links.empty());
    EXPECT_TRUE(form->model.results.empty());
    EXPECT_EQ(form->windowTitle(), "Bookmarks");
    // No display name of its own, which the platform would append to the window's title.
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName());
    EXPECT_EQ(form->MemoSearch->text(), "Search");
    EXPECT_EQ(form->focusWidget(), form->MemoSearch);
    // The placeholder is selected as well as focused, so the first typed character replaces it.
    EXPECT_EQ(form->MemoSearch->textCursor().selectedText(), "Search");
    EXPECT_FALSE(form->TimerStart->isActive());
    EXPECT_TRUE(form->TimerClip->isActive());
    EXPECT_EQ(form->TimerClip->interval(), 800);
    EXPECT_TRUE(form->TimerResize->isActive());
    EXPECT_EQ(form->TimerResize->interval(), 100);
    // The random seed is set once, from the fake clock in milliseconds. The size is asserted first
    // because the next line reads element 0.
    ASSERT_EQ(platform.seeds.size(), 1u);
    EXPECT_EQ(platform.seeds[0], static_cast<uint64_t>(platform.clock.toMSecsSinceEpoch()));
    EXPECT_TRUE(platform.messages.empty());
}

TEST_F(FormTest, StartWithLinksFileLoadsSortsAndAppliesSettings) {
    writeLinks(sampleLinks());
    start();
    EXPECT_EQ(form->model.links.size(), 11);
    EXPECT_EQ(form->model.resultCount(), 11);
    // Newest added first, and the date-added header carries the markers.
    EXPECT_EQ(form->model.links.line(0).substr(0, 6), "a note");
    EXPECT_TRUE(form->PanelSortMenu->PanelCompareFavDateA->caption().startsWith("== "));
    EXPECT_EQ(form->PanelShowDirs->caption(), "Folders");
    EXPECT_EQ(form->palette().color(QPalette::Window), QColor("#202020"));
    EXPECT_EQ(form->PanelTopLB->height(), 2);
    EXPECT_EQ(form->PanelTopLB->color(), qRgb(0x80, 0x80, 0x80));
}

// The start timer has already stopped itself, so its handler is called by hand. A second run would
// load the one late line in place of the 11 and add a second seed.
TEST_F(FormTest, StartRunsOnceEvenIfTickedAgain) {
    writeLinks(sampleLinks());
    start();
    writeLinks({"https://late.example^x^^^"});
    form->TimerStartTimer();
    EXPECT_EQ(form->model.links.size(), 11);
    EXPECT_EQ(platform.seeds.size(), 1u);
}

TEST_F(FormTest, UnreadableLinksFileIsReportedTheStartGoesOnAndNothingIsWritten) {
    ASSERT_TRUE(QDir(dir.path()).mkdir("links.txt"));  // a folder cannot be read as a file
    start();
    // Exactly one message at this point, so that the second one below can only come from the
    // refused save.
    ASSERT_EQ(platform.messages.size(), 1u);
    EXPECT_NE(platform.messages[0].find("links.txt"), std::string::npos);
    // The rest of the start sequence ran as usual.
    EXPECT_EQ(form->geometry(), QRect(192, 105, 1536, 840));
    EXPECT_EQ(form->windowTitle(), "Bookmarks");
    EXPECT_TRUE(form->TimerClip->isActive());
    EXPECT_TRUE(form->TimerResize->isActive());
    EXPECT_TRUE(form->PanelInfo->isHidden());

    // A capture is kept and shown, and its save is refused with the reason.
    platform.clipboard = "https://captured.example/";
    form->TimerClipTimer();
    ASSERT_EQ(platform.messages.size(), 2u);
    EXPECT_NE(platform.messages[1].find("could not be read at start"), std::string::npos)
        << platform.messages[1];
    // Nothing could be loaded, so the captured link is the only row. It lives in memory although
    // it could not be saved.
    EXPECT_EQ(form->model.resultCount(), 1);
    // The folder still stands at the path, so the save did not replace it.
    EXPECT_TRUE(QFileInfo(QString::fromStdString(linkPath())).isDir());
}

TEST_F(FormTest, DanglingLinkAsLinksFileIsNeverReplaced) {
    // links.txt lives in a synced folder that is not mounted.
    const QString target = dir.path() + "/synced/links.txt";
    // Creates a symbolic link whose target does not exist. An ordinary existence check follows the
    // link and reports no file, which must not be taken for a first start.
    ASSERT_TRUE(QFile::link(target, QString::fromStdString(linkPath())));
    start();
    ASSERT_EQ(platform.messages.size(), 1u);
    // The message has to name the target, since that is the place the user must bring back.
    EXPECT_NE(platform.messages[0].find(target.toStdString()), std::string::npos);
    EXPECT_EQ(form->windowTitle(), "Bookmarks");

    platform.clipboard = "https://captured.example/";
    form->TimerClipTimer();
    EXPECT_EQ(platform.messages.size(), 2u);
    // A save that renames a new file over the path would turn the link into a plain file and cut
    // it off from the synced folder. The link must still point there, and no file may appear at
    // the target either.
    EXPECT_EQ(QFileInfo(QString::fromStdString(linkPath())).symLinkTarget(), target);
    EXPECT_FALSE(QFileInfo::exists(target));
}

// Age and name both decide. At 12:00 the file of 11:58 is two minutes old and goes, the one of
// 11:59:30 is thirty seconds old and stays, and the backup stays at an hour old because it is not
// named like a save's temporary file.
TEST_F(FormTest, StartRemovesStaleTempFilesOfKilledSaves) {
    writeLinks(sampleLinks());
    // Named as a save names them; the fake clock stands at 2022-05-27 12:00.
    const struct {
        const char* name;
        QTime written;
        bool stays;
    } cases[] = {
        {".links.txt.saving-Ab12Cd", QTime(11, 58, 0), false},
        {".links.txt.saving-Xy34Zw", QTime(11, 59, 30), true},  // a save in flight
        {".links.txt.backup", QTime(11, 0, 0), true},
    };
    for (const auto& c : cases) {
        QFile f(dir.filePath(c.name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("partial");
        f.flush();  // a write at close would stamp the file anew
        // Qt sets file times only on an open file, so this comes before f goes out of scope.
        ASSERT_TRUE(f.setFileTime(QDateTime(QDate(2022, 5, 27), c.written),
                                  QFileDevice::FileModificationTime));
    }
    start();
    for (const auto& c : cases)
        EXPECT_EQ(QFileInfo::exists(dir.filePath(c.name)), c.stays) << c.name;
    EXPECT_EQ(form->model.links.size(), 11);
}

// Shows what the start sequence has yet to do: the size, the title, the timers and the hiding of
// several panels all change with the first tick.
TEST_F(FormTest, WindowAsCreatedBeforeTheFirstTick) {
    create();
    EXPECT_EQ(form->size(), QSize(632, 428));
    EXPECT_TRUE(form->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(form->windowTitle(), "Form1");
    EXPECT_FALSE(form->TimerClip->isActive());
    EXPECT_FALSE(form->TimerResize->isActive());
    // These are hidden only by the start sequence.
    for (const char* name :
         {"PanelInfo", "PanelMessage", "PanelFiles", "PanelFilesBottom", "MemoPopular"})
        EXPECT_FALSE(child(name)->isHidden()) << name;
    // These are hidden from creation on, so they do not depend on the start sequence.
    for (const char* name :
         {"PanelImageViewer", "PanelTopSearch", "PanelTextViewer", "ButtonTheme"})
        EXPECT_TRUE(child(name)->isHidden()) << name;
}

// Checks parent and visibility by object name, after the start sequence has hidden the panels that
// were still showing at creation. The form's object name stays Form1 although its title is now
// Bookmarks.
TEST_F(FormTest, ControlTreeAfterStart) {
    start();
    struct Case {
        const char* name;
        const char* parent;
        bool hidden;
    };
    // The hidden flag is the control's own, not that of its parents: MemoTag counts as not hidden
    // although PanelInfo around it is. Showing the panel is then enough to show what is inside.
    const Case cases[] = {
        {"PanelImageViewer", "Form1", true},
        {"ImageViewer", "PanelImageViewer", false},
        {"PanelLinks", "Form1", false},
        {"PanelTop", "PanelLinks", false},
        {"PanelShowDirs", "PanelTop", false},
        {"PanelAbout", "PanelTop", false},
        {"PanelMain", "PanelLinks", false},
        {"PanelBottom", "PanelMain", false},
        {"PanelLists", "PanelMain", false},
        {"PanelTopSearch", "PanelLists", true},
        {"PanelTopSearchLB", "PanelTopSearch", false},
        {"MemoSearch", "PanelSearch", false},
        {"PanelCompareLine3", "PanelCompareFavCount", false},
        {"PanelF6", "PanelSortMenu", false},
        {"ImageSearch", "PanelLists", false},
        {"MemoPopular", "PanelLists", true},
        {"PanelInfo", "PanelMain", true},
        {"MemoTag", "PanelInfo", false},
        {"PanelDelLine", "PanelInfo", false},
        {"PanelMessage", "PanelMain", true},
        {"PanelSite", "PanelMessageBottom", false},
        {"MemoMessage", "PanelMessage", false},
        {"PanelTextViewer", "PanelLinks", true},
        {"PanelTextClose", "PanelTextViewerTop", false},
        {"MemoTextViewer", "PanelTextViewer", false},
        {"ButtonTheme", "Form1", true},
        {"PanelFiles", "Form1", true},
        {"PanelFilesInside", "PanelFiles", false},
        {"PanelFilesClose", "PanelFilesDir", false},
        {"PanelNewFile", "PanelFilesTop", false},
        {"ImageFiles", "PanelFilesInside", false},
        {"PanelFilesBottom", "PanelFilesInside", true},
        {"MemoRenameFile", "PanelFilesBottom", false},
        {"PanelFilesBottomLB", "PanelFilePath", false},
        {"PanelImgResize", "PanelFilesAction", false},
        {"PanelFilesBottomLB2", "PanelFilesAction", false},
    };
    for (const Case& c : cases) {
        QWidget* w = child(c.name);
        // Stops before the null is used below, and names the control that is missing or has been
        // renamed.
        ASSERT_NE(w, nullptr) << c.name;
        ASSERT_NE(w->parentWidget(), nullptr) << c.name;
        EXPECT_EQ(w->parentWidget()->objectName(), c.parent) << c.name;
        EXPECT_EQ(w->isHidden(), c.hidden) << c.name;
    }
    EXPECT_EQ(form->MemoSearch->textAlignment(), Qt::AlignHCenter);
    EXPECT_EQ(form->PanelMessage->MemoMessage->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    // A view over the file, read-only by its nature; a click gives it the focus.
    EXPECT_NE(qobject_cast<TextViewBox*>(child("MemoTextViewer")), nullptr);
    EXPECT_EQ(form->PanelTextViewer->MemoTextViewer->focusPolicy(), Qt::ClickFocus);
}

TEST_F(FormTest, DockedControlsStackFromTheOutside) {
    start();
    // Close is outermost on the right, then resize, minimise and help.
    const int W = form->width();
    // QRect::right() is x + width - 1, the last pixel inside. Two controls that touch therefore
    // differ by 1, which is why a - 1 stands in each of these lines.
    EXPECT_EQ(form->PanelClose->geometry().right(), W - 1);
    EXPECT_EQ(form->PanelResize->geometry().right(), form->PanelClose->x() - 1);
    EXPECT_EQ(form->PanelMinimize->geometry().right(), form->PanelResize->x() - 1);
    EXPECT_EQ(form->PanelAbout->geometry().right(), form->PanelMinimize->x() - 1);
    EXPECT_EQ(form->PanelShowDirs->x(), 0);
    EXPECT_EQ(form->PanelShowSettings->x(), form->PanelShowDirs->width());
    // Sort header left edges at 0, 21U, 30U, 30U + 1.3U rounded; F6 at the right end.
    const int U = form->theme.U;
    // Positions are multiples of the theme's unit U, so the expectations hold for whatever size
    // the unit has.
    EXPECT_EQ(form->PanelSortMenu->PanelCompareFavTag->x(), 21 * U);
    EXPECT_EQ(form->PanelSortMenu->PanelCompareFavCount->x(), 30 * U);
    EXPECT_EQ(form->PanelSortMenu->PanelCompareFavDateA->x(),
              30 * U + form->PanelSortMenu->PanelCompareFavCount->width());
    EXPECT_EQ(form->PanelSortMenu->PanelF6->geometry().right(), W - 1);
    // The list fills what the search box and sort header leave.
    const QRect sort = form->PanelSortMenu->geometry();
    EXPECT_EQ(form->ImageSearch->y(), sort.bottom() + 1);
    EXPECT_EQ(form->PanelSearch->y(), 0);  // count bar hidden: takes no room
}

// A key handled by both the form and the box would arrive twice and read aabbcc. The placeholder
// is cleared first so that only the typed text is compared.
TEST_F(FormTest, KeysReachTheFocusedBoxExactlyOnce) {
    start();
    form->MemoSearch->setText("");
    form->MemoSearch->setFocus();
    QTest::keyClicks(form->MemoSearch, "abc");
    EXPECT_EQ(form->MemoSearch->text(), "abc");
}

// Both running timers must stop on close, or a clipboard tick could still capture and save
// afterwards. No links.txt existed before, so its absence shows that closing saves nothing.
TEST_F(FormTest, CloseStopsTheTimersAndWritesNothing) {
    start();
    form->close();
    EXPECT_FALSE(form->TimerClip->isActive());
    EXPECT_FALSE(form->TimerResize->isActive());
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(linkPath())));
}

// The right button stands in for the less usual case.
TEST_F(FormTest, CloseButtonClosesTheWindowWithAnyButton) {
    start();
    press(form->PanelClose, Qt::RightButton);
    EXPECT_FALSE(form->isVisible());
}

TEST_F(FormTest, StartsWithTheDeliveredLinksFile) {
    // QFile::copy does not overwrite, so this also fails if the test folder already holds a
    // links.txt.
    ASSERT_TRUE(QFile::copy(SOURCE_DIR "/dist/links.txt", QString::fromStdString(linkPath())));
    start();
    EXPECT_EQ(form->geometry(), QRect(192, 105, 1536, 840));
    EXPECT_EQ(form->PanelShowDirs->caption(), "Folders");
    EXPECT_EQ(form->PanelShowSettings->caption(), "Settings");
    // Fits the delivered Size-Line of 1.
    EXPECT_EQ(form->PanelTopLB->height(), 1);
    // It hides its settings and translation lines: the list shows the links alone.
    EXPECT_EQ(form->model.resultCount(),
              form->model.links.size() - static_cast<int>(form->model.links.ownLines().size()));
    // Guards the comparison above, which would also hold for a file with no links at all.
    EXPECT_GE(form->model.resultCount(), 1);
    EXPECT_TRUE(platform.messages.empty());
}
