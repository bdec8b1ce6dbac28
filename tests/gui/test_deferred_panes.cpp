// The hidden panes (explorer, viewers, link editor, help) are built after the first frame, or
// at once when something reaches for them sooner; either way they end up as if built with the
// window.
#include <QAccessible>
#include <QDir>

#include "browser_fixture.h"

namespace {

// What a built pane shows and reads as: every control below it, in tree order. The scroll
// areas' own parts are laid out when first shown, so those of a hidden box are left out.
std::vector<std::string> describePaneTree(QWidget* pane) {
    std::vector<std::string> out;
    std::vector<QWidget*> all{pane};
    for (QWidget* w : pane->findChildren<QWidget*>()) {
        const bool scrollAreaPart =
            w->objectName().isEmpty() || w->objectName().startsWith(QLatin1String("qt_"));
        if (w->isVisible() || !scrollAreaPart) all.push_back(w);
    }
    for (QWidget* w : all) {
        const QWidget* parent = w->parentWidget();
        const QPalette& p = w->palette();
        const QRect g = w->geometry();
        out.push_back(w->objectName().toStdString() + " in " + parent->objectName().toStdString() +
                      " at " + std::to_string(parent->children().indexOf(w)) + " geometry " +
                      std::to_string(g.x()) + "," + std::to_string(g.y()) + " " +
                      std::to_string(g.width()) + "x" + std::to_string(g.height()) +
                      (w->isHidden() ? " hidden" : " shown") + " font " +
                      w->font().toString().toStdString() + " colours " +
                      std::to_string(p.color(QPalette::Window).rgb()) + "/" +
                      std::to_string(p.color(QPalette::WindowText).rgb()) + "/" +
                      std::to_string(p.color(QPalette::Base).rgb()) + "/" +
                      std::to_string(p.color(QPalette::Text).rgb()) + " name '" +
                      w->accessibleName().toStdString() + "'");
    }
    return out;
}

std::vector<QString> widgetChildNames(QWidget* parent) {
    std::vector<QString> names;
    for (QObject* o : parent->children())
        if (o->isWidgetType()) names.push_back(o->objectName());
    return names;
}

}  // namespace

class DeferredPanesTest : public BrowserTest {
protected:
    void SetUp() override {
        writeLinks(sampleLinks());
        palette_ = QApplication::palette();
        font_ = QApplication::font();
    }

    // A window started afresh, its panes built before or after the start sequence; then each
    // pane shown in turn, as the user would see it, and described.
    std::vector<std::vector<std::string>> startAndDescribe(bool late) {
        form.reset();
        QApplication::setPalette(palette_);
        QApplication::setFont(font_);
        create();
        if (!late) form->buildPanes();
        form->TimerStartTimer();
        EXPECT_EQ(form->panesBuilt(), !late);
        form->buildPanes();
        std::vector<std::vector<std::string>> out;
        for (QWidget* pane :
             {static_cast<QWidget*>(form->PanelFiles),
              static_cast<QWidget*>(form->PanelImageViewer), static_cast<QWidget*>(form->PanelInfo),
              static_cast<QWidget*>(form->PanelMessage),
              static_cast<QWidget*>(form->PanelTextViewer)}) {
            out.push_back(describePaneTree(pane));
            pane->show();
            QCoreApplication::processEvents();
            out.push_back(describePaneTree(pane));
            pane->hide();
        }
        out.push_back({std::to_string(form->PanelFiles->explorer.rowHeight),
                       std::to_string(form->PanelFiles->explorer.visibleRows),
                       form->PanelInfo->MemoPath->text().toStdString(),
                       form->PanelInfo->MemoTag->text().toStdString()});
        return out;
    }

    QPalette palette_;
    QFont font_;
};

TEST_F(DeferredPanesTest, ThePanesWaitUntilTheStartedWindowHasDrawn) {
    create();
    form->TimerStartTimer();
    EXPECT_FALSE(form->panesBuilt());
    EXPECT_EQ(form->findChild<QWidget*>("PanelFiles"), nullptr);
    EXPECT_EQ(form->findChild<QWidget*>("MemoTag"), nullptr);
    // The list is on show already.
    EXPECT_TRUE(form->ImageSearch->isVisible());
    EXPECT_EQ(form->windowTitle(), "Bookmarks");

    // The list is drawn, then the panes are built.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->panesBuilt(); }, 5000));
    for (const char* name :
         {"PanelFiles", "PanelImageViewer", "PanelInfo", "PanelMessage", "PanelTextViewer"}) {
        QWidget* w = form->findChild<QWidget*>(name);
        ASSERT_NE(w, nullptr) << name;
        EXPECT_TRUE(w->isHidden()) << name;
    }
    EXPECT_TRUE(form->PanelFiles->PanelFilesBottom->isHidden());
    // Stacked as when they were built with the window: the image viewer under the link
    // browser, the explorer over everything; the editor and help over the list.
    EXPECT_EQ(widgetChildNames(form.get()), (std::vector<QString>{"PanelImageViewer", "PanelLinks",
                                                                  "ButtonTheme", "PanelFiles"}));
    EXPECT_EQ(widgetChildNames(form->PanelMain),
              (std::vector<QString>{"PanelBottom", "PanelLists", "PanelInfo", "PanelMessage"}));
    EXPECT_EQ(widgetChildNames(form->PanelLinks),
              (std::vector<QString>{"PanelTop", "PanelMain", "PanelTextViewer"}));
    // Built once.
    QWidget* files = form->PanelFiles;
    form->buildPanes();
    EXPECT_EQ(static_cast<QWidget*>(form->PanelFiles), files);
    EXPECT_EQ(form->findChildren<ExplorerPane*>().size(), 1);
}

