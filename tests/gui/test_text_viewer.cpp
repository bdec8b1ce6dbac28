// The text viewer in the window: opening on a path, the title strip, the focus, closing by
// Esc, Ctrl and the close button, and the explorer behind it.
#include <QFile>

#include "form_fixture.h"

namespace {

class TextViewerTest : public FormTest {
protected:
    void SetUp() override {
        writeLinks(sampleLinks());
        start();
    }

    std::string file(const char* name, const QByteArray& bytes) {
        const QString path = dir.path() + "/" + name;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path.toStdString();
    }

    void key(int k, Qt::KeyboardModifiers m = {}) {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : form.get(), Qt::Key(k), m);
    }

    // Whether the control under window point p is inside w.
    bool shows(QWidget* w, QPoint p) {
        for (QWidget* c = form->childAt(p); c; c = c->parentWidget())
            if (c == w) return true;
        return false;
    }
};

TEST_F(TextViewerTest, OpensOverTheWholeWindowWithThePathAndKeepsTheFocus) {
    const std::string path = file("notes.txt", "first line\nsecond line\n");
    form->PanelFiles->show();
    form->MemoSearch->setFocus();
    form->OpenTextViewer(path);
    EXPECT_FALSE(form->PanelTextViewer->isHidden());
    EXPECT_EQ(form->PanelTextViewerTop->caption().toStdString(), path);
    EXPECT_TRUE(form->MemoSearch->hasFocus());
    EXPECT_EQ(form->MemoTextViewer->view().blockText(1), "second line");
    // In front of the explorer too, which covers the right of the window.
    const QPoint right(form->width() * 9 / 10, form->height() / 2);
    EXPECT_TRUE(shows(form->PanelTextViewer, right));
    EXPECT_TRUE(shows(form->MemoTextViewer, right));
    EXPECT_EQ(form->MemoTextViewer->font(), form->mainFont());

    key(Qt::Key_Escape);
    EXPECT_TRUE(form->PanelTextViewer->isHidden());
    EXPECT_FALSE(form->MemoTextViewer->view().isOpen());  // file and index freed
    EXPECT_FALSE(form->PanelFiles->isHidden());
    EXPECT_TRUE(shows(form->PanelFiles, right));  // the explorer is in front again
}

TEST_F(TextViewerTest, EmptyAndUnreadableFilesShowThePathAndWhy) {
    struct Case {
        const char* name;
        std::string path;
        std::string caption;
    };
    const std::string empty = file("empty.txt", "");
    const std::string missing = (dir.path() + "/gone.log").toStdString();
    const Case cases[] = {
        {"0-byte file", empty, empty},
        {"missing file", missing, missing + "  (No such file or directory)"},
        {"a folder", dir.path().toStdString(), dir.path().toStdString() + "  (Is a directory)"},
    };
    for (const Case& c : cases) {
        form->OpenTextViewer(c.path);
        EXPECT_FALSE(form->PanelTextViewer->isHidden()) << c.name;
        EXPECT_EQ(form->PanelTextViewerTop->caption().toStdString(), c.caption) << c.name;
        EXPECT_EQ(form->MemoTextViewer->view().blockCount(), 0u) << c.name;
        EXPECT_TRUE(form->model.lastError.empty()) << c.name;
        EXPECT_TRUE(platform.messages.empty()) << c.name;  // no message box
        form->CloseTopPopup();
    }
}

TEST_F(TextViewerTest, EscCtrlAndTheCloseButtonClose) {
    const std::string path = file("a.log", "text\n");
    struct Case {
        const char* name;
        std::function<void()> close;
    };
    const Case cases[] = {
        {"esc", [&] { key(Qt::Key_Escape); }},
        {"ctrl", [&] { key(Qt::Key_Control); }},
        {"close button", [&] { press(form->PanelTextClose); }},
        {"close button, right", [&] { press(form->PanelTextClose, Qt::RightButton); }},
    };
    for (const Case& c : cases) {
        form->MemoSearch->setFocus();
        form->OpenTextViewer(path);
        c.close();
        EXPECT_TRUE(form->PanelTextViewer->isHidden()) << c.name;
        EXPECT_FALSE(form->MemoTextViewer->view().isOpen()) << c.name;
    }
}

TEST_F(TextViewerTest, ClickedIntoCtrlCCopiesAndCtrlDoesNotClose) {
    const std::string path = file("copy.txt", "copy me\nand me\n");
    form->OpenTextViewer(path);
    QTest::mouseClick(form->MemoTextViewer, Qt::LeftButton, {}, {2, 2});
    ASSERT_TRUE(form->MemoTextViewer->hasFocus());
    key(Qt::Key_A, Qt::ControlModifier);
    key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_FALSE(form->PanelTextViewer->isHidden());
    EXPECT_EQ(platform.clipboard, "copy me\nand me\n");
    key(Qt::Key_Control);
    EXPECT_FALSE(form->PanelTextViewer->isHidden());
    key(Qt::Key_Escape);
    EXPECT_TRUE(form->PanelTextViewer->isHidden());
}

}  // namespace
