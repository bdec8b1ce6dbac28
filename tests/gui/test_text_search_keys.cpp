// The text viewer's own keys once it is clicked into: the search box and its modes, next and
// previous match, the marks on screen, the list of matching lines, going to a line, follow,
// and Esc one layer at a time; in the window, the keys it takes from the key table.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>

#include "app/platform_fake.h"
#include "app/text_view_box.h"
#include "browser_fixture.h"

namespace {

// Holds a viewer on its own, without the main window, over a file in a temporary directory. A test
// calls write() first and show() second, then sends keys to whatever has the focus. Indexing and
// searching finish on their own time, so results are read only after waitForIndex() or
// waitForSearch().
class SearchKeysTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    FakePlatform platform;
    std::unique_ptr<TextViewBox> box;
    std::string path = (dir.path() + "/log.txt").toStdString();

    // The temporary stream closes at the end of the statement, so the bytes are in the file before
    // the next call. Binary mode keeps each newline a single byte, which lets offsets in the
    // string serve as offsets in the file.
    void write(const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

    // Builds a fresh viewer, opens the file and waits for its index, then gives the viewer the
    // focus. Without the focus, key() and type() would have no proper target.
    void show() {
        box = std::make_unique<TextViewBox>(nullptr, "MemoTextViewer", platform);
        QFont font("DejaVu Sans");
        font.setPixelSize(14);
        box->setLook(font, 0x202020, 0xE0E0E0);
        box->resize(500, 300);
        box->show();
        // Keyboard focus depends on the window being active. The wait lasts at most a second and
        // its result is ignored.
        box->activateWindow();
        (void)QTest::qWaitForWindowActive(box.get(), 1000);
        box->openFile(path);
        box->waitForIndex();
        box->setFocus();
    }

    // Types into whatever has the focus now, as the user would.
    void type(const QString& text) { QTest::keyClicks(QApplication::focusWidget(), text); }
    // Looks up the focus on each call, so after a slash the keys go to the search box and after
    // Return to the text again.
    void key(int k, Qt::KeyboardModifiers m = {}) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(k), m);
    }

    std::string selected() {
        std::string s;
        box->view().copySelection(s);
        return s;
    }
    // The anchor lies behind the caret or ahead of it depending on the direction of the selection;
    // the smaller of the two is the start either way.
    uint64_t selectionStart() { return std::min(box->view().anchor(), box->view().caret()); }

    // Lines "line N" with "hit N" on every tenth.
    static std::string numbered(int lines) {
        // For 500 lines this gives 50 hits, from "hit 10" to "hit 500", with one match on each of
        // those lines.
        std::string text;
        for (int i = 1; i <= lines; ++i)
            text += (i % 10 == 0 ? "hit " : "line ") + std::to_string(i) + "\n";
        return text;
    }
};

