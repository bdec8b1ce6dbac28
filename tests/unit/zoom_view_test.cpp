/*
 * Checks the arithmetic behind zooming, panning and turning a picture, and the table that maps
 * keys to viewer actions, with plain values and no window. The zoom tests mostly build a view with
 * fittedView, derive new ones through zoomAround and panBy, and read the result back through
 * pictureAt, surfaceAt and pictureOnSurface. Those calls return a new view and leave their
 * argument alone, so one fitted view can start several cases. The key and turn tests are
 * independent of the views.
 */
#include "viewers/zoom_view.h"

#include <gtest/gtest.h>

#include <Qt>

#include "viewers/image_turn.h"
#include "viewers/image_viewer.h"
#include "viewers/viewer_keys.h"

namespace {

const QSize kSurface(1600, 900);

// Compares with a tolerance because the points come out of divisions by the scale; both
// coordinates are reported when both are off.
void expectNear(QPointF a, QPointF b, const char* what) {
    EXPECT_NEAR(a.x(), b.x(), 1e-6) << what;
    EXPECT_NEAR(a.y(), b.y(), 1e-6) << what;
}

// The picture shapes hit both limits: 4000 x 3000 is bound by height (900 / 3000 = 0.3), 100 x 50
// by width when it may grow. 301 x 201 grows to about 1347.8 wide, so truncating and rounding
// really differ there.
TEST(ZoomView, FittedViewDrawsWhereTheFitDoes) {
    for (ImageFit rule : {ImageFit::Always, ImageFit::ShrinkOnly})
        for (QSize picture :
             {QSize(4000, 3000), QSize(100, 50), QSize(1000, 4000), QSize(301, 201)}) {
            const ZoomView v = fittedView(picture, kSurface, rule);
            const QRect fit = fitImage(picture.width(), picture.height(), 1600, 900, rule);
            const QRect drawn = pictureOnSurface(v);
            // The fit truncates, the view rounds: at most a pixel apart on each edge.
            EXPECT_NEAR(drawn.left(), fit.left(), 1) << picture.width();
            EXPECT_NEAR(drawn.top(), fit.top(), 1);
            EXPECT_NEAR(drawn.width(), fit.width(), 1);
            EXPECT_NEAR(drawn.height(), fit.height(), 1);
        }
    EXPECT_DOUBLE_EQ(fitScale(QSize(100, 50), kSurface, ImageFit::ShrinkOnly), 1.0);
    // Without a rule small pictures grow: the smaller of 1600 / 100 = 16 and 900 / 50 = 18 wins,
    // so nothing is cut off.
    EXPECT_DOUBLE_EQ(fitScale(QSize(100, 50), kSurface), 16.0);
    EXPECT_DOUBLE_EQ(fitScale(QSize(3200, 900), kSurface, ImageFit::ShrinkOnly), 0.5);
}

// Every case keeps the picture larger than the surface at the target scale and the pointer far
// enough from its edges, since edge clamping would move the held pixel. At a third, 6000 x 4000 is
// still 2000 x 1333 and its left edge lands near -133.
TEST(ZoomView, ThePixelUnderThePointerStaysUnderIt) {
    struct Case {
        const char* name;
        double from, to;
        QPointF pointer;
    };
    const ZoomView fit = fittedView(QSize(6000, 4000), kSurface);
    const Case cases[] = {
        {"fit to 1:1 in the middle", fit.scale, 1.0, QPointF(800, 450)},
        {"fit to 1:1 off centre", fit.scale, 1.0, QPointF(700, 300)},
        {"1:1 to 2x", 1.0, 2.0, QPointF(1000, 600)},
        {"2x back to 1:1", 2.0, 1.0, QPointF(333, 777)},
        {"a third", 1.0, 1.0 / 3, QPointF(900, 500)},
    };
    for (const Case& c : cases) {
        ZoomView v = fit;
        // The exact comparison is sound because these cases copy fit.scale itself. Other starting
        // scales are reached around the middle, which keeps the picture's centre at the surface's
        // centre.
        if (c.from != fit.scale) v = zoomAround(fit, c.from, QPointF(800, 450));
        const QPointF held = pictureAt(v, c.pointer);
        const ZoomView z = zoomAround(v, c.to, c.pointer);
        EXPECT_DOUBLE_EQ(z.scale, c.to) << c.name;
        expectNear(pictureAt(z, c.pointer), held, c.name);
        expectNear(surfaceAt(z, held), c.pointer, c.name);
    }
}

TEST(ZoomView, EdgesHoldThePictureOverTheSurface) {
    // Fitted at 0.225 the picture is 1350 wide and starts at x = 125, so surface x = 0 lies at
    // picture x of about -556. Holding that point at 1:1 would leave a gap of 556 pixels on the
    // left.
    const ZoomView fit = fittedView(QSize(6000, 4000), kSurface);
    // At the top left corner of the surface the 1:1 view cannot keep the pixel there: the
    // picture's own corner comes to the surface's corner instead of leaving a gap.
    const ZoomView z = zoomAround(fit, 1.0, QPointF(0, 0));
    EXPECT_EQ(pictureOnSurface(z).topLeft(), QPoint(0, 0));
    // Panning past the right edge stops with the picture's right edge on the surface's.
    const ZoomView far = panBy(z, QPointF(-100000, -100000));
    const QRect on = pictureOnSurface(far);
    // QRect::right() is left + width - 1, hence the + 1 to get the edge itself.
    EXPECT_EQ(on.right() + 1, 1600);
    EXPECT_EQ(on.bottom() + 1, 900);
    // A picture narrower than the surface stays centred across and pans only along.
    const ZoomView tall = zoomAround(fittedView(QSize(400, 4000), kSurface), 1.0, QPointF(0, 0));
    const ZoomView moved = panBy(tall, QPointF(300, -50));
    // (1600 - 400) / 2 = 600: the sideways 300 of the drag is dropped, while the 50 upwards shows
    // picture rows 50 further down.
    EXPECT_EQ(pictureOnSurface(moved).left(), 600);
    EXPECT_DOUBLE_EQ(pictureAt(moved, QPointF(0, 450)).y(),
                     pictureAt(tall, QPointF(0, 450)).y() + 50);
}

TEST(ZoomView, PanMovesWithTheDrag) {
    // Centred at 1:1 there are 2200 hidden pixels on each side and 1550 above and below, so this
    // drag never meets an edge.
    ZoomView v = zoomAround(fittedView(QSize(6000, 4000), kSurface), 1.0, QPointF(800, 450));
    const QPointF under = pictureAt(v, QPointF(800, 450));
    v = panBy(v, QPointF(40, -30));
    // What was under the middle is now 40 right and 30 up of it.
    expectNear(surfaceAt(v, under), QPointF(840, 420), "drag");
}

TEST(ZoomView, OneToOneFallsOnWholePixels) {
    const ZoomView fit = fittedView(QSize(6000, 4000), kSurface);
    // Away from the edges, where the view need not give way.
    for (QPointF pointer : {QPointF(400.3, 300.7), QPointF(801, 449), QPointF(1200.5, 700.2)}) {
        const ZoomView z = zoomAround(fit, 1.0, pointer);
        const QRect on = pictureOnSurface(z);
        EXPECT_EQ(on.size(), QSize(6000, 4000));
        // The pixel under the pointer is the one the view says, to within rounding.
        const QPointF held = pictureAt(fit, pointer);
        // Whole-pixel placement costs up to half a pixel. For pointer x = 400.3 the held x is
        // about 1223.56, which puts the left edge at -823.26; drawn at -823, the difference is
        // 0.26.
        EXPECT_NEAR(pointer.x() - on.left(), held.x(), 0.5 + 1e-9);
        EXPECT_NEAR(pointer.y() - on.top(), held.y(), 0.5 + 1e-9);
    }
}

TEST(ZoomView, TheLadderStepsThroughTheFit) {
    const double fit = 0.225;  // 6000 x 4000 in 1600 x 900
    struct Case {
        double from;
        int direction;
        double to;
    };
    const Case cases[] = {
        {fit, +1, 0.25}, {0.25, -1, fit},  {fit, -1, 1.0 / 6},       {1.0, +1, 1.5},
        {1.5, -1, 1.0},  {32.0, +1, 32.0}, {1.0 / 16, -1, 1.0 / 16},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(zoomStep(c.from, c.direction, fit), c.to) << c.from << " " << c.direction;
    // A fit larger than every rung is still a rung.
    EXPECT_DOUBLE_EQ(zoomStep(32.0, -1, 40.0), 24.0);
    // 28 lies between the rungs 24 and 32, so the step up stops there first.
    EXPECT_DOUBLE_EQ(zoomStep(24.0, +1, 28.0), 28.0);
}

TEST(ZoomView, VisiblePartAndPercent) {
    const ZoomView z = zoomAround(fittedView(QSize(6000, 4000), kSurface), 1.0, QPointF(800, 450));
    // At 1:1 around the middle, the part starts at picture point (2200, 1550), that is (3000 -
    // 800, 2000 - 450).
    const QRectF part = visiblePart(z);
    EXPECT_NEAR(part.width(), 1600, 1e-6);
    EXPECT_NEAR(part.height(), 900, 1e-6);
    EXPECT_TRUE(QRectF(0, 0, 6000, 4000).contains(part));
    EXPECT_EQ(zoomPercent(1.0), 100);
    EXPECT_EQ(zoomPercent(1.0 / 3), 33);
    EXPECT_EQ(zoomPercent(0.2256), 23);
    EXPECT_EQ(zoomPercent(16), 1600);
}

// None means the viewer leaves the key to others. Alt selects a different action rather than being
// ignored: S pans only while zoomed, yet Alt+S saves the turn without zoom.
TEST(ViewerKeys, OnlyFreeKeysAndPanOnlyWhileZoomed) {
    struct Case {
        int key;
        bool alt, zoomed;
        ViewerKey expected;
    };
    const Case cases[] = {
        {Qt::Key_Z, false, false, ViewerKey::ToggleZoom},
        {Qt::Key_Z, true, false, ViewerKey::None},  // Alt+Z is the explorer's move
        {Qt::Key_Plus, false, false, ViewerKey::ZoomIn},
        {Qt::Key_Equal, false, true, ViewerKey::ZoomIn},
        {Qt::Key_Minus, false, true, ViewerKey::ZoomOut},
        {Qt::Key_Left, false, false, ViewerKey::None},
        {Qt::Key_Left, false, true, ViewerKey::PanLeft},
        {Qt::Key_D, false, true, ViewerKey::PanRight},
        {Qt::Key_W, false, true, ViewerKey::PanUp},
        {Qt::Key_S, false, true, ViewerKey::PanDown},
        {Qt::Key_S, false, false, ViewerKey::None},
        {Qt::Key_S, true, false, ViewerKey::SaveTurn},
        {Qt::Key_R, false, false, ViewerKey::TurnRight},
        {Qt::Key_R, true, false, ViewerKey::None},  // Alt+R renames in the explorer
        {Qt::Key_L, false, true, ViewerKey::TurnLeft},
        {Qt::Key_Delete, false, false, ViewerKey::Delete},
        {Qt::Key_U, true, false, ViewerKey::Undo},
        {Qt::Key_Space, false, false, ViewerKey::PlayPause},
        {Qt::Key_Space, false, true, ViewerKey::PlayPause},
        {Qt::Key_Period, false, false, ViewerKey::NextFrame},
        {Qt::Key_Period, true, false, ViewerKey::None},
        // The window's own keys stay the window's.
        {Qt::Key_Up, false, true, ViewerKey::None},
        {Qt::Key_Down, false, true, ViewerKey::None},
        {Qt::Key_M, true, true, ViewerKey::None},
        {Qt::Key_J, true, true, ViewerKey::None},
        {Qt::Key_Escape, false, true, ViewerKey::None},
        {Qt::Key_Control, false, true, ViewerKey::None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(viewerKey(c.key, c.alt, c.zoomed), c.expected)
            << c.key << " alt " << c.alt << " zoomed " << c.zoomed;
}

// Positive turns go clockwise and count modulo four, so -1 equals 3 and 5 equals 1.
TEST(ImageTurn, QuarterTurnsMovePixelsWithoutResampling) {
    QImage img(3, 2, QImage::Format_RGB32);
    // All six pixels get different colours, so the top left one can be recognised wherever it
    // lands; the uneven sides make a swapped size visible.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) img.setPixel(x, y, qRgb(x * 50, y * 50, 7));
    struct Case {
        int turns;
        QSize size;
        QPoint whereTopLeftGoes;
    };
    const Case cases[] = {
        {0, QSize(3, 2), QPoint(0, 0)},  {1, QSize(2, 3), QPoint(1, 0)},
        {2, QSize(3, 2), QPoint(2, 1)},  {3, QSize(2, 3), QPoint(0, 2)},
        {-1, QSize(2, 3), QPoint(0, 2)}, {5, QSize(2, 3), QPoint(1, 0)},
    };
    for (const Case& c : cases) {
        const QImage t = turnImage(img, c.turns);
        EXPECT_EQ(t.size(), c.size) << c.turns;
        // The size worked out without turning must match the image really turned.
        EXPECT_EQ(turnedSize(img.size(), c.turns), c.size) << c.turns;
        EXPECT_EQ(t.pixel(c.whereTopLeftGoes), img.pixel(0, 0)) << c.turns;
    }
}

}  // namespace
