// The listed folder follows changes made by other programs. The kernel queues each change
// before the call that made it returns, so most tests read the watch at once and run its
// timer by hand; one lets the event loop do it and waits for the state with a deadline.
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>

#include "browser/link_painter.h"
#include "explorer_fixture.h"

namespace {

class LiveFolderTest : public ExplorerWindowTest {
protected:
    FolderWatch& watch() { return *form->PanelFiles->folderWatch; }
    // What the watch's timer would report now, as it would. True when something changed.
    bool settle() {
        const bool seen = watch().readEvents();
        watch().fire();
        return seen;
    }
    void startLive() { startWithTree({"yes^-settings-Live-Folders^^^"}); }
};

TEST_F(LiveFolderTest, ANewFileShowsAndTheSelectionStays) {
    startLive();
    openRoot();
    clickEntry("b.png", Qt::LeftButton);
    form->PanelInfo->show();   // whatever is open stays open
    makeFile("0-new.txt", 7);  // sorts before b.png: the selection's row moves
    ASSERT_TRUE(settle());
    EXPECT_GE(indexOf("0-new.txt"), 0);
    EXPECT_LT(indexOf("0-new.txt"), indexOf("b.png"));
    EXPECT_EQ(selectedName(), "b.png");
    EXPECT_EQ(form->PanelFiles->explorer.filesIndex, indexOf("b.png"));
    EXPECT_FALSE(form->PanelInfo->isHidden());
    EXPECT_EQ(form->PanelFiles->explorer.files.count(), 9);
    EXPECT_NE(form->PanelFiles->PanelFilesTop->caption().indexOf("9 items"), -1);
    // The picture shows the new list: the selected row is where b.png is now.
    const QImage shown = form->PanelFiles->ImageFiles->image().copy();
    form->PanelFiles->PaintFiles();
    EXPECT_EQ(shown, form->PanelFiles->ImageFiles->image());

    // Renamed and removed by someone else.
    ASSERT_EQ(std::rename((root + "/0-new.txt").c_str(), (root + "/zz.txt").c_str()), 0);
    ASSERT_EQ(::unlink((root + "/Makefile").c_str()), 0);
    ASSERT_TRUE(settle());
    EXPECT_EQ(indexOf("0-new.txt"), -1);
    EXPECT_EQ(indexOf("Makefile"), -1);
    EXPECT_GE(indexOf("zz.txt"), 0);
    EXPECT_EQ(selectedName(), "b.png");
    EXPECT_FALSE(settle());  // nothing more
}

TEST_F(LiveFolderTest, TheEventLoopBringsAFileInWithoutAnyKey) {
    startLive();
    openRoot();
    clickEntry("report.final.pdf", Qt::LeftButton);
    makeFile("by-another-program.txt", 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return indexOf("by-another-program.txt") >= 0; }, 10000));
    EXPECT_EQ(selectedName(), "report.final.pdf");
}

TEST_F(LiveFolderTest, TheDetailsPanelFollowsItsEntry) {
    startLive();
    openRoot();
    details("b.png");
    const std::string before = actionCaption();
    makeFile("b.png", 2'500'000);  // grown by another program
    ASSERT_TRUE(settle());
    EXPECT_FALSE(form->PanelFiles->PanelFilesBottom->isHidden());
    EXPECT_NE(actionCaption(), before);
    EXPECT_NE(actionCaption().find("2.50 MB"), std::string::npos) << actionCaption();

    // Gone: the panel closes, the entry now at its place is selected.
    const int at = indexOf("b.png");
    ASSERT_EQ(::unlink((root + "/b.png").c_str()), 0);
    ASSERT_TRUE(settle());
    EXPECT_TRUE(form->PanelFiles->PanelFilesBottom->isHidden());
    EXPECT_EQ(form->PanelFiles->explorer.filesIndex, at);
    EXPECT_EQ(text::str(form->PanelFiles->MemoRenameFile->text()), selectedName());
    EXPECT_EQ(text::str(form->PanelFiles->PanelFilePath->caption()),
              form->PanelFiles->explorer.filesSelected);
}