TEST_F(SearchKeysTest, SlashSearchesAndNextPreviousMoveTheSelection) {
    const std::string text = numbered(500);
    write(text);
    show();
    QTest::keyClick(box.get(), Qt::Key_Slash, {}, -1);
    ASSERT_EQ(box->prompt(), TextViewBox::Prompt::Search);
    ASSERT_TRUE(box->input()->hasFocus());
    EXPECT_TRUE(box->focusWithin());
    type("hit");
    key(Qt::Key_Return);
    // The search runs on after Return, so the status and selection are settled only once this
    // comes back.
    box->waitForSearch();
    EXPECT_EQ(box->prompt(), TextViewBox::Prompt::None);
    EXPECT_TRUE(box->hasFocus());
    EXPECT_EQ(box->searchStatus(), "50 matches on 50 lines");
    EXPECT_EQ(selected(), "hit");
    EXPECT_EQ(selectionStart(), text.find("hit 10\n"));

    struct Step {
        const char* name;
        int key;
        Qt::KeyboardModifiers mods;
        // Null for a step that only moves the view and has no match to compare.
        const char* line;
    };
    // Each step starts where the one before left off: forward from 10 to 20, 30 and 40, back to
    // 30, 20 and 10. The jump to the end then makes the next backward step land on 500, not on a
    // match before 10.
    const Step steps[] = {
        {"n", Qt::Key_N, {}, "hit 20\n"},
        {"enter", Qt::Key_Return, {}, "hit 30\n"},
        {"f3", Qt::Key_F3, {}, "hit 40\n"},
        {"N", Qt::Key_N, Qt::ShiftModifier, "hit 30\n"},
        {"shift enter", Qt::Key_Return, Qt::ShiftModifier, "hit 20\n"},
        {"shift f3", Qt::Key_F3, Qt::ShiftModifier, "hit 10\n"},
        {"G then N", Qt::Key_G, Qt::ShiftModifier, nullptr},
        {"N from the end", Qt::Key_N, Qt::ShiftModifier, "hit 500\n"},
    };
    for (const Step& s : steps) {
        key(s.key, s.mods);
        if (!s.line) continue;
        EXPECT_EQ(selectionStart(), text.find(s.line)) << s.name;
        // The selected match is on screen.
        const TextView::Pos at = *box->view().posOf(selectionStart());
        // The visible blocks run from the top one up to, but not including, top plus pageRows().
        EXPECT_GE(at.block, box->view().top().block) << s.name;
        EXPECT_LT(at.block, box->view().top().block + box->view().pageRows()) << s.name;
    }
    key(Qt::Key_N);
    EXPECT_EQ(selectionStart(), text.find("hit 500\n"));  // nothing below: stays
    EXPECT_TRUE(box->searchStatus().endsWith("No match below"))
        << box->searchStatus().toStdString();
}

TEST_F(SearchKeysTest, CtrlFAnyCaseAndRegularExpressionsAndTheirErrors) {
    write("Alpha\nALPHA beta\nalpha 42\n");
    show();
    key(Qt::Key_F, Qt::ControlModifier);
    ASSERT_EQ(box->prompt(), TextViewBox::Prompt::Search);
    key(Qt::Key_I, Qt::ControlModifier);  // any case
    type("alpha");
    key(Qt::Key_Return);
    box->waitForSearch();
    EXPECT_EQ(box->searchStatus(), "3 matches on 3 lines");

    key(Qt::Key_Slash);
    key(Qt::Key_R, Qt::ControlModifier);  // regular expression, still any case
    EXPECT_TRUE(
        box->findChild<QLabel*>("TextViewerPromptLabel")->text().contains("Regex (any case)"));
    key(Qt::Key_A, Qt::ControlModifier);
    type("alpha (\\d+");
    key(Qt::Key_Return);
    EXPECT_TRUE(box->searchStatus().startsWith("Invalid regular expression: "))
        << box->searchStatus().toStdString();
    EXPECT_EQ(box->prompt(), TextViewBox::Prompt::Search);  // left open to mend the pattern
    EXPECT_EQ(box->view().marks(), nullptr);
    type(")");
    key(Qt::Key_Return);
    box->waitForSearch();
    EXPECT_EQ(box->searchStatus(), "1 match on 1 line");
    EXPECT_EQ(selected(), "alpha 42");
}

TEST_F(SearchKeysTest, MatchesOnScreenAreMarked) {
    write("plain row\nthe needle row\nplain row\n");
    show();
    // show() sets the font and two colours but not the mark colour, so the default one is expected
    // on screen.
    const QColor mark = TextViewLook{}.mark;
    // Reads the marks from the painted picture, not from the view's data: a row counts as marked
    // when at least one pixel along its middle has exactly the mark colour.
    auto markedRows = [&] {
        const QImage shot = box->grab().toImage();
        std::vector<int> rows;
        const int h = box->view().rowHeight();
        for (int r = 0; r < 3; ++r) {
            int count = 0;
            const int y = r * h + h / 2;  // the middle of the row: its neighbours' edges stay out
            for (int x = 0; x < 300; ++x) count += shot.pixelColor(x, y) == mark;
            if (count > 0) rows.push_back(r);
        }
        return rows;
    };
    EXPECT_TRUE(markedRows().empty());
    box->search({"needle"});
    box->waitForSearch();
    EXPECT_EQ(markedRows(), std::vector<int>{1});
    ASSERT_EQ(box->view().marksOf(1).size(), 1u);
    // Offsets count from the start of the file, and the end is exclusive. "plain row\n" takes 10
    // bytes and "the " another 4, so the six letters of the match cover 14 up to 20.
    EXPECT_EQ(box->view().marksOf(1)[0], (MatchFound{14, 20}));
    key(Qt::Key_Escape);  // clears the search and its marks
    EXPECT_TRUE(markedRows().empty());
    EXPECT_TRUE(box->searchStatus().isEmpty());
}

