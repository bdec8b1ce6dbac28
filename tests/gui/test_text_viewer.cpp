// The text viewer in the window: opening on a path, the title strip, the focus, closing by
// Esc, Ctrl and the close button, and the explorer behind it.
#include <QFile>

#include <QDir>
#include <functional>

#include "base/path_parts.h"
#include "browser_fixture.h"
#include "text/text.h"

namespace {

// Runs the real window on the sample links. Each test opens the viewer through OpenTextViewer and
// checks the title strip, the text view and where the focus went.
class TextViewerTest : public FormTest {
protected:
    // The links have to be on disk before start() runs, so whatever a subclass adds must go in
    // before that call too.
    void SetUp() override {
        writeLinks(sampleLinks());
        start();
    }

    // Puts a file with exactly these bytes in the temporary directory and returns its path.
    // WriteOnly truncates, so reusing a name replaces the old content. QFile closes as it goes out
    // of scope, so the bytes are flushed by the time the caller opens the path. The open check is
    // an EXPECT because gtest's ASSERT macros return void and do not compile in a function that
    // returns a string.
    std::string file(const char* name, const QByteArray& bytes) {
        const QString path = dir.path() + "/" + name;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path.toStdString();
    }

    void key(int k, Qt::KeyboardModifiers m = {}) {
        // focusWidget() is null when nothing in the application has the focus; the window itself
        // then takes the key.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : form.get(),
                        Qt::Key(k), m);
    }

    // Whether the control under window point p is inside w.
    bool shows(QWidget* w, QPoint p) {
        // childAt() gives the innermost visible child at p, so a widget covered by another is not
        // found there. Climbing the parents makes a hit on any descendant count as w; with no
        // child at p the loop does not run and the result is false.
        for (QWidget* c = form->childAt(p); c; c = c->parentWidget())
            if (c == w) return true;
        return false;
    }
};

TEST_F(TextViewerTest, OpensOverTheWholeWindowWithThePathAndKeepsTheFocus) {
    const std::string path = file("notes.txt", "first line\nsecond line\n");
    // The explorer is opened first so that the viewer has something to come up in front of.
    form->PanelFiles->show();
    form->MemoSearch->setFocus();
    form->OpenTextViewer(path);
    EXPECT_FALSE(form->PanelTextViewer->isHidden());
    EXPECT_EQ(form->PanelTextViewer->PanelTextViewerTop->caption().toStdString(), path);
    EXPECT_TRUE(form->MemoSearch->hasFocus());
    // Blocks count from 0, so block 1 is the second line.
    EXPECT_EQ(form->PanelTextViewer->MemoTextViewer->view().blockText(1), "second line");
    // In front of the explorer too, which covers the right of the window.
    const QPoint right(form->width() * 9 / 10, form->height() / 2);
    EXPECT_TRUE(shows(form->PanelTextViewer, right));
    EXPECT_TRUE(shows(form->PanelTextViewer->MemoTextViewer, right));
    EXPECT_EQ(form->PanelTextViewer->MemoTextViewer->font(), form->mainFont());

    // The focus is still in MemoSearch, so this Esc reaches the viewer's closing code without the
    // viewer having the focus.
    key(Qt::Key_Escape);
    EXPECT_TRUE(form->PanelTextViewer->isHidden());
    EXPECT_FALSE(form->PanelTextViewer->MemoTextViewer->view().isOpen());  // file and index freed
    EXPECT_FALSE(form->PanelFiles->isHidden());
    EXPECT_TRUE(shows(form->PanelFiles, right));  // the explorer is in front again
}

TEST_F(TextViewerTest, TheTitleSaysWhichEncodingAFileIsReadIn) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string note;
        QString second;
    };
    // The UTF-8 literals are split after \x9F because a hex escape takes in every hex digit that
    // follows, and the "e" would be one. The UTF-16 string needs its length given, since its third
    // byte is followed by a zero that would end it: 2 bytes of byte order mark plus 7 characters
    // of 2 bytes make 16. In Windows-1252, 0x93 and 0x94 are the curly quotes and 0xE9 is the
    // accented e.
    const Case cases[] = {
        {"UTF-8",
         "one\nzwei gr\xC3\xB6\xC3\x9F"
         "e\n",
         "",
         QString::fromUtf8("zwei gr\xC3\xB6\xC3\x9F"
                           "e")},
        {"Windows-1252", "one\n\x93quoted\x94 caf\xE9\n", "  (Windows-1252)",
         QString::fromUtf8("\xE2\x80\x9Cquoted\xE2\x80\x9D caf\xC3\xA9")},
        {"UTF-16 LE", std::string("\xFF\xFEo\0n\0e\0\n\0t\0w\0o\0", 16), "  (UTF-16 LE)", "two"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same name is rewritten for each case, so the caption differs between rounds by the
        // encoding note alone.
        const std::string path = file("enc.txt", QByteArray::fromStdString(c.bytes));
        form->OpenTextViewer(path);
        EXPECT_EQ(form->PanelTextViewer->PanelTextViewerTop->caption().toStdString(),
                  path + c.note);
        // Reading the second line also checks that the line break was found in that encoding; in
        // UTF-16 it is two bytes wide.
        EXPECT_EQ(form->PanelTextViewer->MemoTextViewer->view().blockText(1), c.second);
        form->CloseTopPopup();
    }
}