TEST_F(DeferredPanesTest, APaneBuiltAfterTheStartIsAsOneBuiltBeforeIt) {
    // Built before the start sequence, as they were when the window built them itself.
    const std::vector<std::vector<std::string>> early = startAndDescribe(false);
    const std::vector<QString> earlyOrder = widgetChildNames(form.get());
    const std::vector<std::vector<std::string>> late = startAndDescribe(true);
    ASSERT_EQ(early.size(), late.size());
    for (size_t p = 0; p < early.size(); ++p) {
        ASSERT_EQ(early[p].size(), late[p].size()) << p;
        for (size_t i = 0; i < early[p].size(); ++i) EXPECT_EQ(early[p][i], late[p][i]);
    }
    EXPECT_EQ(widgetChildNames(form.get()), earlyOrder);
    // The selected link's texts are in the editor either way.
    EXPECT_EQ(late.back()[2], form->model.memoPath);
    EXPECT_EQ(late.back()[3], form->model.memoTag);
}

TEST_F(DeferredPanesTest, AKeyPressedBeforeThePanesAreBuiltDoesWhatItWouldAfter) {
    struct Case {
        const char* name;
        int key;
        Qt::KeyboardModifiers mods;
        const char* shown;  // the pane the key opens
    };
    const std::string folder = dir.path().toStdString();
    const Case cases[] = {
        {"Alt+E edits the selected link", Qt::Key_E, kAlt, "PanelInfo"},
        {"Right opens the selected folder in the explorer", Qt::Key_Right, {}, "PanelFiles"},
        {"Down moves the selection", Qt::Key_Down, {}, nullptr},
    };
    QDir(dir.path()).mkdir("inside");
    for (const Case& c : cases) {
        for (bool deferred : {false, true}) {
            form.reset();
            writeLinks({"https://alpha.example^news^3^22.01.01 10:00:00^22.01.02 10:00:00",
                        folder + "^.dir^1^22.01.01 10:00:00^22.01.02 10:00:00"});
            create();
            if (!deferred) form->buildPanes();
            form->TimerStartTimer();
            selectPath(c.key == Qt::Key_Right ? folder : "https://alpha.example");
            const int row = form->model.selectedRow;
            ASSERT_EQ(form->panesBuilt(), !deferred) << c.name;
            // Through the window's key preview, as a real key press goes.
            QTest::keyClick(form->MemoSearch, Qt::Key(c.key), c.mods);
            EXPECT_TRUE(form->panesBuilt()) << c.name;
            if (c.shown) {
                EXPECT_FALSE(child(c.shown)->isHidden()) << c.name << (deferred ? " (late)" : "");
            } else {
                EXPECT_NE(form->model.selectedRow, row) << c.name;
            }
            if (c.key == Qt::Key_E) {
                EXPECT_EQ(form->PanelInfo->MemoPath->text(), "https://alpha.example");
                EXPECT_EQ(form->PanelInfo->MemoTag->text(), "news");
                EXPECT_TRUE(form->PanelInfo->MemoTag->hasFocus());
            }
            if (c.key == Qt::Key_Right) {
                EXPECT_EQ(form->PanelFiles->explorer.filesFolder, folder) << c.name;
            }
        }
    }
}

TEST_F(DeferredPanesTest, ScreenReadersFindThePanesNamedInTheirPlace) {
    start();
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(form.get());
    ASSERT_NE(window, nullptr);
    const int before = window->childCount();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->panesBuilt(); }, 5000));
    // Two more children of the window itself: the image viewer and the explorer.
    EXPECT_EQ(window->childCount(), before + 2);
    EXPECT_EQ(window->indexOfChild(QAccessible::queryAccessibleInterface(form->PanelFiles)),
              window->childCount() - 1);
    EXPECT_EQ(window->indexOfChild(QAccessible::queryAccessibleInterface(form->PanelImageViewer)),
              0);
    // Controls without a caption read by their names, as the rest of the window does.
    for (QWidget* w : {static_cast<QWidget*>(form->PanelInfo->MemoTag),
                       static_cast<QWidget*>(form->PanelInfo->MemoPath),
                       static_cast<QWidget*>(form->PanelMessage->MemoMessage),
                       static_cast<QWidget*>(form->PanelFiles->MemoRenameFile)})
        EXPECT_FALSE(w->accessibleName().isEmpty()) << w->objectName().toStdString();
    form->PanelInfo->show();
    QAccessibleInterface* tag = QAccessible::queryAccessibleInterface(form->PanelInfo->MemoTag);
    ASSERT_NE(tag, nullptr);
    EXPECT_FALSE(tag->text(QAccessible::Name).isEmpty());
    EXPECT_FALSE(tag->state().invisible);
}
