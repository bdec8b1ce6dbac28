/*
 * Reads the window the way a screen reader does, through Qt's accessibility interfaces, and
 * compares the answers with the model and the controls behind them. TableResetLog collects the
 * reset events the lists send and tableColumnTexts reads the cells back, so the two reset tests
 * can set "a reset was announced" against "the text really changed". Both tests hold the row count
 * and the selection still, which leaves the row contents as the thing that differs. The other
 * tests look at names, roles and descriptions, or walk the accessible tree to see what is in it
 * and what is left out.
 */
#include <QAccessible>
#include <QAccessibleTableInterface>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <set>

#include "app/accessibility.h"
#include "explorer/size_text.h"
#include "explorer_fixture.h"
#include "form_fixture.h"

namespace {

// The table resets the lists send while it lives, screen reader or not.
class TableResetLog {
public:
    // The handler captures this and writes to resets_, so it must not stay installed after the
    // object dies; that is why the destructor hands over an empty one.
    TableResetLog() {
        watchListEvents([this](QAccessibleEvent* e) {
            if (e->type() != QAccessible::TableModelChanged) return;
            const auto* change = static_cast<QAccessibleTableModelChangeEvent*>(e);
            if (change->modelChangeType() == QAccessibleTableModelChangeEvent::ModelReset)
                resets_.push_back(e->object());
        });
    }
    ~TableResetLog() { watchListEvents({}); }
    // A copy would have no handler of its own, since the installed one points at the original, and
    // its destructor would still end the original's watch.
    TableResetLog(const TableResetLog&) = delete;
    TableResetLog& operator=(const TableResetLog&) = delete;