TEST_F(LiveFolderTest, ARemovedFolderShowsItsNearestParent) {
    startLive();
    openRoot();
    form->PanelFiles->explorer.loadFolder(root + "/alpha/deep", "");
    form->PanelFiles->syncExplorer();
    ASSERT_EQ(watch().folder(), root + "/alpha/deep");
    std::filesystem::remove_all(root + "/alpha");
    ASSERT_TRUE(settle());
    EXPECT_EQ(form->PanelFiles->explorer.filesFolder, root);
    EXPECT_EQ(text::str(form->PanelFiles->PanelFilesDir->caption()), root);
    EXPECT_EQ(indexOf("alpha"), -1);
    EXPECT_EQ(watch().folder(), root);  // watched from now on
    makeFile("later", 1);
    ASSERT_TRUE(settle());
    EXPECT_GE(indexOf("later"), 0);
}

TEST_F(LiveFolderTest, OurOwnChangeIsNotListedTwiceAndItsBannerStays) {
    startLive();
    openRoot();
    key(Qt::Key_Return);  // into alpha
    clickEntry("inner.txt", Qt::LeftButton);
    platform.inputAnswers = {root};
    key(Qt::Key_Z, Qt::AltModifier);  // moved out of the listed folder by us
    ASSERT_EQ(shownNames(), std::vector<std::string>{"deep"});
    const QImage withBanner = form->PanelFiles->ImageFiles->image().copy();
    EXPECT_FALSE(settle());
    EXPECT_FALSE(watch().pending());
    // Not painted over: the banner, which the next repaint takes away, is still there.
    EXPECT_EQ(form->PanelFiles->ImageFiles->image(), withBanner);
    EXPECT_TRUE(bannerShows(" Success: inner.txt   /   1000.00 B"));
}

TEST_F(LiveFolderTest, ADragStartedBeforeARefreshTakesThePressedEntry) {
    startLive();
    openRoot();
    const int i = indexOf("report.final.pdf");
    emit form->PanelFiles->ImageFiles->mouseDown(Qt::LeftButton, {}, rowPoint(i));
    makeFile("0-first.txt", 1);  // the pressed entry moves one row down
    ASSERT_TRUE(settle());
    ASSERT_EQ(indexOf("report.final.pdf"), i + 1);
    emit form->PanelFiles->ImageFiles->mouseMove(Qt::LeftButton, {}, rowPoint(i) + QPoint(0, 40));
    ASSERT_EQ(platform.drags.size(), 1u);
    QByteArray offered;
    for (const auto& [format, bytes] : platform.drags[0])
        if (format == "text/uri-list") offered = bytes;
    EXPECT_TRUE(offered.endsWith("/report.final.pdf\r\n")) << offered.toStdString();
}

TEST_F(LiveFolderTest, OnlyTheListedFolderAndOnlyWhileShown) {
    startLive();
    openRoot();
    // Search results are no listing of the folder: they stay as they are.
    form->PanelFiles->SearchFiles("a");
    const std::vector<std::string> found = shownNames();
    makeFile("another-a", 1);
    settle();
    EXPECT_EQ(shownNames(), found);

    // Hidden, the explorer catches up when it shows again.
    form->PanelFiles->ReloadFolder();
    ASSERT_GE(indexOf("another-a"), 0);
    form->PanelFiles->hide();
    makeFile("while-hidden", 1);
    ASSERT_TRUE(settle());
    EXPECT_EQ(indexOf("while-hidden"), -1);
    EXPECT_TRUE(form->PanelFiles->isHidden());
    form->PanelFiles->show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return indexOf("while-hidden") >= 0; }, 10000));
}

TEST_F(LiveFolderTest, SwitchedOffMeanwhileTheWatchEnds) {
    startLive();
    openRoot();
    ASSERT_EQ(watch().folder(), root);
    form->model.settings.liveFoldersSetting.clear();  // as a settings edit re-reads them
    makeFile("new", 1);
    ASSERT_TRUE(settle());
    EXPECT_EQ(indexOf("new"), -1);
    EXPECT_TRUE(watch().folder().empty());
    makeFile("newer", 1);
    EXPECT_FALSE(settle());
}

TEST_F(LiveFolderTest, WithoutTheSettingNothingIsWatched) {
    startWithTree();
    openRoot();
    EXPECT_TRUE(watch().folder().empty());
    makeFile("new", 1);
    EXPECT_FALSE(settle());
    EXPECT_EQ(indexOf("new"), -1);
}

}  // namespace
