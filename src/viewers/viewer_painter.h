#pragma once

#include <QFont>
#include <QImage>
#include <QRect>
#include <string>

#include "settings/settings.h"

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
