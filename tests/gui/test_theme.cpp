#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QInputDialog>
#include <QScrollBar>
#include <cmath>

#include "app/theme.h"
#include "form_fixture.h"

TEST(ComputeTheme, WorkedExample) {
    const Settings s;  // FontSize 0, SizeTop 42
    const ThemeSizes t = computeTheme(1536, 840, s, 20, 1536);
    EXPECT_EQ(t.F, 36);
    EXPECT_EQ(t.U, 36);
    EXPECT_EQ(t.fontHeight, 18);
    EXPECT_EQ(t.titleBarHeight, 35);
    EXPECT_EQ(t.searchPanelHeight, 49);
    EXPECT_EQ(t.countBarHeight, 49);
    EXPECT_EQ(t.sortMenuHeight, 36);
    EXPECT_EQ(t.titleButtonWidth, 54);
    EXPECT_EQ(t.filesWidth, 983);
    EXPECT_EQ(t.filesLeft, 553);
    EXPECT_EQ(t.searchBitmapWidth, 43 * 36);
    EXPECT_EQ(t.searchBitmapHeight, 24 * 36);
    EXPECT_EQ(t.sortCountWidth, 47);     // 46.8
    EXPECT_EQ(t.searchGapHeight, 11);    // 10.8
    EXPECT_EQ(t.bottomMarginHeight, 7);  // 7.2
    EXPECT_EQ(t.infoWidth, 1536 - 35);
    EXPECT_EQ(t.infoHeight, 108);  // 5.4 x 20
    EXPECT_EQ(t.memoTagHeight, 28);
    EXPECT_EQ(t.memoPathHeight, 48);
    EXPECT_EQ(t.helpBottomHeight, 70);
    EXPECT_EQ(t.helpBottomFontHeight, 22);
}

TEST(ComputeTheme, RoundingHalvesToEven) {
    Settings s;
    struct Case {
        int w, h, fontSize;
        int fontHeight;
    };
    const Case cases[] = {
        {1000, 23 * 37, 0, 18},  // F 37: 18.5 rounds to 18
        {1000, 23 * 39, 0, 20},  // F 39: 19.5 rounds to 20
        {1000, 23 * 36, 3, 21},  // FontSize adds after rounding
        // Taller than wide: 0.8 x the landscape height, rounded half to even.
        {600, 23 * 39, 0, 16},  // 20 x 0.8
        {600, 23 * 36, 2, 16},  // 20 x 0.8
        {600, 23 * 30, 0, 12},  // 15 x 0.8
    };
    for (const Case& c : cases) {
        s.fontSize = c.fontSize;
        EXPECT_EQ(computeTheme(c.w, c.h, s, 0, c.w).fontHeight, c.fontHeight) << c.w << "x" << c.h;
    }
    // 0.5 x U in single precision: U 5 gives 2.5, rounded to 2; U 7 gives 3.5, rounded to 4.
    EXPECT_EQ(computeTheme(42 * 5, 500, s, 0, 210).helpMarginWidth, 2);
    EXPECT_EQ(computeTheme(42 * 7, 500, s, 0, 294).helpMarginWidth, 4);
    // 0.64 x W: 1000 gives 640, left 360.
    EXPECT_EQ(computeTheme(1000, 500, s, 0, 1000).filesLeft, 360);
}

