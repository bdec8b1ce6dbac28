#pragma once

#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSize>

#include "viewers/image_viewer.h"

// Where a zoomed picture lies on the viewer's surface, apart from any widget. The view is one
// scale (surface pixels per picture pixel) and the picture point at the surface's centre;
// zooming around the pointer keeps the picture pixel under it where it was. A picture
// smaller than the surface along an axis is centred there; a larger one always covers it.
struct ZoomView {
    QSize picture;  // the picture as shown (after any turn), in its own pixels
    QSize surface;
    double scale = 1.0;
    QPointF centre;  // picture point shown at the surface's centre

    bool operator==(const ZoomView&) const = default;
};

// The scale the fitted view draws at, the same size fitImage gives.
double fitScale(QSize picture, QSize surface, ImageFit fit = ImageFit::Always);

ZoomView fittedView(QSize picture, QSize surface, ImageFit fit = ImageFit::Always);

// The picture point under a surface point, and back.
QPointF pictureAt(const ZoomView& v, QPointF surfacePoint);
QPointF surfaceAt(const ZoomView& v, QPointF picturePoint);

// The view at scale, with the picture point under pointer still under it (as far as the
// picture's edges allow).
ZoomView zoomAround(const ZoomView& v, double scale, QPointF pointer);

// Moves the picture by a surface distance (a drag right moves it right), within its edges.
ZoomView panBy(const ZoomView& v, QPointF delta);

// Keeps the centre where the picture can be seen: centred along an axis where it is smaller
// than the surface, covering the surface where it is larger.
ZoomView clampView(ZoomView v);

// The next scale of the ladder from scale, up (direction > 0) or down; the fit scale is a
// rung of its own, so stepping down from above it lands on it before going smaller.
double zoomStep(double scale, int direction, double fit);

// The smallest and largest scales a view may take.
inline constexpr double kMinZoom = 1.0 / 64;
inline constexpr double kMaxZoom = 32.0;

// The surface rectangle the whole picture would cover, in whole pixels. At scale 1 its corner
// falls on whole pixels of the picture, so a 1:1 view is a plain copy of its pixels.
QRect pictureOnSurface(const ZoomView& v);

// The part of the picture in view, in picture pixels (clipped to the picture).
QRectF visiblePart(const ZoomView& v);

// The zoom as the caption prints it: "150%", "33%", "1600%".
int zoomPercent(double scale);
