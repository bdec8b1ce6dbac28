#pragma once

#include <QFont>
#include <QImage>
#include <QRect>
#include <string>

#include "settings/settings.h"
#include "viewers/zoom_loader.h"
#include "viewers/zoom_view.h"

struct ViewerPaintInput {
    const QImage* picture = nullptr;  // already fitted; null or empty: background only
    QRect drawn;                      // where the picture goes
    std::string caption;              // empty: neither caption nor close mark
    Rgb colorMain = kBlack;
    Rgb colorMainText = kWhite;
    QFont font;
};

// The viewer's whole picture: background, the fitted image, the close mark at the top right
// and the caption at the top left, both in the text colour on the background colour.
void paintViewer(QImage& surface, const ViewerPaintInput& in);

// A zoomed view: background, what the sources hold of the part in view, then the close mark
// and the caption. preview (the fitted picture, blurred up) fills in where source has no
// pixels yet. A source at the view's scale is copied pixel for pixel and a larger view
// repeats pixels, so a pan step costs a copy; only a preview is filtered.
void paintZoomed(QImage& surface, const ZoomView& view, const ZoomSource& source,
                 const ZoomSource& preview, const ViewerPaintInput& in);
