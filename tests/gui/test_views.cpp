#include <QFileInfo>
#include <QScrollBar>

#include "form_fixture.h"

TEST_F(FormTest, HelpPanelTogglesAndRebuildsItsText) {
    start();
    press(form->PanelAbout);
    ASSERT_FALSE(form->PanelMessage->isHidden());
    // The help takes the form's whole width, and its height less that of PanelTop.
    EXPECT_EQ(form->PanelMessage->geometry(),
              QRect(0, 0, form->width(), form->height() - form->PanelTop->height()));
    const QStringList lines = form->PanelMessage->MemoMessage->text().split('\n');
    // An assertion that stops the test, since the fixed indexes below would run past the end of a
    // shorter text.
    ASSERT_EQ(lines.size(), 72);
    EXPECT_EQ(lines[0], "Hyperlinks from your clipboard will be added to bookmarks automatically.");
    EXPECT_EQ(lines[3], "\"Hot Corner\" is the top center of your screen. Not really a corner.");
    // These numbers count from 1, so 63 is lines[62], the separator just before the text viewer's
    // heading at lines[63]. A blank line holds one space and is not empty.
    for (int blank : {3, 7, 27, 30, 51, 63}) EXPECT_EQ(lines[blank - 1], " ") << blank;
    EXPECT_EQ(lines[56], "Mouse wheel click = close image viewer");
    EXPECT_TRUE(lines[57].startsWith("Z = fit / 1:1")) << lines[57].toStdString();
    EXPECT_TRUE(lines[60].startsWith("Space = pause / play")) << lines[60].toStdString();
    EXPECT_TRUE(lines[61].startsWith("Delete = move to the trash")) << lines[61].toStdString();
    // The text viewer's keys follow the image viewer's; the terms of use stay last.
    EXPECT_TRUE(lines[63].startsWith("TEXT VIEWER HOTKEYS")) << lines[63].toStdString();
    EXPECT_EQ(lines[lines.size() - 2], " ");
    EXPECT_FALSE(lines.back().trimmed().isEmpty());

    // Typing into it is lost at the next opening, which starts at the top again.
    form->PanelMessage->MemoMessage->setFocus();
    form->PanelMessage->MemoMessage->caretToEnd();
    QTest::keyClicks(form->PanelMessage->MemoMessage, "scribble");
    // The right button closes and the middle one opens, so the toggle does not depend on the
    // button.
    press(form->PanelAbout, Qt::RightButton);
    EXPECT_TRUE(form->PanelMessage->isHidden());
    press(form->PanelAbout, Qt::MiddleButton);
    EXPECT_FALSE(form->PanelMessage->isHidden());
    EXPECT_FALSE(form->PanelMessage->MemoMessage->text().contains("scribble"));
    EXPECT_EQ(form->PanelMessage->MemoMessage->textCursor().position(), 0);
}

TEST_F(FormTest, HelpPanelKeepsItsSizeUntilReopened) {
    start();
    press(form->PanelAbout);
    const QRect opened = form->PanelMessage->geometry();
    // Resizing the form leaves an open help panel as it was; its geometry is worked out only when
    // it opens.
    form->PanelResizeMouseDown(Qt::LeftButton, {}, {1, 1});
    EXPECT_EQ(form->PanelMessage->geometry(), opened);
    // The first press closes the panel, the second opens it with a newly computed size.
    press(form->PanelAbout);
    press(form->PanelAbout);
    EXPECT_EQ(form->PanelMessage->height(), 1050 - form->PanelTop->height());
}

// The version link leads somewhere that exists: the program's own folder.
TEST_F(FormTest, SiteLinkOpensTheProgramFolderAndClosesHelp) {
    start();
    press(form->PanelAbout);
    press(form->PanelMessage->PanelSite, Qt::RightButton);
    // A folder goes out through the document call, not the address call, so the list of addresses
    // stays empty.
    EXPECT_TRUE(platform.openedUrls.empty());
    ASSERT_EQ(platform.openedDocuments.size(), 1u);
    EXPECT_EQ(platform.openedDocuments[0], QFileInfo(dir.path()).absoluteFilePath().toStdString());
    EXPECT_TRUE(form->PanelMessage->isHidden());
}