TEST_F(FormTest, ThemeSizesTheControlsOfTheWorkedExample) {
    writeLinks(sampleLinks());  // a painted row gives the link editor its height
    start();
    ASSERT_EQ(form->size(), QSize(1536, 840));
    EXPECT_EQ(form->PanelTop->height(), 35);
    EXPECT_EQ(form->PanelSearch->height(), 49);
    EXPECT_EQ(form->PanelSortMenu->height(), 36);
    for (Panel* p : {form->PanelClose, form->PanelResize, form->PanelMinimize, form->PanelAbout})
        EXPECT_EQ(p->width(), 54) << p->objectName().toStdString();
    EXPECT_EQ(form->PanelFiles->geometry(), QRect(553, 0, 983, 840));
    EXPECT_EQ(form->PanelFiles->ImageFiles->image().size(), QSize(983, 840));
    EXPECT_EQ(form->ImageSearch->image().size(), QSize(43 * 36, 24 * 36));
    EXPECT_EQ(form->PanelImageViewer->ImageViewer->image().size(), QSize(1536, 840));
    EXPECT_EQ(form->PanelSortMenu->PanelF6->width(), 35);
    EXPECT_EQ(form->PanelSortMenu->PanelF6->caption(), QString::fromUtf8("\u2191"));
    EXPECT_EQ(form->mainFont().pixelSize(), 18);
    EXPECT_EQ(form->MemoSearch->font().pixelSize(), 19);
    EXPECT_EQ(form->PanelMessage->PanelMessageBottom->font().pixelSize(), 22);
    EXPECT_EQ(form->PanelMessage->PanelSite->caption(), "Murrowen 2022.05.27 (May)");
    EXPECT_EQ(form->PanelTextViewer->geometry(), QRect(0, 0, 1536, 840));
    // The link editor stops at the scroll track and is sized from the last row height.
    form->ApplyWindowSize(0.8f);
    const int R = form->model.rowHeight;
    ASSERT_GT(R, 0);
    EXPECT_EQ(form->PanelInfo->size(),
              QSize(form->ImageSearch->width() - 35, static_cast<int>(std::nearbyint(5.4 * R))));
    EXPECT_EQ(form->PanelInfo->MemoTag->height(), static_cast<int>(std::nearbyint(1.4 * R)));
    EXPECT_EQ(form->PanelInfo->MemoPath->height(), static_cast<int>(std::nearbyint(2.4 * R)));
    EXPECT_EQ(form->PanelInfo->PanelDelLine->height(), static_cast<int>(std::nearbyint(1.4 * R)));
    // Without a font setting the fallback family is asked for.
    EXPECT_EQ(form->mainFont().family(), "Segoe UI");
}

TEST_F(FormTest, SizeLineSetsEveryDividerStrip) {
    struct Case {
        const char* value;
        int expected;
    };
    for (const Case& c : {Case{"0", 0}, Case{"3", 3}}) {
        std::vector<std::string> lines = {std::string(c.value) + "^-settings-Size-Line^^^"};
        writeLinks(lines);
        start();
        for (const char* name :
             {"PanelTopLB", "PanelTopSearchLB", "PanelSearchLB", "PanelSortMenuLB",
              "PanelFilesDirLB", "PanelFilesTopLB", "PanelSiteLB", "PanelInfoLT", "PanelEmpty1",
              "PanelEmpty2", "PanelInfoLB", "PanelFilesBottomLT", "PanelFilesBottomLB2"})
            EXPECT_EQ(child(name)->height(), c.expected) << name << " SizeLine " << c.value;
        EXPECT_EQ(child("PanelFilesLL")->width(), c.expected);
        form.reset();
    }
}

TEST_F(FormTest, ThemePutsSearchBackWithoutSearching) {
    writeLinks(sampleLinks());
    start();
    form->MemoSearch->setText("alpha");
    form->MemoSearchKeyUp(Qt::Key_A, {});
    ASSERT_EQ(form->model.resultCount(), 1);
    form->PanelResizeMouseDown(Qt::LeftButton, {}, {1, 1});
    EXPECT_EQ(form->MemoSearch->text(), "Search");
    EXPECT_EQ(form->model.resultCount(), 1);
}

TEST_F(FormTest, HoverMakesTheCaptionBoldAndLeaveRestoresTheParentFont) {
    start();
    // Every panel that acts as a button.
    for (const char* name : {"PanelShowSettings",
                             "PanelTopSearch",
                             "PanelClose",
                             "PanelResize",
                             "PanelMinimize",
                             "PanelAbout",
                             "PanelF6",
                             "PanelShowDirs",
                             "PanelFilesClose",
                             "PanelFilesUp",
                             "PanelSortSize",
                             "PanelSortTime",
                             "PanelNewFolder",
                             "PanelNewFile",
                             "PanelFilesToBookmarks",
                             "PanelMD",
                             "PanelFilesDel",
                             "PanelImgResize",
                             "PanelCompareFavPath",
                             "PanelCompareFavTag",
                             "PanelCompareFavCount",
                             "PanelCompareFavDateA",
                             "PanelCompareFavDateM",
                             "PanelDelLine",
                             "PanelTextClose",
                             "PanelSite"}) {
        auto* p = child<Panel>(name);
        ASSERT_NE(p, nullptr) << name;
        emit p->mouseEnter();
        EXPECT_TRUE(p->font().bold()) << p->objectName().toStdString();
        EXPECT_EQ(p->font().pixelSize(), form->mainFont().pixelSize() + 2);
        emit p->mouseLeave();
        EXPECT_EQ(p->font(), p->parentWidget()->font()) << p->objectName().toStdString();
    }
    // Leaving drops a font of the panel's own as well.
    QFont own = form->PanelSortMenu->PanelF6->font();
    own.setItalic(true);
    form->PanelSortMenu->PanelF6->setFont(own);
    emit form->PanelSortMenu->PanelF6->mouseEnter();
    emit form->PanelSortMenu->PanelF6->mouseLeave();
    EXPECT_EQ(form->PanelSortMenu->PanelF6->font(), form->PanelSortMenu->font());
    // A divider strip has no hover effect.
    emit form->PanelTopLB->mouseEnter();
    EXPECT_FALSE(form->PanelTopLB->font().bold());
}

