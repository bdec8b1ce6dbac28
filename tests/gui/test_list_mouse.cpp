/*
 * Sends mouse and wheel events to the painted list, the editor's boxes and its delete button, then
 * checks the selection, the scroll position, the links and what was opened. The list is a single
 * picture, so a click is only a point: its height picks a row counted from topRow, and its
 * distance from the right edge decides whether it falls on the scroll strip. The fixture doesn't
 * start the window by itself, so each test must write its links and call start(), directly or
 * through a helper, before it uses form.
 */
#include <cmath>

#include "browser_fixture.h"

class ListMouseTest : public BrowserTest {
protected:
    // A list long enough to scroll: 100 web links and nothing else.
    void startWithHundredLinks() {
        // The numbers run from 100 to 199, all three digits long, so sorting the addresses as text
        // gives the same order as sorting them by number.
        std::vector<std::string> lines;
        for (int i = 0; i < 100; ++i)
            lines.push_back("https://site" + std::to_string(100 + i) +
                            ".example^t^0^22.01.01 10:00:00^");
        writeLinks(lines);
        start();
    }
    void startWith(std::vector<std::string> extra) {
        std::vector<std::string> lines = sampleLinks();
        lines.insert(lines.end(), extra.begin(), extra.end());
        writeLinks(lines);
        start();
    }
    // The row is looked up by path at each click, so the call stays right after a deletion or an
    // edit has moved the rows.
    void rightClick(const std::string& path) { clickRow(rowOfPath(path), Qt::RightButton); }
};

TEST_F(ListMouseTest, RightClickDeletesFolderBookmarksAndEditsEverythingElse) {
    startWith({"/home/user/docs^.dir^0^22.04.03 10:00:00^",
               "/home/user/notes.txt^.dir^0^22.04.04 10:00:00^",
               "/home/user/build.2^.dir^0^22.04.05 10:00:00^", "Hello^-translation-greeting^^^"});
    struct Case {
        const char* path;
        bool deleted;
        const char* focused;  // box that gets the focus when the editor opens
    };
    // A .dir link is deleted at once only when its name has no dot: docs goes, while notes.txt and
    // build.2 open the editor. Notes and translations put the focus in the path box, which holds
    // their text; the others put it in the tag box.
    const Case cases[] = {
        {"/home/user/docs", true, nullptr},
        {"/home/user/notes.txt", false, "MemoTag"},
        {"/home/user/build.2", false, "MemoTag"},
        {"a note", false, "MemoPath"},
        {"Hello", false, "MemoPath"},
        {"https://alpha.example", false, "MemoTag"},
    };
    for (const Case& c : cases) {
        form->PanelInfo->hide();
        // Takes the focus away from the editor, so a box focused by the case before can't make
        // this one pass.
        form->MemoSearch->setFocus();
        const int row = rowOfPath(c.path);
        // Read before the click, because a deletion would take the row away.
        const int y = yOfRow(row);
        rightClick(c.path);
        EXPECT_EQ(hasLink(c.path), !c.deleted) << c.path;
        if (c.deleted) {
            EXPECT_TRUE(form->PanelInfo->isHidden()) << c.path;
            continue;
        }
        ASSERT_FALSE(form->PanelInfo->isHidden()) << c.path;
        EXPECT_EQ(form->PanelInfo->MemoPath->text().toStdString(), c.path);
        // The editor opens a little below the top of the clicked row, by 0.8 of F rounded to a
        // whole pixel; with F at 20 that would be 16 pixels.
        const int top = y + static_cast<int>(std::nearbyint(form->theme.F * 0.8));
        EXPECT_EQ(form->PanelInfo->pos(), QPoint(0, top)) << c.path;
        auto* box = child<Memo>(c.focused);
        EXPECT_TRUE(box->hasFocus()) << c.path;
        EXPECT_EQ(box->textCursor().position(), box->text().size()) << c.path;
    }
    EXPECT_TRUE(platform.openedUrls.empty());
}