TEST_F(FormTest, SearchKeyReleaseFiltersUnlessIgnored) {
    writeLinks(sampleLinks());
    struct Case {
        int key;
        Qt::KeyboardModifiers mods;
        bool explorerOpen;
        bool searches;
    };
    // Shift with a letter still searches, while Alt or an open explorer stops it. The keys from
    // Space down are ignored even without a modifier.
    const Case cases[] = {
        {Qt::Key_A, {}, false, true},
        {Qt::Key_A, Qt::ShiftModifier, false, true},
        {Qt::Key_A, Qt::AltModifier, false, false},
        {Qt::Key_A, {}, true, false},
        {Qt::Key_Space, {}, false, false},
        {Qt::Key_Backspace, {}, false, false},
        {Qt::Key_Return, {}, false, false},
        {Qt::Key_Down, {}, false, false},
        {Qt::Key_Home, {}, false, false},
        {Qt::Key_F12, {}, false, false},
        {Qt::Key_Shift, {}, false, false},
        {Qt::Key_Control, {}, false, false},
    };
    for (const Case& c : cases) {
        // Each case gets a new form, because a search changes both the results and the text in the
        // box.
        start();
        if (c.explorerOpen) form->PanelFiles->show();
        form->MemoSearch->setText("  gamma ");
        form->MemoSearchKeyUp(c.key, c.mods);
        // All 11 sample links stay listed when the key is ignored, which also shows that setText
        // alone does not search. "gamma" leaves one.
        EXPECT_EQ(form->model.resultCount(), c.searches ? 1 : 11) << c.key;
        // The trimmed text goes back into the box.
        EXPECT_EQ(form->MemoSearch->text(), c.searches ? "gamma" : "  gamma ") << c.key;
        if (c.searches) {
            EXPECT_EQ(form->PanelInfo->MemoPath->text(), "https://gamma.example");
        }
        form.reset();
    }
}

TEST_F(FormTest, TypingInTheSearchBoxFilters) {
    writeLinks(sampleLinks());
    start();
    // Real key events go through the box here, unlike the direct handler call above. A search runs
    // during the typing, and its writing back of the text must not lose or reorder letters.
    QTest::keyClicks(form->MemoSearch, "beta");
    EXPECT_EQ(form->MemoSearch->text(), "beta");
    ASSERT_EQ(form->model.resultCount(), 1);
    EXPECT_EQ(form->PanelInfo->MemoTag->text(), "news");
}

TEST_F(FormTest, FixedViewsSearchForTheirMarkers) {
    writeLinks(sampleLinks());
    start();
    // The explorer is opened first so that the press can be seen to close it.
    form->PanelFiles->show();
    press(form->PanelShowSettings);
    EXPECT_TRUE(form->PanelFiles->isHidden());
    EXPECT_EQ(form->MemoSearch->text(), "-settings");
    EXPECT_EQ(form->model.resultCount(), 4);
    // A leading "== " marks the header in use: the settings view sorts by tag, the folder view
    // further down by path.
    EXPECT_TRUE(form->PanelSortMenu->PanelCompareFavTag->caption().startsWith("== "));

    // One button serves two views: right searches for ".text", left for ".dir".
    press(form->PanelShowDirs, Qt::RightButton);
    EXPECT_EQ(form->MemoSearch->text(), ".text");
    EXPECT_EQ(form->PanelInfo->MemoPath->text(), "a note");

    press(form->PanelShowDirs, Qt::LeftButton);
    EXPECT_EQ(form->MemoSearch->text(), ".dir");
    EXPECT_EQ(form->PanelInfo->MemoPath->text(), "/home/user/downloads");
    EXPECT_TRUE(form->PanelSortMenu->PanelCompareFavPath->caption().startsWith("== "));

    // Another button only closes the explorer.
    form->PanelFiles->show();
    press(form->PanelShowDirs, Qt::MiddleButton);
    EXPECT_TRUE(form->PanelFiles->isHidden());
    EXPECT_EQ(form->MemoSearch->text(), ".dir");
}