TEST_F(SearchKeysTest, TheCountSaysOneMatchAndOneLineInTheSingular) {
    struct Case {
        const char* text;
        const char* status;
    };
    const Case cases[] = {
        {"one hit\n", "1 match on 1 line"},
        {"hit and hit\n", "2 matches on 1 line"},
        {"hit\nno\nhit, hit\n", "3 matches on 2 lines"},
        {"none here\n", "0 matches on 0 lines"},
    };
    for (const Case& c : cases) {
        write(c.text);
        show();
        box->search({"hit"});
        box->waitForSearch();
        EXPECT_EQ(box->searchStatus(), c.status) << c.text;
    }
}

// The status strip takes the bottom row: the file's last line shows whole above it, at the
// end, while followed and when a step lands on it.
TEST_F(SearchKeysTest, TheLastLineShowsAboveTheStatusStrip) {
    std::string text;
    for (int i = 1; i < 300; ++i) text += (i == 296 ? "hit " : "line ") + std::to_string(i) + "\n";
    text += "the last hit\n";
    const QColor mark = TextViewLook{}.mark;
    // The rows of the box that show the mark colour, as runs: top and height.
    auto markBands = [&] {
        const QImage shot = box->grab().toImage();
        std::vector<std::pair<int, int>> bands;
        bool inBand = false;
        for (int y = 0; y < shot.height(); ++y) {
            bool marked = false;
            for (int x = 0; x < shot.width() && !marked; ++x)
                marked = shot.pixelColor(x, y) == mark;
            if (marked && !inBand) bands.push_back({y, 0});
            if (marked) ++bands.back().second;
            inBand = marked;
        }
        return bands;
    };
    struct Case {
        const char* name;
        std::function<void()> act;
        bool lastMarked;  // a step selects it instead
    };
    const Case cases[] = {
        {"at the end", [&] { key(Qt::Key_G, Qt::ShiftModifier); }, true},
        {"followed", [&] { key(Qt::Key_F, Qt::ShiftModifier); }, true},
        {"stepped to",
         [&] {
             key(Qt::Key_N);
             key(Qt::Key_N);
             ASSERT_EQ(selected(), "hit");
             ASSERT_EQ(selectionStart(), text.size() - 4);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write(text);
        show();
        box->search({"hit"});
        box->waitForSearch();
        c.act();
        ASSERT_FALSE(box->searchStatus().isEmpty());  // the strip shows
        const int h = box->view().rowHeight();
        const int stripTop = box->height() - h;
        EXPECT_LE(box->view().pageRows() * h, stripTop);
        const size_t last = box->view().blockCount() - 1;
        EXPECT_GE(last, box->view().top().block);
        EXPECT_LT(last - box->view().top().block, static_cast<size_t>(box->view().pageRows()));
        const auto bands = markBands();
        ASSERT_EQ(bands.size(), c.lastMarked ? 2u : 1u);
        if (!c.lastMarked) continue;
        // As tall as the mark of a line in the middle, and clear of the strip.
        EXPECT_EQ(bands[1].second, bands[0].second);
        EXPECT_LE(bands[1].first + bands[1].second, stripTop);
    }
}

TEST_F(SearchKeysTest, EscOneLayerAtATime) {
    write(numbered(50));
    show();
    // Counts the requests to close. The viewer only emits the signal, so the box is still there to
    // be examined afterwards.
    QSignalSpy closing(box.get(), &TextViewBox::closeRequested);
    key(Qt::Key_Slash);
    key(Qt::Key_Escape);  // the box
    EXPECT_EQ(box->prompt(), TextViewBox::Prompt::None);
    EXPECT_TRUE(box->hasFocus());
    box->search({"hit"});
    box->waitForSearch();
    box->showList(true);
    key(Qt::Key_Escape);  // the list
    EXPECT_FALSE(box->listShown());
    // Closing the list leaves the search in place; it takes an Esc of its own.
    EXPECT_NE(box->currentSearch(), nullptr);
    key(Qt::Key_Escape);  // the search
    EXPECT_EQ(box->currentSearch(), nullptr);
    // Three layers are gone by now, and none of those keys may have asked for the viewer to close.
    EXPECT_EQ(closing.count(), 0);
    key(Qt::Key_Escape);  // the viewer
    EXPECT_EQ(closing.count(), 1);
}

TEST_F(SearchKeysTest, ListOfMatchingLinesShowsALineInTheText) {
    const std::string text = numbered(300);
    write(text);
    show();
    box->search({"hit"});
    box->waitForSearch();
    key(Qt::Key_L);
    ASSERT_TRUE(box->listShown());
    // The list counts from 0, so entry 0 is "hit 10", and two steps down reach entry 2, "hit 30".
    EXPECT_EQ(box->list().current(), 0u);
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    key(Qt::Key_Return);
    EXPECT_FALSE(box->listShown());
    EXPECT_EQ(selectionStart(), text.find("hit 30\n"));

    // A click on a row shows its line too.
    key(Qt::Key_L);
    ASSERT_TRUE(box->listShown());
    const int h = box->view().rowHeight();
    // The middle of the fifth visible row, counting rows from the top of the box at the height of
    // a text row.
    QTest::mouseClick(box.get(), Qt::LeftButton, {}, {50, 4 * h + h / 2});
    EXPECT_FALSE(box->listShown());
    EXPECT_EQ(selectionStart(),
              text.find("hit " + std::to_string(10 * (box->list().current() + 1)) + "\n"));
    EXPECT_EQ(box->list().current(), box->list().top() + 4);
}

TEST_F(SearchKeysTest, GoToLineStartAndEnd) {
    write(numbered(1000));
    show();
    key(Qt::Key_Colon, Qt::ShiftModifier);
    ASSERT_EQ(box->prompt(), TextViewBox::Prompt::Line);
    type("640");
    key(Qt::Key_Return);
    EXPECT_EQ(box->view().topLine(), 640u);
    key(Qt::Key_G, Qt::ShiftModifier);
    EXPECT_TRUE(box->view().atEnd());
    key(Qt::Key_G);
    EXPECT_EQ(box->view().topLine(), 1u);
    key(Qt::Key_G, Qt::ControlModifier);
    ASSERT_EQ(box->prompt(), TextViewBox::Prompt::Line);
    type("12x");  // not a number: nothing moves
    key(Qt::Key_Return);
    EXPECT_EQ(box->view().topLine(), 1u);
    EXPECT_EQ(box->prompt(), TextViewBox::Prompt::None);
}

TEST_F(SearchKeysTest, FollowShowsAppendedLinesAndSaysWhenTheFileIsReplaced) {
    write(numbered(100));
    show();
    key(Qt::Key_F, Qt::ShiftModifier);
    ASSERT_TRUE(box->following());
    box->waitForIndex();
    EXPECT_TRUE(box->view().atEnd());
    std::ofstream(path, std::ios::binary | std::ios::app) << "appended line\n";
    // Running the check by hand spares the test from waiting for the timer. The new lines still
    // have to be indexed before the view shows them.
    box->checkFile();  // what the follow timer runs
    box->waitForIndex();
    EXPECT_TRUE(box->view().atEnd());
    // The newline that ends the file adds no empty block, so the last block is the appended text.
    EXPECT_EQ(box->view().blockText(box->view().blockCount() - 1), "appended line");
    EXPECT_TRUE(box->notice().isEmpty());

    const std::string other = path + ".1";
    std::ofstream(other, std::ios::binary) << "fresh\n";
    // Puts a different file under the same path, as a log rotation does. The viewer has to start
    // over with the new content and say so, whereas the append above gave no notice.
    std::rename(other.c_str(), path.c_str());
    box->checkFile();
    box->waitForIndex();
    EXPECT_EQ(box->notice(), TextViewBox::replacedNotice());
    EXPECT_EQ(box->view().blockText(0), "fresh");
    key(Qt::Key_F, Qt::ShiftModifier);
    EXPECT_FALSE(box->following());
}

// A followed log removed and written anew, as some programs rotate theirs: the old text
// stays while the name names nothing, then the new file shows at its end, and G works.
TEST_F(SearchKeysTest, FollowShowsTheFileWrittenAnewAfterItWasRemoved) {
    write(numbered(300));
    show();
    key(Qt::Key_F, Qt::ShiftModifier);
    ASSERT_TRUE(box->following());
    const size_t before = box->view().blockCount();
    ASSERT_EQ(std::remove(path.c_str()), 0);
    box->checkFile();  // what the follow timer runs
    EXPECT_EQ(box->notice(), TextViewBox::removedNotice());
    EXPECT_EQ(box->view().blockCount(), before);
    EXPECT_TRUE(box->view().atEnd());

    write(numbered(50) + "the new last line\n");
    box->checkFile();
    box->waitForIndex();
    EXPECT_EQ(box->notice(), TextViewBox::replacedNotice());
    ASSERT_EQ(box->view().blockCount(), 51u);
    EXPECT_EQ(box->view().blockText(50), "the new last line");
    EXPECT_TRUE(box->view().atEnd());
    EXPECT_TRUE(box->following());
    key(Qt::Key_G);
    key(Qt::Key_G, Qt::ShiftModifier);
    EXPECT_TRUE(box->view().atEnd());
    EXPECT_EQ(box->view().topLine(), box->view().lineNumberOf(box->view().lastTopBlock()));
}

// In the window, with the delivered setting that gives the focused viewer its keys.
class WindowSearchKeysTest : public FormTest {
protected:
    void SetUp() override {
        std::vector<std::string> lines = sampleLinks();
        // Made in place: GCC 12 misreads the move of a short string into the vector.
        lines.emplace_back("yes^-settings-Enable-Text-Viewer-Keys");
        writeLinks(lines);
        start();
    }
};

TEST_F(WindowSearchKeysTest, FocusedViewerKeepsEscEnterAndF3) {
    const QString file = dir.path() + "/w.log";
    std::ofstream(file.toStdString(), std::ios::binary) << "one hit\ntwo\nthree hit\n";
    form->OpenTextViewer(file.toStdString());
    // The viewer takes the focus by a click, and the keys below belong to it only while it has the
    // focus.
    QTest::mouseClick(form->PanelTextViewer->MemoTextViewer, Qt::LeftButton, {}, {2, 2});
    ASSERT_TRUE(form->PanelTextViewer->MemoTextViewer->hasFocus());
    auto key = [&](int k, Qt::KeyboardModifiers m = {}) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(k), m);
    };
    key(Qt::Key_Slash);
    QTest::keyClicks(QApplication::focusWidget(), "hit");
    // The box goes from "hit" to "hi" and back to "hit". If the key went elsewhere, the box would
    // hold "hitt", which matches nothing.
    key(Qt::Key_Backspace);  // edits the box, not the explorer
    QTest::keyClicks(QApplication::focusWidget(), "t");
    key(Qt::Key_Return);
    form->PanelTextViewer->MemoTextViewer->waitForSearch();
    EXPECT_EQ(form->PanelTextViewer->MemoTextViewer->searchStatus(), "2 matches on 2 lines");
    key(Qt::Key_F3);
    EXPECT_TRUE(platform.openedUrls.empty());  // no web search
    // F3 moved on from the first match at 4 to the second: 8 bytes of "one hit\n", 4 of "two\n"
    // and 6 of "three " make 18.
    EXPECT_EQ(std::min(form->PanelTextViewer->MemoTextViewer->view().anchor(),
                       form->PanelTextViewer->MemoTextViewer->view().caret()),
              18u);
    // Pressing Ctrl alone must leave the viewer open.
    key(Qt::Key_Control);
    EXPECT_FALSE(form->PanelTextViewer->isHidden());
    key(Qt::Key_Escape);  // the search first
    EXPECT_FALSE(form->PanelTextViewer->isHidden());
    EXPECT_EQ(form->PanelTextViewer->MemoTextViewer->currentSearch(), nullptr);
    key(Qt::Key_Escape);  // then the viewer
    EXPECT_TRUE(form->PanelTextViewer->isHidden());
}

}  // namespace