TEST_F(ListMouseTest, ScrollStripJumpsByTheClickHeight) {
    startWithHundredLinks();
    ASSERT_EQ(form->model.resultCount(), 100);
    // A fixed height of 500 makes the expected rows below easy to work out.
    form->ImageSearch->resize(form->ImageSearch->width(), 500);
    const int strip = form->ImageSearch->width() - 1;
    // The strip is as wide as PanelTop is high, measured from the right edge; this makes sure the
    // chosen x lies inside it.
    ASSERT_GT(strip, form->ImageSearch->width() - form->PanelTop->height());

    form->model.selectRow(3);
    emit form->ImageSearch->mouseDown(Qt::LeftButton, {}, QPoint(strip, 250));
    EXPECT_EQ(form->model.topRow, 50);  // (100 x 250 - 1) / 500 = 49.998
    // A jump by the strip only scrolls; the selection stays, even when its row leaves the view.
    EXPECT_EQ(form->model.selectedRow, 3);

    // At the very bottom the strip is an ordinary row.
    const int top = form->model.topRow;
    // Whole-number division gives the number of rows above the click. If rowHeight were 24, 499 /
    // 24 is 20, so with topRow at 50 the click would select row 70.
    const int expected = top + 499 / form->model.rowHeight;
    emit form->ImageSearch->mouseDown(Qt::LeftButton, {}, QPoint(strip, 499));
    EXPECT_EQ(form->model.selectedRow, expected);
}

TEST_F(ListMouseTest, ClicksBelowTheLastRowAndOnAnEmptyListDoNothing) {
    writeLinks(sampleLinks());
    start();
    form->model.selectRow(2);
    // One full row past the end of the list, so the point can't touch the last row.
    const int below = yOfRow(form->model.resultCount()) + form->model.rowHeight;
    emit form->ImageSearch->mouseDown(Qt::LeftButton, {}, QPoint(10, below));
    EXPECT_EQ(form->model.selectedRow, 2);

    form->MemoSearch->setText("nothing matches this");
    form->MemoSearchKeyUp(Qt::Key_S, {});
    ASSERT_EQ(form->model.resultCount(), 0);
    const int strip = form->ImageSearch->width() - 1;
    // With no results there is nothing to scale the click height by, and topRow must stay 0.
    emit form->ImageSearch->mouseDown(Qt::LeftButton, {}, QPoint(strip, 5));
    emit form->ImageSearch->mouseDown(Qt::RightButton, {}, QPoint(10, 5));
    EXPECT_EQ(form->model.topRow, 0);
    EXPECT_TRUE(form->PanelInfo->isHidden());
}

TEST_F(ListMouseTest, MiddleButtonOpensTheRowAndLeftOnlySelects) {
    writeLinks(sampleLinks());
    start();
    clickRow(rowOfPath("https://gamma.example"), Qt::LeftButton);
    EXPECT_EQ(form->PanelInfo->MemoPath->text(), "https://gamma.example");
    EXPECT_TRUE(platform.openedUrls.empty());
    clickRow(rowOfPath("https://beta.example"), Qt::MiddleButton);
    EXPECT_EQ(platform.openedUrls, std::vector<std::string>{"https://beta.example"});
    EXPECT_EQ(linkOf("https://beta.example").count, "2");
    // A back button only selects.
    clickRow(rowOfPath("https://alpha.example"), Qt::BackButton);
    EXPECT_EQ(form->PanelInfo->MemoPath->text(), "https://alpha.example");
    // Still the one address from the middle click.
    EXPECT_EQ(platform.openedUrls.size(), 1u);
}

TEST_F(ListMouseTest, WheelScrollsFourRowsAndClosesTheEditorAndHelp) {
    startWithHundredLinks();
    form->model.topRow = 10;
    form->model.selectRow(12);
    form->PanelInfo->show();
    form->PanelMessage->show();
    // One wheel step is 120 units and moves four rows, down for a negative value: 10 becomes 14.
    // Below, +120 goes back to 10 and a 0 changes nothing.
    emit form->ImageSearch->wheel(-120, {}, QPoint(5, 5));
    EXPECT_EQ(form->model.topRow, 14);
    EXPECT_TRUE(form->PanelInfo->isHidden());
    EXPECT_TRUE(form->PanelMessage->isHidden());
    emit form->ImageSearch->wheel(120, {}, QPoint(5, 5));
    emit form->ImageSearch->wheel(0, {}, QPoint(5, 5));
    EXPECT_EQ(form->model.topRow, 10);
    EXPECT_EQ(form->model.selectedRow, 12);
    // Five steps up from row 10 would end at 10 - 20 = -10.
    for (int i = 0; i < 5; ++i) emit form->ImageSearch->wheel(120, {}, QPoint(5, 5));
    EXPECT_EQ(form->model.topRow, 0);  // the painter clamps
}

