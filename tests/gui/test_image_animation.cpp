// Animated pictures in the image viewer: the first frame at once, frames on the fake clock,
// pause and single steps by key, and stepping away stops the animation.
#include <QDir>
#include <QImageWriter>
#include <QTest>
#include <fstream>

#include "../unit/gif_fixture.h"
#include "image_zoom_fixture.h"

namespace {

// Writes a small GIF into a folder, opens it through the file panel and reads the frame on show by
// its colour, while the tests move the clock by hand. Frame n of the default GIF is painted in
// entry n of this table, so one index gives expectColour both the frame number and the colour to
// look for. Changing the order here or in the frame list breaks that match.
constexpr std::array<QRgb, 4> kTable = {qRgb(200, 0, 0), qRgb(0, 200, 0), qRgb(0, 0, 200),
                                        qRgb(250, 250, 250)};

// Every test calls startOnAnimation first, as the other helpers read the open viewer and file
// panel. Keys and clock moves are followed by settle() wherever the picture itself is then
// checked.
class ImageAnimationTest : public BrowserTest {
protected:
    std::string root;

    // a.txt, anim.gif (red 100 ms, green 200 ms, blue 300 ms, for ever), still.png, z.txt
    void startOnAnimation(const QByteArray& gif = animatedGif(8, 6, kTable,
                                                              {{0, 10}, {1, 20}, {2, 30}})) {
        root = text::str(dir.path()) + "/pics";
        ASSERT_TRUE(QDir().mkpath(text::qs(root)));
        // Each pair in the frame list is a colour index and a delay in hundredths of a second: {1,
        // 20} is green for 200 ms. Binary mode keeps the bytes as they are, and the temporary
        // stream closes the file before the window starts.
        std::ofstream(root + "/anim.gif", std::ios::binary) << gif.toStdString();
        ASSERT_TRUE(
            QImageWriter(text::qs(root + "/still.png"), "png").write(coordinatePicture(300, 200)));
        QFile(text::qs(root + "/a.txt")).open(QIODevice::WriteOnly);
        QFile(text::qs(root + "/z.txt")).open(QIODevice::WriteOnly);
        std::vector<std::string> lines = sampleLinks();
        lines.push_back(root + "^.dir^0^22.04.03 10:00:00^");
        writeLinks(lines);
        start();
        selectPath(root);
        key(Qt::Key_Right);
        ASSERT_FALSE(form->PanelFiles->isHidden());
        // Found by name, so the test does not depend on the row the panel gives it.
        for (int i = 0; i < form->PanelFiles->explorer.files.count(); ++i)
            if (form->PanelFiles->explorer.files.name(i) == "anim.gif")
                form->PanelFiles->SelectEntry(i);
        key(Qt::Key_Control);
        settle();
        ASSERT_TRUE(viewer().isOpen());
    }
    ImageViewerPane& viewer() { return *form->PanelImageViewer; }
    void settle() { viewer().finishImageWork(); }
    // Time passes on the fake clock only; the frames in hand are put on show.
    void later(int ms) {
        // The clock moves first, so that settle() finds the frame that is now due.
        platform.clock = platform.clock.addMSecs(ms);
        settle();
    }
    // Above the middle, which a notice covers.
    QRgb middle() {
        const QImage& s = viewer().ImageViewer->image();
        return s.pixel(s.width() / 2, s.height() / 4);
    }
    void expectColour(int frame, const char* what) {
        EXPECT_EQ(viewer().animationFrame(), frame) << what;
        // The expected frame indexes the table, so it must be 0 to 3. A tolerance of 2 per channel
        // cannot confuse entries, which lie at least 50 apart in some channel.
        const QRgb c = middle(), want = kTable[size_t(frame)];
        EXPECT_TRUE(std::abs(qRed(c) - qRed(want)) <= 2 &&
                    std::abs(qGreen(c) - qGreen(want)) <= 2 &&
                    std::abs(qBlue(c) - qBlue(want)) <= 2)
            << what << std::hex << " got " << c;
    }
    std::string selectedName() const {
        return std::string(pathparts::nameOf(form->PanelFiles->explorer.filesSelected));
    }
};

TEST_F(ImageAnimationTest, FirstFrameAtOnceThenEachFrameAfterItsDelay) {
    startOnAnimation();
    EXPECT_TRUE(viewer().animating());
    expectColour(0, "at once");
    // 99 + 1 ms ends red, 199 + 1 ends green and 300 ends blue, so one round takes 600 ms.
    later(99);
    expectColour(0, "a millisecond early");
    later(1);
    expectColour(1, "after 100 ms");
    later(199);
    expectColour(1, "green shows 200 ms");
    later(1);
    expectColour(2, "then blue");
    later(300);
    expectColour(0, "and round again");
    EXPECT_NE(viewer().shownCaption().find("anim.gif"), std::string::npos);
}

// Tiny frames on a large canvas: the caption tells the canvas, as every frame covers it.
TEST_F(ImageAnimationTest, TheCaptionTellsTheCanvasOfTinyFrames) {
    startOnAnimation(animatedGif(3000, 3000, kTable, {{0, 10}, {1, 20}}, 0, QSize(1, 1)));
    EXPECT_TRUE(viewer().animating());
    const std::string caption = viewer().shownCaption();
    EXPECT_NE(caption.find("    /    3000x3000    /    "), std::string::npos) << caption;
}

TEST_F(ImageAnimationTest, SpacePausesAndPeriodStepsOneFrame) {
    startOnAnimation();
    // Through the search box, as a real key comes: the viewer takes it, the box gets nothing.
    QWidget* box = form->MemoSearch;
    box->setFocus();
    const QString before = form->MemoSearch->text();
    QTest::keyClick(box, Qt::Key_Space);
    EXPECT_EQ(form->MemoSearch->text(), before);
    EXPECT_TRUE(viewer().animationPaused());
    // Far beyond red's 100 ms, so a running animation would have left frame 0.
    later(5000);
    EXPECT_EQ(viewer().animationFrame(), 0) << "paused";
    const std::string paused = viewer().noticeShown();
    EXPECT_NE(paused, "");
    // The clock stands still here: the key alone brings the next frame.
    key(Qt::Key_Period);
    settle();
    expectColour(1, "one step");
    EXPECT_EQ(viewer().noticeShown(), paused) << "a notice outlives the frames";
    key(Qt::Key_Period);
    settle();
    expectColour(2, "another");
    EXPECT_TRUE(viewer().animationPaused());
    key(Qt::Key_Space);
    EXPECT_FALSE(viewer().animationPaused());
    // The clock has not moved since the step to blue, so 299 + 1 ms is its full 300; the 5000 ms
    // spent paused do not count.
    later(299);
    expectColour(2, "blue gets its whole time after the pause");
    later(1);
    expectColour(0, "playing on");
}

TEST_F(ImageAnimationTest, SteppingAwayStopsAndComingBackStartsOver) {
    startOnAnimation();
    later(100);
    expectColour(1, "playing");
    key(Qt::Key_Down);
    settle();
    EXPECT_EQ(selectedName(), "still.png");
    EXPECT_FALSE(viewer().animating());
    EXPECT_EQ(viewer().animationFrame(), -1);
    // A copy, not a reference: it keeps these pixels if the viewer draws again, where a reference
    // would be compared with itself.
    const QImage still = viewer().ImageViewer->image();
    later(1000);
    EXPECT_EQ(viewer().ImageViewer->image(), still) << "nothing paints over the next picture";
    key(Qt::Key_Up);
    settle();
    EXPECT_EQ(selectedName(), "anim.gif");
    EXPECT_TRUE(viewer().animating());
    expectColour(0, "from the first frame");
    // Red gets its whole 100 ms again, counted from the return.
    later(100);
    expectColour(1, "and plays");
    key(Qt::Key_Escape);
    EXPECT_FALSE(viewer().animating());
}

TEST_F(ImageAnimationTest, ZoomedItHoldsStillAndTurnedItPlaysTurned) {
    startOnAnimation();
    key(Qt::Key_Z);
    settle();
    ASSERT_TRUE(viewer().zoomed());
    later(1000);
    EXPECT_EQ(viewer().animationFrame(), 0) << "held while zoomed";
    key(Qt::Key_Z);
    settle();
    // Held time is not caught up: 1000 ms is 400 into a second round, where blue would show, yet
    // the picture moves just one frame on, to green.
    expectColour(1, "playing on in the fitted view");
    key(Qt::Key_R);
    settle();
    EXPECT_NE(viewer().shownCaption().find("6x8"), std::string::npos) << "turned";
    expectColour(0, "a turn starts over");
    later(100);
    expectColour(1, "turned frames play");
}

}  // namespace