// The delivered font must fit the list's date columns, bold (the selected row) included, at
// every window size from half the screen to the whole of it, on common wide screens. (On a
// 5:4 screen the font, which follows the height, is too large for columns that follow the
// width.) The last date may use the room under the scroll track, up to the list's edge.
TEST_F(FormTest, DeliveredFontFitsTheDateColumnsAtEveryWindowSize) {
    ASSERT_TRUE(QFile::copy(SOURCE_DIR "/dist/links.txt", QString::fromStdString(linkPath())));
    platform.fonts = QFontDatabase::families();
    const QRect screens[] = {{0, 0, 1920, 1050},
                             {0, 0, 1920, 1080},
                             {0, 0, 1366, 738},
                             {0, 0, 1600, 860},
                             {0, 0, 2560, 1400}};
    for (const QRect& area : screens) {
        platform.area = area;
        start();
        ASSERT_EQ(form->mainFont().family().toStdString(), form->model.settings.fontName)
            << "the delivered font is not installed";
        for (int percent = 50; percent <= 100; percent += 5) {
            form->ApplyWindowSize(static_cast<float>(percent) / 100.0f);
            QFont bold = form->mainFont();
            bold.setBold(true);
            const int date = QFontMetrics(bold).horizontalAdvance("88.88.88 88:88:88");
            const int U = form->theme.U;
            const int dateAWidth = 5 * U;                                // from 32 U to 37 U
            const int dateMWidth = form->ImageSearch->width() - 37 * U;  // to the list's edge
            // A quarter unit of room keeps two dates from touching.
            EXPECT_LE(date + U / 4, dateAWidth) << area.width() << " at " << percent << " %";
            EXPECT_LE(date + U / 4, dateMWidth) << area.width() << " at " << percent << " %";
        }
        form.reset();
    }
}

// Dialogs, choosers and scroll bars have no colours of their own: the application's palette
// and font carry the theme to them, so none of them opens light on a dark window.
TEST_F(FormTest, DialogsAndScrollBarsTakeTheThemeColours) {
    writeLinks(sampleLinks());  // ColorMain #202020, ColorMainText #E0E0E0, ColorLine #808080
    start();
    const QPalette app = QApplication::palette();
    EXPECT_EQ(app.color(QPalette::Window), QColor(0x20, 0x20, 0x20));
    for (QPalette::ColorRole text : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        EXPECT_EQ(app.color(text), QColor(0xE0, 0xE0, 0xE0)) << text;
    EXPECT_EQ(app.color(QPalette::Highlight), QColor(0x80, 0x80, 0x80));
    // Input boxes and buttons stay dark, a shade apart from the window.
    for (QPalette::ColorRole box : {QPalette::Base, QPalette::Button}) {
        EXPECT_LT(app.color(box).lightness(), 80) << box;
        EXPECT_NE(app.color(box), app.color(QPalette::Window)) << box;
    }

    // A dialog as the platform opens one while the program is in the background: no parent.
    QInputDialog dialog;
    EXPECT_EQ(dialog.palette().color(QPalette::Window), QColor(0x20, 0x20, 0x20));
    EXPECT_EQ(dialog.font().family(), form->mainFont().family());
    EXPECT_EQ(dialog.font().pixelSize(), form->mainFont().pixelSize());

    // The help text's scroll bar is painted dark.
    press(form->PanelAbout);
    QScrollBar* bar = form->PanelMessage->MemoMessage->verticalScrollBar();
    ASSERT_TRUE(bar->isVisible());
    const QImage shot = bar->grab().toImage();
    long long sum = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) sum += qGray(shot.pixel(x, y));
    EXPECT_LT(sum / (shot.width() * shot.height()), 80);
}