TEST_F(ListMouseTest, EditorEnterStoresTheFirstLineAndClosesTheEditor) {
    writeLinks(sampleLinks());
    start();
    rightClick("https://beta.example");
    ASSERT_FALSE(form->PanelInfo->isHidden());

    // An empty first line in the path box does nothing.
    form->PanelInfo->MemoPath->setText("");
    QTest::keyClick(form->PanelInfo->MemoPath, Qt::Key_Return);
    EXPECT_FALSE(form->PanelInfo->isHidden());
    EXPECT_EQ(linkOf("https://beta.example").tag, "news");

    form->PanelInfo->MemoPath->setText("https://beta.example/new");
    form->PanelInfo->MemoPath->caretToEnd();
    QTest::keyClick(form->PanelInfo->MemoPath, Qt::Key_Return);
    EXPECT_TRUE(form->PanelInfo->isHidden());
    // Finding the old tag under the new path, and no link under the old one, shows that the record
    // was changed in place and not added beside it.
    EXPECT_EQ(linkOf("https://beta.example/new").tag, "news");
    EXPECT_EQ(linkOf("https://beta.example/new").dateM, "22.05.27 12:00:00");
    EXPECT_FALSE(hasLink("https://beta.example"));

    // An empty tag is accepted, and the Enter leaves no line break behind.
    rightClick("https://beta.example/new");
    form->PanelInfo->MemoTag->setText("");
    QTest::keyClick(form->PanelInfo->MemoTag, Qt::Key_Return);
    EXPECT_TRUE(form->PanelInfo->isHidden());
    EXPECT_EQ(linkOf("https://beta.example/new").tag, "");
    selectPath("https://beta.example/new");
    form->FormKeyDown(Qt::Key_E, Qt::AltModifier);
    // The editor is opened again to show the stored tag: a line break kept from the Enter would
    // appear here, and would then get into "web" as well.
    EXPECT_EQ(form->PanelInfo->MemoTag->text(), "");
    QTest::keyClicks(form->PanelInfo->MemoTag, "web");
    QTest::keyClick(form->PanelInfo->MemoTag, Qt::Key_Return);
    EXPECT_EQ(linkOf("https://beta.example/new").tag, "web");
    EXPECT_FALSE(form->PanelInfo->MemoTag->text().contains('\n'));
}

TEST_F(ListMouseTest, RefusedEditorTextKeepsTheEditorOpen) {
    writeLinks(sampleLinks());
    start();
    rightClick("https://gamma.example");
    const QImage before = form->ImageSearch->image().copy();
    // The caret separates the fields of a stored line, so a tag with one in it would split the
    // record and shift the fields after it. The text is refused but left in the box to be
    // corrected.
    form->PanelInfo->MemoTag->setText("a^b");
    form->PanelInfo->MemoTag->caretToEnd();
    QTest::keyClick(form->PanelInfo->MemoTag, Qt::Key_Return);
    EXPECT_FALSE(form->PanelInfo->isHidden());
    EXPECT_EQ(form->PanelInfo->MemoTag->text(), "a^b");
    EXPECT_EQ(linkOf("https://gamma.example").tag, "tools");
    EXPECT_NE(form->ImageSearch->image(), before);  // the notice
}

TEST_F(ListMouseTest, DeleteButtonDeletesAndClosesTheEditor) {
    writeLinks(sampleLinks());
    start();
    rightClick("https://gamma.example");
    // Pressed with the right button, the one that also opens the editor from the list; the delete
    // button accepts it.
    press(form->PanelInfo->PanelDelLine, Qt::RightButton);
    EXPECT_FALSE(hasLink("https://gamma.example"));
    EXPECT_TRUE(form->PanelInfo->isHidden());
}

TEST_F(ListMouseTest, PointerOverTheBoxesTakesTheFocus) {
    writeLinks(sampleLinks());
    start();
    form->MemoSearch->setText("old search");
    form->PanelInfo->MemoTag->setFocus();
    emit form->MemoSearch->mouseEnter();
    EXPECT_TRUE(form->MemoSearch->hasFocus());
    // The whole old search is selected, so the next typed letter replaces it. In the tag box below
    // the caret goes to the end instead, ready to extend the tag.
    EXPECT_EQ(form->MemoSearch->textCursor().selectedText(), "old search");

    selectPath("https://alpha.example");
    // Shown first, because Qt gives the keyboard focus only to a visible widget.
    form->PanelInfo->show();
    emit form->PanelInfo->MemoTag->mouseEnter();
    EXPECT_TRUE(form->PanelInfo->MemoTag->hasFocus());
    EXPECT_EQ(form->PanelInfo->MemoTag->textCursor().position(), 4);  // after "news"
}