TEST_F(TextViewerTest, EmptyAndUnreadableFilesShowThePathAndWhy) {
    struct Case {
        const char* name;
        std::string path;
        std::string caption;
    };
    // Kept in a variable because the case uses the path twice: a 0-byte file shows its bare path
    // with no reason after it.
    const std::string empty = file("empty.txt", "");
    // This path is built but no file is written there, which gives the system's "No such file"
    // error.
    const std::string missing = (dir.path() + "/gone.log").toStdString();
    const Case cases[] = {
        {"0-byte file", empty, empty},
        {"missing file", missing, missing + "  (No such file or directory)"},
        {"a folder", dir.path().toStdString(), dir.path().toStdString() + "  (Is a directory)"},
    };
    for (const Case& c : cases) {
        form->OpenTextViewer(c.path);
        EXPECT_FALSE(form->PanelTextViewer->isHidden()) << c.name;
        EXPECT_EQ(form->PanelTextViewer->PanelTextViewerTop->caption().toStdString(), c.caption)
            << c.name;
        // A 0-byte file has no blocks at all, not one empty block, so it looks the same here as a
        // file that failed to open.
        EXPECT_EQ(form->PanelTextViewer->MemoTextViewer->view().blockCount(), 0u) << c.name;
        // The reason for a failure belongs in the caption alone: neither the model's error nor a
        // message box may carry it.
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
    // The lambdas only capture by reference here; they run inside the loop, once the viewer is
    // open.
    const Case cases[] = {
        {"esc", [&] { key(Qt::Key_Escape); }},
        {"ctrl", [&] { key(Qt::Key_Control); }},
        {"close button", [&] { press(form->PanelTextViewer->PanelTextClose); }},
        {"close button, right",
         [&] { press(form->PanelTextViewer->PanelTextClose, Qt::RightButton); }},
    };
    for (const Case& c : cases) {
        // Closing may leave the focus elsewhere, so each round puts it back in the search field,
        // where the Esc and Ctrl cases send their keys.
        form->MemoSearch->setFocus();
        form->OpenTextViewer(path);
        c.close();
        EXPECT_TRUE(form->PanelTextViewer->isHidden()) << c.name;
        // A hidden panel is not enough: the view must have let go of its file as well.
        EXPECT_FALSE(form->PanelTextViewer->MemoTextViewer->view().isOpen()) << c.name;
    }
}

TEST_F(TextViewerTest, ClickedIntoCtrlCCopiesAndCtrlDoesNotClose) {
    const std::string path = file("copy.txt", "copy me\nand me\n");
    form->OpenTextViewer(path);
    // The click moves the focus into the viewer, so the keys below go to the text and not to the
    // rest of the window.
    QTest::mouseClick(form->PanelTextViewer->MemoTextViewer, Qt::LeftButton, {}, {2, 2});
    ASSERT_TRUE(form->PanelTextViewer->MemoTextViewer->hasFocus());
    key(Qt::Key_A, Qt::ControlModifier);
    key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_FALSE(form->PanelTextViewer->isHidden());
    // Select all includes the final line break, so the clipboard equals the file byte for byte.
    EXPECT_EQ(platform.clipboard, "copy me\nand me\n");
    // Here Ctrl alone leaves the focused viewer open. TextViewerFocusTest, which adds two setting
    // lines, expects the opposite.
    key(Qt::Key_Control);
    EXPECT_FALSE(form->PanelTextViewer->isHidden());
    key(Qt::Key_Escape);
    EXPECT_TRUE(form->PanelTextViewer->isHidden());
}

// Ctrl in the explorer, on a real folder.
class TextViewerExplorerTest : public BrowserTest {
protected:
    std::string root;

    // Extra lines for the links file. SetUp() calls this, not a constructor, so a subclass's
    // override is already in effect.
    virtual std::vector<std::string> settingLines() const { return {}; }

    // The order matters: the folder and its files exist before the explorer lists them, and the
    // links are written before start(). Then the folder's entry is selected and Right opens the
    // explorer on it, which is where each test begins.
    void SetUp() override {
        root = text::str(dir.path()) + "/files";
        ASSERT_TRUE(QDir().mkpath(text::qs(root)));
        for (const char* name : {"a.json", "b.css", "c.csv", "d.shtml", "e.md", "f.xml", "g.log"}) {
            QFile f(text::qs(root + "/" + name));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(QByteArray("text of ") + name + "\n");
        }
        std::vector<std::string> lines = sampleLinks();
        // Makes the temporary folder an entry of its own, so selectPath(root) has something to
        // select.
        lines.push_back(root + "^.dir^0^22.04.03 10:00:00^");
        for (const std::string& l : settingLines()) lines.push_back(l);
        writeLinks(lines);
        start();
        selectPath(root);
        key(Qt::Key_Right);
        ASSERT_FALSE(form->PanelFiles->isHidden());
    }
    // Selects by name, so tests need not know the listing order. FAIL() returns from this helper
    // only: the calling test is marked as failed but runs on with the earlier selection.
    void select(const std::string& name) {
        for (int i = 0; i < form->PanelFiles->explorer.files.count(); ++i)
            if (form->PanelFiles->explorer.files.name(i) == name)
                return form->PanelFiles->SelectEntry(i);
        FAIL() << name;
    }
};

TEST_F(TextViewerExplorerTest, CtrlOpensTextFilesOnly) {
    struct Case {
        const char* name;
        bool opens;
    };
    // .json holds ".JS", .css and .csv ".CS", .shtml ".SH"; .md and .xml none of the entries.
    const Case cases[] = {{"a.json", true}, {"b.css", true},  {"c.csv", true}, {"d.shtml", true},
                          {"e.md", false},  {"f.xml", false}, {"g.log", true}};
    for (const Case& c : cases) {
        select(c.name);
        key(Qt::Key_Control);
        EXPECT_EQ(!form->PanelTextViewer->isHidden(), c.opens) << c.name;
        // Nothing opened, so there is nothing to close; a second Ctrl belongs only to the rounds
        // that opened the viewer.
        if (!c.opens) continue;
        EXPECT_EQ(text::str(form->PanelTextViewer->PanelTextViewerTop->caption()),
                  root + "/" + c.name);
        // The file holds "text of a.json" and a line break; blockText() gives the line without the
        // break.
        EXPECT_EQ(form->PanelTextViewer->MemoTextViewer->view().blockText(0),
                  QString("text of ") + c.name);
        key(Qt::Key_Control);  // Ctrl again closes
        EXPECT_TRUE(form->PanelTextViewer->isHidden()) << c.name;
        EXPECT_FALSE(form->PanelFiles->isHidden()) << c.name;
    }
}

TEST_F(TextViewerExplorerTest, UpAndDownMoveTheExplorerBehindWhileTheTextStays) {
    select("a.json");
    key(Qt::Key_Control);
    ASSERT_FALSE(form->PanelTextViewer->isHidden());
    // Read after the viewer opened, so the steps below are measured from the entry whose text is
    // showing.
    const int index = form->PanelFiles->explorer.filesIndex;
    key(Qt::Key_Down);
    EXPECT_EQ(form->PanelFiles->explorer.filesIndex, index + 1);
    EXPECT_EQ(std::string(pathparts::nameOf(form->PanelFiles->explorer.filesSelected)), "b.css");
    key(Qt::Key_Up);
    key(Qt::Key_Up);
    // a.json has to be the first entry for this: Down goes from 0 to 1, the first Up back to 0,
    // and the second wraps to count() - 1.
    EXPECT_EQ(form->PanelFiles->explorer.filesIndex,
              form->PanelFiles->explorer.files.count() - 1);  // wraps
    EXPECT_FALSE(form->PanelTextViewer->isHidden());
    // The explorer's selection has moved twice over by now; the view and the title must still name
    // the file that was opened.
    EXPECT_EQ(form->PanelTextViewer->MemoTextViewer->view().path(), root + "/a.json");
    EXPECT_EQ(text::str(form->PanelTextViewer->PanelTextViewerTop->caption()), root + "/a.json");
    key(Qt::Key_Escape);
    EXPECT_TRUE(form->PanelTextViewer->isHidden());
    EXPECT_FALSE(form->PanelFiles->isHidden());  // one layer per press
}

// With the delivered settings the text takes the focus when the viewer opens: its own keys
// work at once, Ctrl+A and Ctrl+C copy, Ctrl alone closes it, and the focus goes back.
class TextViewerFocusTest : public TextViewerExplorerTest {
protected:
    std::vector<std::string> settingLines() const override {
        return {"yes^-settings-Enable-Text-Viewer-Keys", "yes^-settings-Text-Viewer-Focus"};
    }
    // Shares its name with the namespace text. A name before :: is looked up among namespaces and
    // types only, so text::str still works inside this class.
    TextViewBox* text() { return form->PanelTextViewer->MemoTextViewer; }
    // A real key event to whatever has the focus, press and release, as the user types it.
    void type(int k, Qt::KeyboardModifiers m = {}) {
        // Unlike key(), this has no fallback to the window: some widget must have the focus.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(k), m);
    }
};

TEST_F(TextViewerFocusTest, OpenedByCtrlTheViewerHasItsKeysAtOnce) {
    struct Case {
        const char* name;
        int key;
        Qt::KeyboardModifiers mods;
        std::function<bool()> done;
    };
    // The viewer opens afresh in each round, so n finds no search to step through and opens the
    // search box instead.
    const Case cases[] = {
        {"/ searches",
         Qt::Key_Slash,
         {},
         [&] { return text()->prompt() == TextViewBox::Prompt::Search; }},
        {": goes to a line", Qt::Key_Colon, Qt::ShiftModifier,
         [&] { return text()->prompt() == TextViewBox::Prompt::Line; }},
        {"n asks what to find",
         Qt::Key_N,
         {},
         [&] { return text()->prompt() == TextViewBox::Prompt::Search; }},
        {"F follows", Qt::Key_F, Qt::ShiftModifier, [&] { return text()->following(); }},
    };
    for (const Case& c : cases) {
        select("g.log");
        // Remembered so that the end of the round can check that the focus returned to this very
        // widget.
        QWidget* before = QApplication::focusWidget();
        ASSERT_NE(before, nullptr);
        type(Qt::Key_Control);
        ASSERT_FALSE(form->PanelTextViewer->isHidden()) << c.name;
        EXPECT_TRUE(text()->hasFocus()) << c.name;
        type(c.key, c.mods);
        EXPECT_TRUE(c.done()) << c.name;
        // Closes the whole viewer in one go. Esc would not do for the rounds with a prompt open,
        // as it takes away the prompt first.
        form->CloseTopPopup();
        EXPECT_TRUE(form->PanelTextViewer->isHidden()) << c.name;
        EXPECT_EQ(QApplication::focusWidget(), before) << c.name;
    }
}

TEST_F(TextViewerFocusTest, CtrlWithAKeyCopiesAndCtrlAloneCloses) {
    select("g.log");
    QWidget* before = QApplication::focusWidget();
    type(Qt::Key_Control);
    ASSERT_TRUE(text()->hasFocus());
    // Ctrl held over A and C, as a keyboard sends them.
    QTest::keyPress(QApplication::focusWidget(), Qt::Key_Control);
    // Sent between the press and the release of Ctrl, so that release must not count as Ctrl alone
    // and close the viewer.
    type(Qt::Key_A, Qt::ControlModifier);
    type(Qt::Key_C, Qt::ControlModifier);
    QTest::keyRelease(QApplication::focusWidget(), Qt::Key_Control, Qt::ControlModifier);
    EXPECT_FALSE(form->PanelTextViewer->isHidden());
    EXPECT_EQ(platform.clipboard, "text of g.log\n");
    // l lists the lines of the search, Esc leaves the list.
    text()->search({"text"});
    text()->waitForSearch();
    type(Qt::Key_L);
    EXPECT_TRUE(text()->listShown());
    type(Qt::Key_Escape);
    EXPECT_FALSE(text()->listShown());
    EXPECT_FALSE(form->PanelTextViewer->isHidden());
    // Held over a click, it was not Ctrl alone either.
    QTest::keyPress(QApplication::focusWidget(), Qt::Key_Control);
    QTest::mouseClick(text(), Qt::LeftButton, Qt::ControlModifier, {2, 2});
    QTest::keyRelease(QApplication::focusWidget(), Qt::Key_Control, Qt::ControlModifier);
    EXPECT_FALSE(form->PanelTextViewer->isHidden());
    // Pressed alone, Ctrl closes on its release.
    QTest::keyPress(QApplication::focusWidget(), Qt::Key_Control);
    EXPECT_FALSE(form->PanelTextViewer->isHidden());
    QTest::keyRelease(QApplication::focusWidget(), Qt::Key_Control, Qt::ControlModifier);
    EXPECT_TRUE(form->PanelTextViewer->isHidden());
    EXPECT_FALSE(form->PanelFiles->isHidden());
    // The focus goes back to where it was before opening, even though the text was clicked into
    // meanwhile.
    EXPECT_EQ(QApplication::focusWidget(), before);
}

}  // namespace