TEST_F(FormTest, F6ButtonJumpsToFirstOrLastRow) {
    writeLinks(sampleLinks());
    start();
    // The right button goes first: from the last of the 11 rows, index 10, both the middle
    // button's doing nothing and the left button's jump to 0 can be seen.
    press(form->PanelSortMenu->PanelF6, Qt::RightButton);
    EXPECT_EQ(form->model.selectedRow, 10);
    press(form->PanelSortMenu->PanelF6, Qt::MiddleButton);
    EXPECT_EQ(form->model.selectedRow, 10);
    press(form->PanelSortMenu->PanelF6, Qt::LeftButton);
    EXPECT_EQ(form->model.selectedRow, 0);
    // The info panel must follow the selection, not only the model's row number.
    EXPECT_EQ(form->PanelInfo->MemoPath->text().toStdString(), form->model.readRow(0).path);
}

TEST_F(FormTest, SortHeadersSortByTheirKey) {
    writeLinks(sampleLinks());
    start();
    struct Case {
        // A pointer to member names the header panel without a form, so one table serves for both
        // the press and the caption check.
        Panel* SortHeader::*panel;
        SortKey key;
    };
    const Case cases[] = {{&SortHeader::PanelCompareFavPath, SortKey::Path},
                          {&SortHeader::PanelCompareFavTag, SortKey::Tag},
                          {&SortHeader::PanelCompareFavCount, SortKey::Count},
                          {&SortHeader::PanelCompareFavDateM, SortKey::DateM},
                          {&SortHeader::PanelCompareFavDateA, SortKey::DateA}};
    for (const Case& c : cases) {
        press((*form->PanelSortMenu).*c.panel, Qt::RightButton);
        EXPECT_EQ(form->model.sortKey, c.key);
        EXPECT_TRUE(((*form->PanelSortMenu).*c.panel)->caption().startsWith("="))
            << sortKeyText(c.key);
    }
    press(form->PanelSortMenu->PanelCompareFavCount);
    // The 22 characters are the 21 of the address and the "^" after it, so a longer address with
    // the same beginning would not match. The line comes from the list itself, not from the rows
    // shown.
    EXPECT_EQ(form->model.links.line(0).substr(0, 22), "https://alpha.example^");
}

TEST_F(FormTest, SortUsesTheSearchBoxText) {
    writeLinks(sampleLinks());
    start();
    // Typed but not yet searched (a space never searches): the sort runs it.
    form->MemoSearch->setText("tools");
    press(form->PanelSortMenu->PanelCompareFavPath);
    EXPECT_EQ(form->model.resultCount(), 1);
}

TEST_F(FormTest, ModelHooksReachThePlatform) {
    start();
    EXPECT_EQ(form->model.hooks.now(), platform.clock);
    // The number queued here must come back through the hook, which shows that the model draws
    // from the platform.
    platform.randoms = {42};
    EXPECT_EQ(form->model.hooks.random(), 42u);
    EXPECT_TRUE(form->model.hooks.openUrl("https://x.example"));
    EXPECT_TRUE(form->model.hooks.openDocument("/tmp/a.txt"));
    EXPECT_EQ(platform.openedUrls, std::vector<std::string>{"https://x.example"});
    EXPECT_EQ(platform.openedDocuments, std::vector<std::string>{"/tmp/a.txt"});
    form->model.hooks.saveFailed("disk full");
    ASSERT_EQ(platform.messages.size(), 1u);
    // Only the reason is looked for, so the message may have other words around it.
    EXPECT_NE(platform.messages[0].find("disk full"), std::string::npos);
}

TEST_F(FormTest, FailedSaveIsReported) {
    start();
    // No folder "missing" was made in the temporary folder, so the file cannot be created there.
    form->model.linkFilePath = (dir.path() + "/missing/links.txt").toStdString();
    form->model.links.append("https://a.example^x^^^");
    // The failure is told twice: to the caller by the return value and to the user by exactly one
    // message.
    EXPECT_FALSE(form->model.saveLinks());
    EXPECT_EQ(platform.messages.size(), 1u);
}
