// The text viewer's text area on its own: keys, wheel, mouse selection, copying through the
// platform's clipboard, the scroll bar and closing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <fstream>
#include <memory>

#include "app/platform_fake.h"
#include "app/text_view_box.h"

namespace {

// The members are destroyed in reverse order, and that order matters: the box goes first, then the
// platform it was given, then the folder with the file it shows.
class TextViewBoxTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    FakePlatform platform;
    std::unique_ptr<TextViewBox> box;

    // The temporary stream closes at the end of its statement, so the bytes are written before the
    // path is returned.
    std::string write(const std::string& bytes) {
        const std::string path = (dir.path() + "/f.txt").toStdString();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    // A 400 x 300 box showing path, its index complete.
    void show(const std::string& path) {
        box = std::make_unique<TextViewBox>(nullptr, "MemoTextViewer", platform);
        QFont font("DejaVu Sans");
        font.setPixelSize(14);
        box->setLook(font, 0x202020, 0xE0E0E0);
        box->resize(400, 300);
        box->show();
        // The wait lasts at most a second and its result is dropped. Only an active window can
        // give the box the focus that the mouse test checks.
        box->activateWindow();
        (void)QTest::qWaitForWindowActive(box.get(), 1000);
        box->openFile(path);
        box->waitForIndex();
    }

    static std::string numbered(int lines) {
        std::string text;
        for (int i = 0; i < lines; ++i) text += "line " + std::to_string(i) + "\n";
        return text;
    }

    QScrollBar* bar() { return box->findChild<QScrollBar*>(); }
};

TEST_F(TextViewBoxTest, KeysAndWheelScroll) {
    show(write(numbered(1000)));
    const int page = box->view().pageRows();
    struct Step {
        const char* name;
        std::function<void()> act;
        size_t top;
    };
    // The steps build on each other, so their order counts. With a page of 15 rows the top line
    // goes 15, 16, 15, 0, 985, 0, and then down by the lines of one wheel notch.
    const Step steps[] = {
        {"page down", [&] { QTest::keyClick(box.get(), Qt::Key_PageDown); }, size_t(page)},
        {"down", [&] { QTest::keyClick(box.get(), Qt::Key_Down); }, size_t(page + 1)},
        {"up", [&] { QTest::keyClick(box.get(), Qt::Key_Up); }, size_t(page)},
        {"page up", [&] { QTest::keyClick(box.get(), Qt::Key_PageUp); }, 0},
        {"ctrl end", [&] { QTest::keyClick(box.get(), Qt::Key_End, Qt::ControlModifier); },
         size_t(1000 - page)},
        {"ctrl home", [&] { QTest::keyClick(box.get(), Qt::Key_Home, Qt::ControlModifier); }, 0},
        {"wheel down a notch",
         [&] {
             QWheelEvent e(QPointF(10, 10), box->mapToGlobal(QPointF(10, 10)), {}, {0, -120},
                           Qt::NoButton, {}, Qt::NoScrollPhase, false);
             QApplication::sendEvent(box.get(), &e);
         },
         size_t(QApplication::wheelScrollLines())},
    };
    for (const Step& s : steps) {
        s.act();
        EXPECT_EQ(box->view().top().block, s.top) << s.name;
        EXPECT_EQ(static_cast<uint64_t>(bar()->value()), box->view().scrollPosition()) << s.name;
    }
    // The bar is exact: its end is the last page.
    EXPECT_TRUE(bar()->isVisible());
    EXPECT_EQ(bar()->maximum(), (1000 - page) * TextView::kSteps);
    bar()->setValue(bar()->maximum() / 2);
    EXPECT_EQ(box->view().top().block, static_cast<size_t>((1000 - page) / 2));
}

TEST_F(TextViewBoxTest, MouseSelectsAndCtrlCCopies) {
    show(write("alpha beta\ngamma delta\nepsilon\n"));
    const int h = box->view().rowHeight();
    // The drag runs from the left edge of the first row to a point right of the text in the
    // second, so the copy ends at "delta" without the line break after it.
    QTest::mousePress(box.get(), Qt::LeftButton, {}, {1, h / 2});
    QMouseEvent move(QEvent::MouseMove, QPointF(390, h + h / 2),
                     box->mapToGlobal(QPointF(390, h + h / 2)), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(box.get(), &move);
    QTest::mouseRelease(box.get(), Qt::LeftButton, {}, {390, h + h / 2});
    EXPECT_TRUE(box->hasFocus());
    QTest::keyClick(box.get(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(platform.clipboard, "alpha beta\ngamma delta");

    QTest::keyClick(box.get(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(box.get(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(platform.clipboard, "alpha beta\ngamma delta\nepsilon\n");
    // Everything fits: no bar.
    EXPECT_FALSE(bar()->isVisible());
}

TEST_F(TextViewBoxTest, CopyOverSixtyFourMegabytesShowsANotice) {
    const std::string path = write("");
    // The length is one byte past the limit, the smallest that must be refused. It is set before
    // show() because the box indexes the file as it opens.
    ASSERT_EQ(::truncate(path.c_str(), TextView::kMaxCopyBytes + 1), 0);  // sparse
    show(path);
    platform.clipboard = "before";
    QTest::keyClick(box.get(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(box.get(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(platform.clipboard, "before");
    EXPECT_EQ(box->notice(), TextViewBox::tooLargeNotice());
    QTest::keyClick(box.get(), Qt::Key_PageDown);
    EXPECT_TRUE(box->notice().isEmpty());
}

TEST_F(TextViewBoxTest, PaintsTheTextAndClosingEmptiesIt) {
    show(write("XXXXXXXX\n"));
    const QColor background(0x202020);
    // Any pixel in the first 100 columns of the top row that differs from the background counts as
    // ink. The look is set in show() with this same background colour.
    auto inkOnFirstRow = [&] {
        const QImage shot = box->grab().toImage();
        for (int x = 0; x < 100; ++x)
            for (int y = 0; y < box->view().rowHeight(); ++y)
                if (shot.pixelColor(x, y) != background) return true;
        return false;
    };
    // Without ink here first, the blank row after closing would prove nothing.
    EXPECT_TRUE(inkOnFirstRow());
    box->closeFile();
    EXPECT_FALSE(box->view().isOpen());
    EXPECT_FALSE(inkOnFirstRow());
}

}  // namespace
