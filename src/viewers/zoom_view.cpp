/*
 * Converts between surface pixels and picture pixels using one scale and one centre point, and
 * derives new views from old ones. No state is kept: a view goes in and a changed copy comes out.
 * Zooming and panning first move the centre freely, then pass it through clampView, which settles
 * each axis on its own. The mappings divide by the scale, so a view needs a nonzero one.
 */
#include "viewers/zoom_view.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// Along one axis: the picture's centre where it is narrower than the surface, else a centre
// that keeps the surface covered.
double clampAxis(double centre, int picture, int surface, double scale) {
    const double shown = picture * scale;
    if (shown <= surface) return picture / 2.0;
    // Half the surface in picture pixels. With a picture of 1000, a surface of 400 and scale 2 it
    // is 100, so the centre stays within 100 to 900. The return above guarantees that the lower
    // bound is below the upper.
    const double half = surface / 2.0 / scale;
    return std::clamp(centre, half, picture - half);
}

constexpr std::array<double, 19> kLadder = {
    1.0 / 16, 1.0 / 12, 1.0 / 8, 1.0 / 6, 1.0 / 4, 1.0 / 3, 1.0 / 2, 2.0 / 3, 1.0, 1.5,
    2.0,      3.0,      4.0,     6.0,     8.0,     12.0,    16.0,    24.0,    32.0};

}  // namespace

double fitScale(QSize picture, QSize surface, ImageFit fit) {
    // An empty picture would otherwise divide by zero below.
    if (picture.isEmpty() || surface.isEmpty()) return 1.0;
    const double s = std::min(double(surface.width()) / picture.width(),
                              double(surface.height()) / picture.height());
    return fit == ImageFit::ShrinkOnly ? std::min(s, 1.0) : s;
}

ZoomView fittedView(QSize picture, QSize surface, ImageFit fit) {
    ZoomView v{picture, surface, fitScale(picture, surface, fit),
               QPointF(picture.width() / 2.0, picture.height() / 2.0)};
    return v;
}

QPointF pictureAt(const ZoomView& v, QPointF p) {
    return v.centre + (p - QPointF(v.surface.width() / 2.0, v.surface.height() / 2.0)) / v.scale;
}

QPointF surfaceAt(const ZoomView& v, QPointF p) {
    return QPointF(v.surface.width() / 2.0, v.surface.height() / 2.0) + (p - v.centre) * v.scale;
}

ZoomView clampView(ZoomView v) {
    v.centre.setX(clampAxis(v.centre.x(), v.picture.width(), v.surface.width(), v.scale));
    v.centre.setY(clampAxis(v.centre.y(), v.picture.height(), v.surface.height(), v.scale));
    return v;
}

ZoomView zoomAround(const ZoomView& v, double scale, QPointF pointer) {
    const QPointF held = pictureAt(v, pointer);
    ZoomView z = v;
    z.scale = std::clamp(scale, kMinZoom, kMaxZoom);
    // Solves pictureAt for the centre, with held fixed. It must use the clamped scale, or the
    // point would slip from the pointer at the zoom limits.
    z.centre =
        held - (pointer - QPointF(v.surface.width() / 2.0, v.surface.height() / 2.0)) / z.scale;
    return clampView(z);
}

ZoomView panBy(const ZoomView& v, QPointF delta) {
    ZoomView z = v;
    z.centre -= delta / v.scale;
    return clampView(z);
}

double zoomStep(double scale, int direction, double fit) {
    // Relative tolerance, so a scale that differs from a rung only by rounding does not step onto
    // that same rung.
    const double eps = 1e-9;
    double best = scale;
    // Keeps the nearest rung in the direction asked, so the order of calls does not matter; best
    // == scale means none was found yet. With fit 0.4, stepping down from 0.5 gives 0.4, then 1/3.
    auto consider = [&](double rung) {
        if (direction > 0 && rung > scale * (1 + eps) && (best == scale || rung < best))
            best = rung;
        if (direction < 0 && rung < scale * (1 - eps) && (best == scale || rung > best))
            best = rung;
    };
    for (double rung : kLadder) consider(rung);
    consider(fit);
    // A fit below kMinZoom lowers the floor, so that fit stays reachable.
    return std::clamp(best, std::min(kMinZoom, fit), kMaxZoom);
}

QRect pictureOnSurface(const ZoomView& v) {
    const QPointF corner = surfaceAt(v, QPointF(0, 0));
    return QRect(static_cast<int>(std::lround(corner.x())),
                 static_cast<int>(std::lround(corner.y())),
                 static_cast<int>(std::lround(v.picture.width() * v.scale)),
                 static_cast<int>(std::lround(v.picture.height() * v.scale)));
}

QRectF visiblePart(const ZoomView& v) {
    const QPointF a = pictureAt(v, QPointF(0, 0));
    const QPointF b = pictureAt(v, QPointF(v.surface.width(), v.surface.height()));
    // Where the picture is narrower than the surface the corners fall outside it: 100 wide on 400
    // at scale 2 spans -50 to 150, clipped to 0 to 100.
    return QRectF(a, b).intersected(QRectF(0, 0, v.picture.width(), v.picture.height()));
}

int zoomPercent(double scale) { return static_cast<int>(std::lround(scale * 100)); }