    // Counts by the address of the list, so a reset sent by another list in the same step does not
    // disturb the result.
    int resetsOf(const QObject* list) const {
        return static_cast<int>(std::count(resets_.begin(), resets_.end(), list));
    }
    void clear() { resets_.clear(); }

private:
    std::vector<const QObject*> resets_;
};

// One column of a painted list, row by row, as a screen reader reads it.
std::vector<std::string> tableColumnTexts(QObject* list, int column) {
    std::vector<std::string> out;
    QAccessibleTableInterface* table =
        QAccessible::queryAccessibleInterface(list)->tableInterface();
    // An object that is no table gives an empty column. A cell the table does not deliver becomes
    // the text "<no cell>" instead, so it shows up as a mismatch in the row where it belongs.
    if (!table) return out;
    for (int r = 0; r < table->rowCount(); ++r) {
        QAccessibleInterface* cell = table->cellAt(r, column);
        out.push_back(cell ? cell->text(QAccessible::Name).toStdString() : "<no cell>");
    }
    return out;
}

TEST(Accessibility, ReadableNamesFromControlNames) {
    // The control prefix is dropped only where a capital follows it: "Panelling" stays whole, and
    // a bare "Panel" keeps its name as nothing would remain. Later words lose their capital ("Show
    // settings"), but a run of capitals stays as it is ("Files MD5").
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
    // "example" occurs in the alpha, beta and gamma addresses and nowhere else in the sample
    // lines, hence three rows.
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
    // Only cells are children, no header cells: 3 rows x 5 columns = 15.
    EXPECT_EQ(list->childCount(), 15);
    // The columns in the order the list draws them: address, Tag, count, the two dates; the
    // same cells by index and by position.
    const char* headers[] = {"Address", "Tag", "Count", "Added", "Used"};
    for (int c = 0; c < 5; ++c) EXPECT_EQ(table->columnDescription(c), headers[c]) << c;
    for (int r = 0; r < 3; ++r) {
        const FavRecord link = form->model.readRow(r);
        const std::string fields[] = {link.path, link.tag, link.count, link.dateA, link.dateM};
        for (int c = 0; c < 5; ++c) {
            EXPECT_EQ(table->cellAt(r, c)->text(QAccessible::Name).toStdString(), fields[c]);
            // Children are numbered row by row: row 2, column 3 is child 2 x 5 + 3 = 13. Pointers
            // are compared, so child() and cellAt() must hand out the very same cell object, and
            // indexOfChild() must lead back to its number.
            EXPECT_EQ(list->child(r * 5 + c), table->cellAt(r, c));
            EXPECT_EQ(list->indexOfChild(table->cellAt(r, c)), r * 5 + c);
        }
    }
    // Row 3 is one past the last; asking for it must give null, not a cell without a row.
    EXPECT_EQ(table->cellAt(3, 0), nullptr);
    EXPECT_EQ(table->selectedRows(), QList<int>{form->model.selectedRow});
    const int before = form->model.selectedRow;
    // The interface obtained before the key press is used on afterwards, so selectedRows() and the
    // cell state have to follow the model rather than a state taken at creation.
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

// Rows that change under the same count and selection are read afresh; a repaint alone
// announces nothing, so scrolling does not flood the reader.
TEST_F(FormTest, TheLinkTableIsResetWhenItsRowsChangeAndOnlyThen) {
    // Only the address of the second line differs. The number of lines and the selection remain,
    // so neither of them gives the change away.
    std::vector<std::string> renamed = sampleLinks();
    renamed[1] = "https://delta.example^news^1^22.02.01 10:00:00^22.02.02 10:00:00";
    const auto search = [this](const char* text) {
        // The text is set in one go and the key-up handler called once. Typing letter by letter
        // could search several times and add resets to the one that is counted.
        form->MemoSearch->setText(text);
        form->MemoSearchKeyUp(Qt::Key_S, {});
    };
    const auto addressesOfResults = [this] {
        // The expected texts come straight from the raw result lines, up to the first ^, and so do
        // not depend on the code that fills the table.
        std::vector<std::string> out;
        for (int r = 0; r < form->model.resultCount(); ++r) {
            const std::string line(form->model.results[r]);
            out.push_back(line.substr(0, line.find('^')));
        }
        return out;
    };
    struct Case {
        const char* what;
        std::function<void()> before, change;
        bool reset;
    };
    // The second case needs two searches with equally many hits: "example" finds alpha, beta and
    // gamma, while "^0^" finds gamma, the folder and the note, three each time with different
    // rows.
    const Case cases[] = {
        {"a line changed by another writer", [&] { search(""); },
         [&] {
             // The watch is asked directly, so the rewritten file is taken in before the lambda
             // returns and no timer has to run.
             writeLinks(renamed);
             form->linkFileWatch->check();
         },
         true},
        {"another search with as many hits", [&] { search("example"); }, [&] { search("^0^"); },
         true},
        {"a repaint", [&] { search("example"); }, [&] { form->PaintLinkList(); }, false},
        {"a scroll", [&] { search(""); },
         [&] {
             // One wheel notch each way, so the list ends where it began.
             form->ImageSearchMouseWheel(-120);
             form->ImageSearchMouseWheel(120);
         },
         false},
        {"the same search again", [&] { search("example"); }, [&] { search("example"); }, false},
    };
    for (const Case& c : cases) {
        // The old window goes before the file is written again, so its watch never sees the
        // rewrite. The file itself must be restored because the first case leaves the renamed line
        // in it.
        form.reset();
        writeLinks(sampleLinks());
        start();
        TableResetLog log;
        c.before();
        const int rows = form->model.resultCount(), selected = form->model.selectedRow;
        const std::vector<std::string> before = tableColumnTexts(form->ImageSearch, 0);
        ASSERT_EQ(before, addressesOfResults()) << c.what;
        // Resets sent by the preparing search are dropped here; from now on the log holds only
        // what the change causes.
        log.clear();
        c.change();
        // If the count or the selection moved, the case would no longer show that changed rows
        // alone bring a reset.
        ASSERT_EQ(form->model.resultCount(), rows) << c.what;
        ASSERT_EQ(form->model.selectedRow, selected) << c.what;
        EXPECT_EQ(log.resetsOf(form->ImageSearch), c.reset ? 1 : 0) << c.what;
        const std::vector<std::string> after = tableColumnTexts(form->ImageSearch, 0);
        EXPECT_EQ(after, addressesOfResults()) << c.what;
        // Guards the cases themselves: a change meant to alter the rows must alter them, and one
        // meant to be neutral must not.
        EXPECT_EQ(after != before, c.reset) << c.what;
    }
}

class FilesTableResetTest : public ExplorerWindowTest {
protected:
    // What the folder watch's timer would report now, read at once.
    void takeInFolderChanges() {
        FolderWatch& watch = *form->PanelFiles->folderWatch;
        // There must be an event to read, or the case changed nothing the watch noticed. A failed
        // ASSERT leaves only this helper, not the test that called it; fire() is then skipped and
        // the caller's own checks run on.
        ASSERT_TRUE(watch.readEvents());
        watch.fire();
    }
};

TEST_F(FilesTableResetTest, TheFileTableIsResetWhenItsRowsChangeAndOnlyThen) {
    startWithTree({"yes^-settings-Live-Folders^^^"});
    openRoot();
    // The selection sits on a file none of the cases touches, so it can be expected to stay there
    // to the end.
    clickEntry("b.png", Qt::LeftButton);
    ImageSurface* list = form->PanelFiles->ImageFiles;
    // Taken once and used again after the last case. This works because the rename keeps its file
    // in the same place in the order; a case that moves rows would make the index point elsewhere.
    const int aText = indexOf("a.txt");
    ASSERT_GE(aText, 0);
    struct Case {
        const char* what;
        std::function<void()> change;
        bool reset;
    };
    const Case cases[] = {
        {"a file grew",
         [&] {
             // The name stays and only the size changes, so this case shows in column 1 alone.
             makeFile("a.txt", 4000);
             takeInFolderChanges();
         },
         true},
        {"a repaint", [&] { form->PanelFiles->PaintFiles(); }, false},
        {"a file renamed in its place",
         [&] {
             // Renamed past the program, directly on the disk, so the folder watch is the only way
             // the list can learn of it.
             ASSERT_EQ(std::rename((root + "/report.final.pdf").c_str(),
                                   (root + "/report.final2.pdf").c_str()),
                       0);
             takeInFolderChanges();
         },
         true},
    };
    TableResetLog log;
    form->PanelFiles->PaintFiles();  // the table as the log first sees it
    // The cases share one window and build on each other, unlike those of the link list, so the
    // rows to compare with are read anew each time round.
    for (const Case& c : cases) {
        const int rows = form->PanelFiles->explorer.files.count();
        const int selected = form->PanelFiles->explorer.filesIndex;
        const std::vector<std::string> before = tableColumnTexts(list, 0);
        const std::vector<std::string> sizesBefore = tableColumnTexts(list, 1);
        ASSERT_EQ(before, shownNames()) << c.what;
        log.clear();
        c.change();
        ASSERT_EQ(form->PanelFiles->explorer.files.count(), rows) << c.what;
        ASSERT_EQ(form->PanelFiles->explorer.filesIndex, selected) << c.what;
        EXPECT_EQ(log.resetsOf(list), c.reset ? 1 : 0) << c.what;
        EXPECT_EQ(tableColumnTexts(list, 0), shownNames()) << c.what;
        // Growth changes the size column and the rename the name column, so a difference in either
        // one counts as changed rows.
        EXPECT_EQ(tableColumnTexts(list, 0) != before || tableColumnTexts(list, 1) != sizesBefore,
                  c.reset)
            << c.what;
    }
    EXPECT_EQ(tableColumnTexts(list, 1)[size_t(aText)], sizeText(4000));
    EXPECT_EQ(selectedName(), "b.png");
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
    // The platform's answer is passed on word for word as the description of the link list.
    EXPECT_EQ(form->ImageSearch->accessibleDescription().toStdString(), platform.menuEntryAnswer);
    QTest::keyClick(form->MemoSearch, Qt::Key_L);  // a plain l is typed
    EXPECT_EQ(platform.menuEntriesCreated, 1);
}

// Every node a screen reader can reach from the window, table cells aside.
void reachable(QAccessibleInterface* node, std::vector<QAccessibleInterface*>& out, int depth = 0) {
    // Null children are skipped, and the depth limit ends the walk should a node lead back to one
    // of its parents. A table is added before the walk turns back, so the list itself counts as
    // reachable while its cells do not.
    if (!node || depth > 40) return;
    out.push_back(node);
    if (node->role() == QAccessible::Table) return;
    for (int i = 0; i < node->childCount(); ++i) reachable(node->child(i), out, depth + 1);
}

// The window's buttons read as what they do, not as the symbols they draw, and their names
// follow the translation lines.
TEST_F(FormTest, WindowButtonsReadAsTheirActions) {
    struct Case {
        const char* control;
        const char* name;
        const char* translated;
    };
    const Case cases[] = {
        {"PanelClose", "Close", "Schliessen"},
        {"PanelResize", "Larger", "Groesser"},
        {"PanelMinimize", "Smaller", "Kleiner"},
        {"PanelAbout", "Help", "Hilfe"},
        {"PanelFilesClose", "Close explorer", "Explorer schliessen"},
    };
    // Paired with the cases by position: keys[0] translates cases[0], giving the line
    // "Schliessen^-translation-reader-close". A new case needs its key at the same place.
    const char* keys[] = {"reader-close", "reader-larger", "reader-smaller", "reader-help",
                          "reader-close-explorer"};
    for (bool translated : {false, true}) {
        form.reset();
        std::vector<std::string> lines = sampleLinks();
        if (translated)
            for (size_t i = 0; i < std::size(cases); ++i)
                lines.push_back(std::string(cases[i].translated) + "^-translation-" + keys[i]);
        writeLinks(lines);
        start();
        for (const Case& c : cases) {
            auto* panel = child<Panel>(c.control);
            ASSERT_NE(panel, nullptr) << c.control;
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(panel);
            EXPECT_EQ(a->role(), QAccessible::Button) << c.control;
            EXPECT_EQ(a->text(QAccessible::Name).toStdString(), translated ? c.translated : c.name)
                << c.control;
        }
    }
    // The caption still draws the symbol.
    EXPECT_EQ(child<Panel>("PanelAbout")->caption(), "?");
}

// Divider strips and spacers are drawn, never read: the tree has none of them, and every
// real control is still in it.
TEST_F(FormTest, DividersAndSpacersAreLeftOutOfTheAccessibleTree) {
    writeLinks(sampleLinks());
    start();
    const char* dividers[] = {
        "PanelTopLB",         "PanelTopSearchLB",    "PanelSearchLT",      "PanelSearchLB",
        "PanelSortMenuLB",    "PanelCompareLine1",   "PanelCompareLine2",  "PanelCompareLine3",
        "PanelCompareLine4",  "PanelFilesLL",        "PanelFilesDirLB",    "PanelFilesTopLB",
        "PanelFilesBottomLT", "PanelFilesBottomLT2", "PanelFilesBottomLB", "PanelFilesBottomLB2",
        "PanelInfoLT",        "PanelEmpty1",         "PanelEmpty2",        "PanelInfoLB",
        "PanelSiteLB",        "PanelEmpty3",
    };
    const char* controls[] = {"PanelClose",      "PanelAbout",   "MemoSearch",
                              "ImageSearch",     "PanelF6",      "PanelCompareFavTag",
                              "PanelFilesClose", "ImageFiles",   "PanelSortSize",
                              "PanelDelLine",    "MemoTag",      "PanelSite",
                              "MemoMessage",     "PanelFilesDel"};
    // Builds the hidden panes first, so that their dividers and controls exist when the tree is
    // walked.
    form->buildPanes();
    std::vector<QAccessibleInterface*> nodes;
    reachable(QAccessible::queryAccessibleInterface(form.get()), nodes);
    std::set<QString> names;
    for (QAccessibleInterface* n : nodes) {
        if (n->object()) names.insert(n->object()->objectName());
        const QString read = n->text(QAccessible::Name);
        // These are pieces of the names dividers would get from their control names, as "Top LB"
        // from PanelTopLB. They catch a divider by its text even where the node has no object to
        // take a name from.
        for (const char* internal : {" LB", " LT", " LL", "Compare line", "Empty"})
            EXPECT_FALSE(read.contains(QLatin1String(internal))) << read.toStdString();
    }
    for (const char* d : dividers) {
        // The divider must exist as a widget, otherwise its absence from the tree would prove
        // nothing.
        ASSERT_NE(child(d), nullptr) << d;
        EXPECT_EQ(names.count(d), 0u) << d << " is read";
    }
    for (const char* c : controls) EXPECT_EQ(names.count(c), 1u) << c << " is not read";
}

}  // namespace
