/*
 * Paints a viewer into an in-memory image and checks single pixels and small areas, so no window
 * is needed. The input carries the picture, its fitted rectangle, caption, colours and font; the
 * same font is measured here to find where the texts must lie.
 */
#include "viewers/viewer_painter.h"

#include <gtest/gtest.h>

#include <QFontMetrics>

#include "gui_app.h"
#include "viewers/image_viewer.h"

namespace {

constexpr Rgb kBack = qRgb(30, 34, 39);
constexpr Rgb kText = qRgb(250, 250, 250);

// Any pixel that differs from kBack counts as text. QRect's right and bottom are inclusive, hence
// the <= in both loops.
bool anyTextIn(const QImage& img, QRect r) {
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (img.pixel(x, y) != kBack) return true;
    return false;
}

TEST(ViewerPainter, PictureCloseMarkAndCaption) {
    ASSERT_TRUE(ensureGuiApplication());
    QImage surface(400, 200, QImage::Format_RGB32);
    QImage picture(100, 200, QImage::Format_RGB32);
    picture.fill(qRgb(200, 0, 0));
    ViewerPaintInput in;
    in.picture = &picture;
    // The picture already has the surface's height, so it is centred at (400 - 100) / 2 = 150 and
    // covers columns 150 to 249. Columns 140 and 260 below therefore show background.
    in.drawn = fitImage(100, 200, 400, 200);
    in.caption = "  cat.jpg    /    100x200 ";
    in.colorMain = kBack;
    in.colorMainText = kText;
    in.font = QFont("DejaVu Sans");
    in.font.setPixelSize(14);
    paintViewer(surface, in);
    EXPECT_EQ(surface.pixel(200, 150), qRgb(200, 0, 0));
    EXPECT_EQ(surface.pixel(140, 150), kBack);
    EXPECT_EQ(surface.pixel(260, 150), kBack);
    const QFontMetrics fm(in.font);
    const int mark = fm.horizontalAdvance(kCloseMark);
    EXPECT_TRUE(anyTextIn(surface, QRect(400 - mark, 0, mark, fm.height())));
    const int caption = fm.horizontalAdvance(QString::fromStdString(in.caption));
    EXPECT_TRUE(anyTextIn(surface, QRect(0, 1, caption, fm.height())));
    // Over the picture the texts keep their own background.
    EXPECT_EQ(surface.pixel(151, 1 + fm.height() - 1), kBack);
}

TEST(ViewerPainter, NothingDecodedMeansBackgroundOnly) {
    ASSERT_TRUE(ensureGuiApplication());
    QImage surface(300, 100, QImage::Format_RGB32);
    // Green differs from kBack, so any spot the painter leaves uncovered fails the check.
    surface.fill(Qt::green);
    ViewerPaintInput in;
    in.caption = "  broken.jpg ";
    in.colorMain = kBack;
    paintViewer(surface, in);
    EXPECT_FALSE(anyTextIn(surface, surface.rect()));
}

}  // namespace
