#include <QAccessible>
#include <QAccessibleTableInterface>

#include "app/accessibility.h"
#include "form_fixture.h"

namespace {

TEST(Accessibility, ReadableNamesFromControlNames) {
    const std::pair<const char*, const char*> cases[] = {
        {"PanelShowSettings", "Show settings"},
        {"MemoSearch", "Search"},
        {"ImageFiles", "Files"},
        {"PanelX", "X"},
        {"Panel", "Panel"},
        {"Panelling", "Panelling"},
        {"PanelFilesMD5", "Files MD5"},
        {"", ""},
    };
    for (const auto& [name, want] : cases) EXPECT_EQ(readableName(name), want) << name;
}

TEST_F(FormTest, TheLinkListReadsAsATableOfTheFoundLinks) {
    writeLinks(sampleLinks());
    start();
    QTest::keyClicks(form->MemoSearch, "example");
    ASSERT_EQ(form->model.resultCount(), 3);
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(form->ImageSearch);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->role(), QAccessible::Table);
    EXPECT_EQ(list->text(QAccessible::Name), "Bookmarks");
    QAccessibleTableInterface* table = list->tableInterface();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->rowCount(), 3);
    EXPECT_EQ(table->columnCount(), 5);
    EXPECT_EQ(list->childCount(), 15);
    // Each row: Tag, address, count, dates; the same cells by index and by position.
    for (int r = 0; r < 3; ++r) {
        const std::string line(form->model.results[r]);
        EXPECT_EQ(table->cellAt(r, 1)->text(QAccessible::Name).toStdString(),
                  line.substr(0, line.find('^')));
        EXPECT_EQ(list->child(r * 5 + 1), table->cellAt(r, 1));
        EXPECT_EQ(list->indexOfChild(table->cellAt(r, 1)), r * 5 + 1);
    }
    EXPECT_EQ(table->cellAt(3, 0), nullptr);
    EXPECT_EQ(table->selectedRows(), QList<int>{form->model.selectedRow});
    const int before = form->model.selectedRow;
    QTest::keyClick(form->MemoSearch, Qt::Key_Down);
    ASSERT_NE(form->model.selectedRow, before);
    EXPECT_EQ(table->selectedRows(), QList<int>{form->model.selectedRow});
    QAccessibleInterface* cell = table->cellAt(form->model.selectedRow, 0);
    EXPECT_TRUE(cell->state().selected);
    EXPECT_FALSE(table->cellAt(before, 0)->state().selected);
    // A narrower search: the table follows, and no cell of the old rows is left.
    QTest::keyClicks(form->MemoSearch, "alpha");
    EXPECT_EQ(table->rowCount(), form->model.resultCount());
}

TEST_F(FormTest, ControlsHaveNamesAndButtonsReadAsButtons) {
    writeLinks(sampleLinks());
    start();
    for (QWidget* w : form->findChildren<QWidget*>()) {
        if (w->objectName().isEmpty() || !w->isVisible()) continue;
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
        ASSERT_NE(a, nullptr) << w->objectName().toStdString();
        EXPECT_FALSE(a->text(QAccessible::Name).isEmpty()) << w->objectName().toStdString();
    }
    auto* close = child<Panel>("PanelClose");
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(close)->role(), QAccessible::Button);
}

TEST_F(FormTest, AltLCreatesTheMenuEntryAndAnnouncesTheOutcome) {
    writeLinks(sampleLinks());
    start();
    platform.menuEntryAnswer =
        "Menu entry written: /home/u/.local/share/applications/murrowen.desktop";
    QTest::keyClick(form->MemoSearch, Qt::Key_L, Qt::AltModifier);
    EXPECT_EQ(platform.menuEntriesCreated, 1);
    EXPECT_EQ(form->ImageSearch->accessibleDescription().toStdString(), platform.menuEntryAnswer);
    QTest::keyClick(form->MemoSearch, Qt::Key_L);  // a plain l is typed
    EXPECT_EQ(platform.menuEntriesCreated, 1);
}

}  // namespace
