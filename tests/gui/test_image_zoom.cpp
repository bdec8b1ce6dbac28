// Zoom and pan in the image viewer: keys, the wheel with Ctrl, dragging, on a picture whose
// every pixel tells where it is.
#include "image_zoom_fixture.h"

namespace {

// Each test opens the 3000 x 2000 picture and works the viewer through keys or its mouse and wheel
// signals, then asks pictureUnder() which picture pixel lies under a point of the surface. Zooming
// keeps the pixel under the pointer in place, so pointAt() has to come before the zoom key. Tests
// that read pixels after zooming call settle() first, while panning is read straight after the
// key. Leaving the zoom must bring back the fitted surface pixel for pixel.
TEST_F(ImageZoomTest, ZTogglesOneToOneAroundThePointer) {
    startWith();
    const QImage fitted = surface();
    const QPoint at(900, 400);
    // In the fitted view (3000 x 2000 in 1920 x 1050: scale 0.525) the pointer is over this pixel.
    const double scale = 1050.0 / 2000;
    // The fitted picture fills the height, so only x has a margin: 345 / 2 gives 172. The point
    // (900, 400) is then picture pixel (728 / 0.525, 400 / 0.525), cut to (1386, 761).
    const int left = (1920 - 1575) / 2;
    const QPoint expected(int((at.x() - left) / scale), int(at.y() / scale));
    pointAt(at);
    key(Qt::Key_Z);
    settle();
    ASSERT_TRUE(viewer().zoomed());
    EXPECT_DOUBLE_EQ(viewer().zoomScale(), 1.0);
    const QPoint under = pictureUnder(at);
    EXPECT_NEAR(under.x(), expected.x(), 2);
    EXPECT_NEAR(under.y(), expected.y(), 2);
    // 1:1: the neighbours are the picture's neighbours.
    EXPECT_EQ(pictureUnder(at + QPoint(7, 0)), under + QPoint(7, 0));
    EXPECT_EQ(pictureUnder(at + QPoint(0, -5)), under + QPoint(0, -5));
    key(Qt::Key_Z);
    EXPECT_FALSE(viewer().zoomed());
    EXPECT_EQ(surface(), fitted);
}

// The fitted size, 0.525 here, counts as a step of its own between 1/2 and 2/3. Up from it come
// 2/3 and 1; two steps down from 1 end the zoom, and a third goes on to 0.5.
TEST_F(ImageZoomTest, PlusAndMinusStepAroundThePointerAndTheCaptionSaysSo) {
    startWith();
    const QImage fitted = surface();
    pointAt(QPoint(960, 525));
    key(Qt::Key_Plus);
    settle();
    ASSERT_TRUE(viewer().zoomed());
    EXPECT_DOUBLE_EQ(viewer().zoomScale(), 2.0 / 3);
    // The middle of the picture stays in the middle.
    const QPoint mid = pictureUnder(QPoint(960, 525));
    EXPECT_NEAR(mid.x(), 1500, 3);
    EXPECT_NEAR(mid.y(), 1000, 3);
    // At two thirds, 3 surface pixels span 4.5 picture pixels.
    EXPECT_NEAR(pictureUnder(QPoint(963, 525)).x() - mid.x(), 4.5, 1);
    key(Qt::Key_Equal);
    settle();
    EXPECT_DOUBLE_EQ(viewer().zoomScale(), 1.0);
    key(Qt::Key_Minus);
    key(Qt::Key_Minus);
    EXPECT_FALSE(viewer().zoomed()) << "back at the fitted size";
    EXPECT_EQ(surface(), fitted);
    key(Qt::Key_Minus);
    settle();
    EXPECT_TRUE(viewer().zoomed());
    EXPECT_DOUBLE_EQ(viewer().zoomScale(), 0.5);
}

TEST_F(ImageZoomTest, CaptionShowsTheZoomOnlyWhileZoomed) {
    startWith();
    const std::string fitted = viewer().shownCaption();
    // Taking the last six characters needs a caption at least that long; with a shorter one the
    // subtraction wraps and substr throws.
    EXPECT_EQ(fitted.substr(fitted.size() - 6), " of 4 ");
    pointAt(QPoint(960, 525));
    key(Qt::Key_Z);
    EXPECT_EQ(viewer().shownCaption(), fitted + "   /    100% ");
    key(Qt::Key_Plus);
    EXPECT_EQ(viewer().shownCaption(), fitted + "   /    150% ");
    // Z pressed at 150% goes straight to the fitted view, not back to 100%.
    key(Qt::Key_Z);
    EXPECT_EQ(viewer().shownCaption(), fitted);
}

TEST_F(ImageZoomTest, PanKeysMoveTheZoomedPictureAndIdleWhenFitted) {
    startWith();
    const QImage fitted = surface();
    key(Qt::Key_Left);
    key(Qt::Key_D);
    EXPECT_EQ(surface(), fitted) << "nothing to pan in the fitted view";
    pointAt(QPoint(960, 525));
    key(Qt::Key_Z);
    settle();
    const QPoint before = pictureUnder(QPoint(960, 525));
    // One key press pans an eighth of the view, in whole pixels: 240 across and 131 down. At 1:1
    // that is the same number of picture pixels. From the middle there are about 540 pixels of
    // room sideways and 475 up and down, so no step here is cut short by an edge.
    const int stepX = 1920 / 8, stepY = 1050 / 8;
    key(Qt::Key_Left);
    EXPECT_EQ(pictureUnder(QPoint(960, 525)), before - QPoint(stepX, 0));
    // Two steps right, one by each key, undo the step left and go one beyond: -240 + 480 = 240.
    key(Qt::Key_D);
    key(Qt::Key_Right);
    EXPECT_EQ(pictureUnder(QPoint(960, 525)), before + QPoint(stepX, 0));
    key(Qt::Key_W);
    EXPECT_EQ(pictureUnder(QPoint(960, 525)), before + QPoint(stepX, -stepY));
    key(Qt::Key_S);
    key(Qt::Key_S);
    EXPECT_EQ(pictureUnder(QPoint(960, 525)), before + QPoint(stepX, stepY));
    // Up and Down keep stepping through the images, and the next one opens fitted.
    key(Qt::Key_Down);
    settle();
    EXPECT_EQ(selectedName(), "small.png");
    EXPECT_FALSE(viewer().zoomed());
}

// In the fitted view a press in the right half steps to the next picture, so the press at x = 1500
// shows that zooming changes its meaning. The two moves add up to (60, -40). The picture follows
// the pointer, so the pixel under the fixed middle point changes by the opposite amount, (-60,
// +40).
TEST_F(ImageZoomTest, DraggingPansInsteadOfStepping) {
    startWith();
    pointAt(QPoint(960, 525));
    key(Qt::Key_Z);
    settle();
    const QPoint before = pictureUnder(QPoint(960, 525));
    emit viewer().ImageViewer->mouseDown(Qt::LeftButton, {}, QPoint(1500, 500));
    emit viewer().ImageViewer->mouseMove(Qt::LeftButton, {}, QPoint(1540, 470));
    emit viewer().ImageViewer->mouseMove(Qt::LeftButton, {}, QPoint(1560, 460));
    EXPECT_EQ(selectedName(), "big.png") << "a press over the zoomed picture does not step";
    EXPECT_EQ(pictureUnder(QPoint(960, 525)), before - QPoint(60, -40));
    // The close corner still closes.
    emit viewer().ImageViewer->mouseDown(Qt::LeftButton, {}, QPoint(1920 - 30, 10));
    EXPECT_FALSE(viewer().isOpen());
}

// The keys go to the focused search box itself, and both would type a character there if the
// viewer did not take them first.
TEST_F(ImageZoomTest, ViewerKeysDoNotTypeIntoTheSearchBox) {
    startWith();
    QWidget* box = form->MemoSearch;
    box->setFocus();
    const QString before = form->MemoSearch->text();
    QTest::keyClick(box, Qt::Key_Z);
    QTest::keyClick(box, Qt::Key_Plus);
    settle();
    EXPECT_TRUE(viewer().zoomed());
    EXPECT_EQ(form->MemoSearch->text(), before);
}

// With the switch on, a Ctrl press may be the start of a zoom, so closing has to wait for the
// release and is dropped if the wheel zoomed in between. Press and release are sent separately to
// check the state between them.
TEST_F(ImageZoomTest, CtrlWheelZoomsWhenSwitchedOnAndCtrlAloneStillCloses) {
    startWith({"yes^-settings-Ctrl-Wheel-Zoom^^^"});
    form->FormKeyDown(Qt::Key_Control, Qt::ControlModifier);
    EXPECT_TRUE(viewer().isOpen()) << "Ctrl closes on release";
    emit viewer().ImageViewer->wheel(120, Qt::ControlModifier, QPoint(960, 525));
    settle();
    EXPECT_TRUE(viewer().zoomed());
    EXPECT_EQ(selectedName(), "big.png");
    form->FormKeyUp(Qt::Key_Control, {});
    EXPECT_TRUE(viewer().isOpen()) << "the Ctrl that zoomed does not close";
    emit viewer().ImageViewer->wheel(-120, Qt::ControlModifier, QPoint(960, 525));
    EXPECT_FALSE(viewer().zoomed()) << "one step back is the fitted view";
    // Ctrl pressed and released alone closes.
    form->FormKeyDown(Qt::Key_Control, Qt::ControlModifier);
    form->FormKeyUp(Qt::Key_Control, {});
    EXPECT_FALSE(viewer().isOpen());
}

// Without the settings line Ctrl changes nothing about the wheel: a notch down steps to the next
// picture. Closing happens on the press, so no release is sent.
TEST_F(ImageZoomTest, WithoutTheSwitchCtrlClosesAtOnceAndTheWheelSteps) {
    startWith();
    emit viewer().ImageViewer->wheel(-120, Qt::ControlModifier, QPoint(960, 525));
    settle();
    EXPECT_FALSE(viewer().zoomed());
    EXPECT_EQ(selectedName(), "small.png");
    form->FormKeyDown(Qt::Key_Control, Qt::ControlModifier);
    EXPECT_FALSE(viewer().isOpen());
}

// With the line, a picture smaller than the viewer shows 1:1 in the middle, and Z fills the
// viewer with it instead; a larger one is fitted as before. The export writes the file's own
// size whatever the viewer shows.
TEST_F(ImageZoomTest, SmallPicturesShowOneToOneWhenSwitchedOn) {
    startWith({"yes^-settings-Small-Images-Unscaled^^^"});
    EXPECT_DOUBLE_EQ(viewer().zoomScale(), 1050.0 / 2000) << "big.png fitted";
    key(Qt::Key_Down);
    settle();
    ASSERT_EQ(selectedName(), "small.png");
    EXPECT_FALSE(viewer().zoomed());
    EXPECT_DOUBLE_EQ(viewer().zoomScale(), 1.0);
    // 300 x 200 in 1920 x 1050: from (810, 425), every pixel its own.
    const QPoint corner(810, 425);
    for (QPoint p : {QPoint(0, 0), QPoint(299, 199), QPoint(150, 100), QPoint(7, 190)})
        EXPECT_EQ(pictureUnder(corner + p), p);
    EXPECT_EQ(surface().pixel(corner - QPoint(1, 0)), form->model.settings.colorMain);
    EXPECT_EQ(surface().pixel(corner + QPoint(300, 199)), form->model.settings.colorMain);
    const std::string fitted = viewer().shownCaption();
    EXPECT_NE(fitted.find("small.png    /    300x200"), std::string::npos) << fitted;

    pointAt(QPoint(960, 525));
    key(Qt::Key_Z);
    settle();
    EXPECT_TRUE(viewer().zoomed());
    EXPECT_EQ(viewer().shownCaption(), fitted + "   /    525% ");
    // 1050 / 200 = 5.25: 1575 x 1050 from the left 172.5, as the fitted view once drew it.
    const QPoint top = pictureUnder(QPoint(960, 2)), left = pictureUnder(QPoint(176, 525));
    EXPECT_EQ(top.x(), 150);
    EXPECT_LE(top.y(), 1);
    EXPECT_LE(left.x(), 1);
    EXPECT_EQ(surface().pixel(170, 525), form->model.settings.colorMain);
    key(Qt::Key_Z);
    EXPECT_FALSE(viewer().zoomed());
    EXPECT_EQ(viewer().shownCaption(), fitted);
    EXPECT_EQ(pictureUnder(corner), QPoint(0, 0));
    // Minus from 1:1 goes down the ladder; plus from below comes back to the fitted view.
    key(Qt::Key_Minus);
    EXPECT_EQ(viewer().shownCaption(), fitted + "   /    67% ");
    key(Qt::Key_Plus);
    EXPECT_FALSE(viewer().zoomed());

    platform.inputAnswers = {std::string("100")};
    key(Qt::Key_K, Qt::AltModifier);
    form->PanelFiles->finishExport();
    EXPECT_EQ(QImage(text::qs(root + "/small-p1.png")).size(), QSize(300, 200));
}

// Without the line every picture is fitted: a small one fills the viewer's height.
TEST_F(ImageZoomTest, WithoutTheLineSmallPicturesAreEnlarged) {
    startWith();
    key(Qt::Key_Down);
    settle();
    ASSERT_EQ(selectedName(), "small.png");
    EXPECT_DOUBLE_EQ(viewer().zoomScale(), 5.25);
    const QPoint top = pictureUnder(QPoint(960, 2));
    EXPECT_EQ(top.x(), 150);
    EXPECT_LE(top.y(), 1);
    pointAt(QPoint(960, 525));
    key(Qt::Key_Z);
    EXPECT_EQ(viewer().shownCaption().substr(viewer().shownCaption().size() - 7), "  100% ");
}

}  // namespace
