// The explorer in the window: opening a folder bookmark, its keys and mouse, the tool strip,
// the details panel and the folder count behind it, all on real temporary folders.
#include <sys/stat.h>
#include <unistd.h>
#include <QDir>
#include <QFontMetrics>
#include <QRegularExpression>
#include <algorithm>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <sstream>

#include "app/platform_qt.h"
#include "base/path_parts.h"
#include "explorer_fixture.h"
#include "io/faulty_file_system.h"
#include "text/text.h"

TEST_F(ExplorerWindowTest, RightKeyOpensTheFolderBookmarkAndBookmarksItsFolders) {
    startWithTree();
    openRoot();
    EXPECT_EQ(shownNames(), (std::vector<std::string>{"alpha", "my.photos", "Zeta", "a.txt", "A",
                                                      "b.png", "Makefile", "report.final.pdf"}));
    EXPECT_EQ(form->PanelFiles->explorer.filesIndex, 0);
    EXPECT_EQ(form->PanelFiles->MemoRenameFile->text(), "alpha");
    EXPECT_EQ(text::str(form->PanelFiles->PanelFilePath->caption()), root + "/alpha");
    EXPECT_EQ(text::str(form->PanelFiles->PanelFilesDir->caption()), root);
    EXPECT_TRUE(QRegularExpression("^   8 items   /   \\d+ ms to load   $")
                    .match(form->PanelFiles->PanelFilesTop->caption())
                    .hasMatch())
        << text::str(form->PanelFiles->PanelFilesTop->caption());

    // The listed folder and every folder above it are bookmarks now, in links.txt too.
    std::string saved = "\n";
    saved += linksFile();
    for (std::string folder = text::str(dir.path()); folder.size() > 1;
         folder = std::string(pathparts::folderOf(folder)))
        EXPECT_NE(saved.find("\n" + folder + "^.dir^"), std::string::npos) << folder;

    // The search text moves aside while the explorer shows, and back when it is gone.
    form->TimerResizeTimer();
    EXPECT_EQ(form->MemoSearch->textAlignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
    key(Qt::Key_Left);
    EXPECT_TRUE(form->PanelFiles->isHidden());
    form->TimerResizeTimer();
    EXPECT_EQ(form->MemoSearch->textAlignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
}

TEST_F(ExplorerWindowTest, KeysWalkTheListAndTheFolders) {
    startWithTree();
    openRoot();
    struct Step {
        int key;
        const char* folder;    // relative to root; "" for root itself
        const char* selected;  // name of the selected entry
    };
    const Step steps[] = {
        {Qt::Key_Down, "", "my.photos"},
        {Qt::Key_End, "", "report.final.pdf"},
        {Qt::Key_Down, "", "alpha"},  // past the last: the first
        {Qt::Key_Up, "", "report.final.pdf"},
        {Qt::Key_Home, "", "alpha"},
        {Qt::Key_Return, "/alpha", "deep"},  // a folder is entered, its first entry selected
        {Qt::Key_Down, "/alpha", "inner.txt"},
        {Qt::Key_Backspace, "", "alpha"},  // up, with the folder just left selected
        {Qt::Key_Down, "", "my.photos"},
        {Qt::Key_F5, "", "my.photos"},  // a reload keeps the selection
        {Qt::Key_Backspace, "/..", "tree"},
    };
    for (const Step& s : steps) {
        key(s.key);
        const std::string folder =
            std::string(s.folder) == "/.." ? text::str(dir.path()) : root + s.folder;
        EXPECT_EQ(form->PanelFiles->explorer.filesFolder, folder) << s.key;
        EXPECT_EQ(selectedName(), s.selected) << s.key;
        EXPECT_EQ(text::str(form->PanelFiles->PanelFilesDir->caption()), folder) << s.key;
    }

    // Enter on a file hands it to the desktop; nothing is counted for it.
    key(Qt::Key_Return);  // into tree again
    key(Qt::Key_End);
    key(Qt::Key_Return);
    EXPECT_EQ(platform.openedDocuments, std::vector<std::string>{root + "/report.final.pdf"});
    EXPECT_EQ(linkOf(root).count, "0");

    // Left closes; Right on the bookmark opens the same listing with the same entry selected.
    key(Qt::Key_Left);
    ASSERT_TRUE(form->PanelFiles->isHidden());
    selectPath(root);
    key(Qt::Key_Right);
    EXPECT_FALSE(form->PanelFiles->isHidden());
    EXPECT_EQ(selectedName(), "report.final.pdf");
    key(Qt::Key_Escape);
    EXPECT_TRUE(form->PanelFiles->isHidden());
}

TEST_F(ExplorerWindowTest, DetailsPanelBlocksTheListKeysAndEscClosesItFirst) {
    startWithTree();
    openRoot();
    key(Qt::Key_F2);
    ASSERT_FALSE(form->PanelFiles->PanelFilesBottom->isHidden());
    EXPECT_TRUE(form->PanelFiles->MemoRenameFile->hasFocus());
    for (int k : {Qt::Key_Down, Qt::Key_Up, Qt::Key_End, Qt::Key_Return, Qt::Key_Backspace,
                  Qt::Key_Left, Qt::Key_Right}) {
        key(k);
        EXPECT_EQ(form->PanelFiles->explorer.filesIndex, 0) << k;
        EXPECT_EQ(form->PanelFiles->explorer.filesFolder, root) << k;
        EXPECT_FALSE(form->PanelFiles->isHidden()) << k;
    }
    key(Qt::Key_Escape);
    EXPECT_TRUE(form->PanelFiles->PanelFilesBottom->isHidden());
    EXPECT_FALSE(form->PanelFiles->isHidden());
    key(Qt::Key_Escape);
    EXPECT_TRUE(form->PanelFiles->isHidden());
}

TEST_F(ExplorerWindowTest, MouseButtonsOnTheRows) {
    startWithTree();
    openRoot();
    selectPath("https://alpha.example");

    // Left selects the entry and the bookmark of its folder.
    clickEntry("b.png", Qt::LeftButton);
    EXPECT_EQ(selectedName(), "b.png");
    EXPECT_EQ(form->PanelInfo->MemoPath->text().toStdString(), root);
    EXPECT_TRUE(platform.openedDocuments.empty());

    // Middle on anything but an image opens it and counts the opening on the selected link.
    clickEntry("report.final.pdf", Qt::MiddleButton);
    EXPECT_EQ(selectedName(), "report.final.pdf");
    EXPECT_EQ(platform.openedDocuments, std::vector<std::string>{root + "/report.final.pdf"});
    EXPECT_EQ(linkOf(root).count, "1");
    // On an image it is the viewer's: nothing goes to the desktop.
    clickEntry("b.png", Qt::MiddleButton);
    EXPECT_EQ(selectedName(), "b.png");
    EXPECT_EQ(platform.openedDocuments.size(), 1u);

    // Right opens the details of the clicked entry; another button only selects.
    clickEntry("A", Qt::RightButton);
    EXPECT_EQ(selectedName(), "A");
    EXPECT_FALSE(form->PanelFiles->PanelFilesBottom->isHidden());
    clickEntry("a.txt", Qt::BackButton);
    EXPECT_EQ(selectedName(), "a.txt");
    EXPECT_TRUE(form->PanelFiles->PanelFilesBottom->isHidden());

    // Below the last row: the folder is listed again with the first entry selected.
    emit form->PanelFiles->ImageFiles->mouseDown(Qt::LeftButton, {}, rowPoint(8));
    EXPECT_EQ(selectedName(), "alpha");

    // A double click enters a folder (its press selected it first) and opens a file.
    clickEntry("Zeta", Qt::LeftButton);
    emit form->PanelFiles->ImageFiles->doubleClicked();
    EXPECT_EQ(form->PanelFiles->explorer.filesFolder, root + "/Zeta");
    EXPECT_EQ(form->PanelFiles->explorer.files.count(), 0);
    emit form->PanelFiles->ImageFiles->mouseDown(Qt::LeftButton, {}, rowPoint(0));  // empty: reload
    emit form->PanelFiles->ImageFiles->doubleClicked();  // the empty folder itself: listed again
    EXPECT_EQ(form->PanelFiles->explorer.filesFolder, root + "/Zeta");
    form->PanelFiles->PanelFilesUpMouseDown(Qt::LeftButton, {}, {1, 1});
    EXPECT_EQ(selectedName(), "Zeta");
    clickEntry("A", Qt::LeftButton);
    emit form->PanelFiles->ImageFiles->doubleClicked();
    EXPECT_EQ(platform.openedDocuments.back(), root + "/A");
    EXPECT_EQ(linkOf(root).count, "1");

    // The close button hides the explorer and keeps the listing.
    press(form->PanelFiles->PanelFilesClose);
    EXPECT_TRUE(form->PanelFiles->isHidden());
    EXPECT_EQ(selectedName(), "A");
}

TEST_F(ExplorerWindowTest, ScrollStripAndWheel) {
    makeFolder("many");
    for (int i = 0; i < 200; ++i) makeFile("many/f" + std::to_string(1000 + i), 1);
    startWithTree({root + "/many^.dir^0^22.04.03 10:00:00^"});
    selectPath(root + "/many");
    key(Qt::Key_Right);
    ASSERT_EQ(form->PanelFiles->explorer.files.count(), 200);
    const int HI = form->PanelFiles->ImageFiles->height();
    const int strip = form->PanelFiles->ImageFiles->width() - 1;

    emit form->PanelFiles->ImageFiles->mouseDown(Qt::LeftButton, {}, QPoint(strip, HI / 2));
    const int top = static_cast<int>(std::nearbyint((200.0 * (HI / 2) - 1) / HI));
    EXPECT_EQ(form->PanelFiles->explorer.filesTop, top);
    EXPECT_EQ(form->PanelFiles->explorer.filesIndex, 0);

    // At the very bottom the strip is a row like any other.
    emit form->PanelFiles->ImageFiles->mouseDown(Qt::LeftButton, {}, QPoint(strip, HI - 1));
    EXPECT_EQ(form->PanelFiles->explorer.filesIndex, top + (HI - 1) / form->model.rowHeight);

    // The wheel moves the view four rows and leaves the selection; it closes the details.
    const int selected = form->PanelFiles->explorer.filesIndex;
    form->PanelFiles->explorer.filesTop = 100;
    key(Qt::Key_F2);
    ASSERT_FALSE(form->PanelFiles->PanelFilesBottom->isHidden());
    emit form->PanelFiles->ImageFiles->wheel(-120, {}, QPoint(10, 10));
    EXPECT_EQ(form->PanelFiles->explorer.filesTop, 104);
    EXPECT_TRUE(form->PanelFiles->PanelFilesBottom->isHidden());
    emit form->PanelFiles->ImageFiles->wheel(120, {}, QPoint(10, 10));
    emit form->PanelFiles->ImageFiles->wheel(120, {}, QPoint(10, 10));
    EXPECT_EQ(form->PanelFiles->explorer.filesTop, 96);
    EXPECT_EQ(form->PanelFiles->explorer.filesIndex, selected);
}

TEST_F(ExplorerWindowTest, DetailsPanelForFilesAndFolders) {
    startWithTree();
    openRoot();
    struct Case {
        const char* name;
        const char* selection;  // the rename box's selected text
        bool md5, bookmark, del, resize;
        const char* caption;  // once known
    };
    const Case cases[] = {
        {"report.final.pdf", "report.final", true, true, true, false,
         "   1.50 MB   /   1 500 000 bytes"},
        {"b.png", "b", true, true, true, true, "   10.00 B   /   10 bytes"},
        {"Makefile", "Makefile", true, true, true, false, "   0.00 B   /   0 bytes"},
        {"my.photos", "my", false, false, true, false,
         "   0.00 B   /   0 bytes   /   Dirs: 0   /   Files: 0"},
        {"alpha", "alpha", false, false, true, false,
         "   3.50 KB   /   3 500 bytes   /   Dirs: 1   /   Files: 2"},
    };
    const int h = QFontMetrics(form->mainFont()).height();
    const int pathHeight = static_cast<int>(std::nearbyint(1.9 * h));
    const int renameHeight = static_cast<int>(std::nearbyint(2.4 * h));
    for (const Case& c : cases) {
        details(c.name);
        EXPECT_TRUE(waitForCaption(c.caption)) << c.name << ": " << actionCaption();
        EXPECT_EQ(form->PanelFiles->MemoRenameFile->textCursor().selectedText().toStdString(),
                  c.selection)
            << c.name;
        EXPECT_TRUE(form->PanelFiles->MemoRenameFile->hasFocus()) << c.name;
        EXPECT_EQ(!form->PanelFiles->PanelMD->isHidden(), c.md5) << c.name;
        EXPECT_EQ(!form->PanelFiles->PanelFilesToBookmarks->isHidden(), c.bookmark) << c.name;
        EXPECT_EQ(!form->PanelFiles->PanelFilesDel->isHidden(), c.del) << c.name;
        EXPECT_EQ(!form->PanelFiles->PanelImgResize->isHidden(), c.resize) << c.name;
        EXPECT_EQ(text::str(form->PanelFiles->PanelFilePath->caption()), root + "/" + c.name);
    }

    // Sits on the bottom edge of the explorer and leaves the scroll strip free.
    const int total = pathHeight + renameHeight + static_cast<int>(std::nearbyint(1.9 * h));
    EXPECT_EQ(form->PanelFiles->PanelFilePath->height(), pathHeight);
    EXPECT_EQ(form->PanelFiles->MemoRenameFile->height(), renameHeight);
    EXPECT_EQ(form->PanelFiles->PanelFilesBottom->geometry(),
              QRect(0, form->PanelFiles->height() - total,
                    form->PanelFiles->ImageFiles->width() - form->PanelTop->height(), total));

    // The buttons of a file sit at the right edge: resize, delete, bookmark, MD5.
    details("b.png");
    const int right = form->PanelFiles->PanelFilesAction->width();
    EXPECT_EQ(form->PanelFiles->PanelMD->geometry().right(), right - 1);
    EXPECT_EQ(form->PanelFiles->PanelFilesToBookmarks->geometry().right(),
              form->PanelFiles->PanelMD->x() - 1);
    EXPECT_EQ(form->PanelFiles->PanelFilesDel->geometry().right(),
              form->PanelFiles->PanelFilesToBookmarks->x() - 1);
    EXPECT_EQ(form->PanelFiles->PanelImgResize->geometry().right(),
              form->PanelFiles->PanelFilesDel->x() - 1);

    // An entry gone from the disk since the listing: the panel keeps what it showed last.
    ASSERT_EQ(::unlink((root + "/report.final.pdf").c_str()), 0);
    details("report.final.pdf");
    EXPECT_EQ(actionCaption(), "   10.00 B   /   10 bytes");
    EXPECT_FALSE(form->PanelFiles->PanelImgResize->isHidden());
    EXPECT_EQ(form->PanelFiles->MemoRenameFile->textCursor().selectedText(), "report.final");
    details("b.png");

    // An armed delete button is unarmed when the panel opens again.
    form->PanelFiles->PanelFilesDel->setCaption("You sure?");
    key(Qt::Key_F2);
    EXPECT_EQ(form->PanelFiles->PanelFilesDel->caption(), "Delete");
}

TEST_F(ExplorerWindowTest, TheDeleteButtonNeedsATreeOfAtMostFiveGigabytes) {
    makeFolder("big");
    makeFolder("limit");
    startWithTree();
    makeFile("big/disk.img", 6'000'000'000);
    makeFile("limit/a", 4'000'000'000);
    makeFile("limit/b", 1'000'000'000);
    openRoot();
    details("big");
    ASSERT_TRUE(
        waitForCaption("   6.00 GB   /   6 000 000 000 bytes   /   Dirs: 0   /   Files: 1"));
    EXPECT_TRUE(form->PanelFiles->PanelFilesDel->isHidden());
    details("limit");
    ASSERT_TRUE(
        waitForCaption("   5.00 GB   /   5 000 000 000 bytes   /   Dirs: 0   /   Files: 2"));
    EXPECT_FALSE(form->PanelFiles->PanelFilesDel->isHidden());
}

// The count runs while the window goes on: the panel shows the totals so far, and any way
// of leaving the entry stops the walk.
class ExplorerCountTest : public ExplorerWindowTest {
protected:
    FaultyFileSystem faulty;
    void SetUp() override {
        ExplorerWindowTest::SetUp();
        fileSystem = &faulty;
        const std::string held = root + "/alpha/deep";
        faulty.before(FsOp::ReadFolder, [this, held](const std::string& path) {
            if (std::string(pathparts::withoutTrailingSeparator(path)) == held) gate.wait();
        });
    }
};

TEST_F(ExplorerCountTest, RunningTotalsAndEveryWayOfLeavingCancels) {
    startWithTree();
    openRoot();
    struct Case {
        const char* how;
        std::function<void()> leave;
    };
    const Case cases[] = {
        {"another entry", [&] { clickEntry("A", Qt::LeftButton); }},
        {"Esc", [&] { key(Qt::Key_Escape); }},
        {"the wheel", [&] { emit form->PanelFiles->ImageFiles->wheel(-120, {}, QPoint(10, 10)); }},
        {"the close button", [&] { press(form->PanelFiles->PanelFilesClose); }},
    };
    for (const Case& c : cases) {
        if (form->PanelFiles->isHidden()) openRoot();
        details("alpha");
        EXPECT_TRUE(form->PanelFiles->PanelFilesDel->isHidden()) << c.how;
        ASSERT_TRUE(QTest::qWaitFor([&] { return gate.someoneWaiting(); }, 10000));
        // inner.txt and the folder deep are counted; deep's own contents are held back.
        EXPECT_TRUE(waitForCaption("   counting…   /   1000.00 B   /   Dirs: 1   /   Files: 1"))
            << actionCaption();
        EXPECT_TRUE(form->PanelFiles->totalsJob->running());
        EXPECT_TRUE(form->PanelFiles->PanelFilesDel->isHidden()) << c.how;
        c.leave();
        EXPECT_FALSE(form->PanelFiles->totalsJob->running()) << c.how;
        EXPECT_FALSE(form->PanelFiles->totalsRefresh->isActive()) << c.how;
    }
    // Let the held walks end; a cancelled walk never writes its totals into the panel.
    gate.release();
    // The details panel closed with the explorer still counts as open: Esc closes it first.
    key(Qt::Key_Escape);
    openRoot();
    details("alpha");
    EXPECT_TRUE(waitForCaption("   3.50 KB   /   3 500 bytes   /   Dirs: 1   /   Files: 2"));
}

TEST_F(ExplorerWindowTest, SearchBoxFileSearchFillsTheExplorer) {
    startWithTree();
    form->MemoSearch->setFocus();
    form->MemoSearch->setText("a-f");
    form->MemoSearchKeyUp(Qt::Key_F, {});
    ASSERT_FALSE(form->PanelFiles->isHidden());
    std::vector<std::string> names = shownNames();
    std::sort(names.begin(), names.end());
    // One level only: alpha/inner.txt is not found, alpha itself is.
    EXPECT_EQ(names, (std::vector<std::string>{"A", "Makefile", "Zeta", "a.txt", "alpha",
                                               "report.final.pdf"}));
    EXPECT_TRUE(QRegularExpression("^   6 items   /   \\d+ ms to find   $")
                    .match(form->PanelFiles->PanelFilesTop->caption())
                    .hasMatch())
        << text::str(form->PanelFiles->PanelFilesTop->caption());
    EXPECT_EQ(form->PanelFiles->explorer.filesFolder, "");
    // The link list keeps what it showed.
    EXPECT_EQ(form->model.resultCount(), form->model.links.size());
}

TEST_F(ExplorerWindowTest, ViewsHideTheExplorerAndResizingRepaintsIt) {
    startWithTree();
    openRoot();
    key(Qt::Key_F6);  // the settings view
    EXPECT_TRUE(form->PanelFiles->isHidden());
    key(Qt::Key_Escape);  // every line again
    openRoot();
    press(form->PanelShowDirs, Qt::RightButton);  // the note view
    EXPECT_TRUE(form->PanelFiles->isHidden());

    // The size toggle gives the list a new picture and paints it at once.
    key(Qt::Key_Escape);
    openRoot();
    const QSize before = form->PanelFiles->ImageFiles->image().size();
    form->PanelResizeMouseDown(Qt::LeftButton, {}, {1, 1});
    const QImage& image = form->PanelFiles->ImageFiles->image();
    ASSERT_NE(image.size(), before);
    EXPECT_EQ(image.size(), QSize(form->theme.filesBitmapWidth, form->theme.filesBitmapHeight));
    const int stripLine = form->PanelFiles->ImageFiles->width() - form->PanelTop->height();
    EXPECT_EQ(image.pixel(stripLine, 1), form->model.settings.colorLine);
    EXPECT_EQ(image.pixel(1, form->PanelFiles->ImageFiles->height() - 2),
              form->model.settings.colorMain);
}

TEST_F(ExplorerWindowTest, ANameThatIsNotUtf8IsShownAndOpenedByItsBytes) {
    startWithTree();
    makeFile("bad\xff.txt", 3);
    openRoot();
    clickEntry("bad\xff.txt", Qt::RightButton);
    EXPECT_EQ(form->PanelFiles->MemoRenameFile->text(), QString::fromUtf8("bad\xef\xbf\xbd.txt"));
    EXPECT_EQ(form->PanelFiles->MemoRenameFile->textCursor().selectedText(),
              QString::fromUtf8("bad\xef\xbf\xbd"));
    EXPECT_EQ(actionCaption(), "   3.00 B   /   3 bytes");
    key(Qt::Key_Escape);
    key(Qt::Key_Return);
    EXPECT_EQ(platform.openedDocuments, std::vector<std::string>{root + "/bad\xff.txt"});
    // The temporary folder's own clean-up cannot name it.
    EXPECT_EQ(::unlink((root + "/bad\xff.txt").c_str()), 0);
}

TEST_F(ExplorerWindowTest, AFolderBookmarkThatIsNotUtf8IsKeptWhenFoldersAreBookmarked) {
    startWithTree({root + "/d\xe9j\xe0^.dir^0^22.04.03 10:00:00^"});
    ASSERT_EQ(::mkdir((root + "/d\xe9j\xe0").c_str(), 0755), 0);
    // Listing a folder bookmarks it after dropping folder bookmarks that are gone.
    openRoot();
    EXPECT_TRUE(hasLink(root + "/d\xe9j\xe0"));
    EXPECT_NE(linksFile().find(root + "/d\xe9j\xe0^.dir^"), std::string::npos);
    EXPECT_EQ(::rmdir((root + "/d\xe9j\xe0").c_str()), 0);
}

TEST(FileUrl, BuiltFromTheBytes) {
    struct Case {
        std::string path;
        const char* encoded;
    };
    const Case cases[] = {
        {"/tmp/bad\xff name.txt", "file:///tmp/bad%FF%20name.txt"},
        {"/home/u/Ärger", "file:///home/u/%C3%84rger"},
        {"/", "file:///"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fileUrl(c.path).toEncoded().toStdString(), c.encoded) << c.path;
    EXPECT_EQ(fileUrl("/home/u/Ärger").toLocalFile(), QString::fromUtf8("/home/u/Ärger"));
}

namespace {

// Pixels of a strip, as the window shows it, that none of the strip's own parts drew: all of
// it must be the strip's colour but its captions and the children with colours of their own.
int foreignPixels(TForm1& form, const QImage& shot, Panel* strip) {
    auto inForm = [&form](const QWidget* w) {
        return QRect(w->mapTo(&form, QPoint(0, 0)), w->size());
    };
    std::vector<QRect> own;
    QList<Panel*> parts = strip->findChildren<Panel*>();
    parts.prepend(strip);
    for (Panel* p : parts) {
        if (!p->isVisibleTo(&form)) continue;
        const QRect r = inForm(p);
        if (p != strip && p->color() != strip->color()) {
            own.push_back(r);
        } else if (!p->caption().isEmpty()) {
            const QRect text = QFontMetrics(p->font()).boundingRect(
                r, static_cast<int>(p->captionAlignment()), p->caption());
            own.push_back(text.adjusted(-2, -2, 2, 2));
        }
    }
    const QRect area = inForm(strip) & shot.rect();
    int foreign = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            if (std::any_of(own.begin(), own.end(),
                            [&](const QRect& r) { return r.contains(x, y); }))
                continue;
            foreign += (shot.pixel(x, y) & 0xffffff) != (strip->color() & 0xffffff);
        }
    return foreign;
}

}  // namespace

TEST_F(ExplorerWindowTest, TheTopStripsShowNothingOfWhatLiesBehindThem) {
    startWithTree({"#FF40FF^-settings-Color-Top-Text^^^", "#FFD700^-settings-Color-Folder^^^"});
    // A search leaves a count bar, and the clipboard a caption in the title bar.
    form->MemoSearch->setText("tree");
    form->MemoSearchKeyUp(Qt::Key_E, {});
    platform.clipboard = "just some words on the clipboard";
    form->TimerClipTimer();
    openRoot();
    form->TimerResizeTimer();
    ASSERT_FALSE(form->PanelTopSearch->isHidden());
    ASSERT_FALSE(form->PanelTop->caption().isEmpty());

    // Both bars do lie behind the strips: under the folder strip the window buttons, under
    // the tool strip the count bar's caption.
    auto inForm = [this](const QWidget* w) {
        return QRect(w->mapTo(form.get(), QPoint(0, 0)), w->size());
    };
    EXPECT_TRUE(inForm(form->PanelAbout).intersects(inForm(form->PanelFiles->PanelFilesDir)));
    EXPECT_TRUE(inForm(form->PanelTopSearch).intersects(inForm(form->PanelFiles->PanelSortSize)));

    const QImage shot = form->grab().toImage();
    EXPECT_EQ(foreignPixels(*form, shot, form->PanelFiles->PanelFilesDir), 0);
    EXPECT_EQ(foreignPixels(*form, shot, form->PanelFiles->PanelFilesTop), 0);
    // The folder strip does show its own caption, in the folder colour.
    const QRect dir = inForm(form->PanelFiles->PanelFilesDir);
    int folderInk = 0;
    for (int y = dir.top(); y <= dir.bottom(); ++y)
        for (int x = dir.left(); x <= dir.right(); ++x) {
            const QColor c(shot.pixel(x, y));
            folderInk += c.red() > 200 && c.green() > 150 && c.blue() < 100;
        }
    EXPECT_GT(folderInk, 0);
}
