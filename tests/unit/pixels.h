#pragma once

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QString>

#include "settings/settings.h"

// Pixel readers for the painter tests.

constexpr Rgb kOutside = 0xff0000ff;  // what the image held before a paint

// The painters' test font: crisp glyphs, so ink is exactly the colour asked for.
inline QFont crispFont(bool isBold = false) {
    QFont f("DejaVu Sans");
    f.setPixelSize(18);
    f.setStyleStrategy(QFont::NoAntialias);
    f.setBold(isBold);
    return f;
}

// Counts the pixels inside `region` where `image` and the same text drawn alone at top-left
// (x, y) disagree on being `colour`. Returns -1 when the text leaves no ink in the region,
// so a comparison can never pass vacuously.
inline int textMismatches(const QImage& image, const QFont& font, const QString& text, int x, int y,
                          Rgb colour, QRect region) {
    QImage ref(image.size(), QImage::Format_RGB32);
    ref.fill(kOutside);
    {
        QPainter p(&ref);
        p.setFont(font);
        p.setPen(QColor::fromRgb(colour));
        p.drawText(QPoint(x, y + p.fontMetrics().ascent()), text);
    }
    region &= image.rect();
    int ink = 0, bad = 0;
    for (int yy = region.top(); yy <= region.bottom(); ++yy)
        for (int xx = region.left(); xx <= region.right(); ++xx) {
            const bool want = ref.pixel(xx, yy) == colour;
            ink += want;
            bad += want != (image.pixel(xx, yy) == colour);
        }
    return ink == 0 ? -1 : bad;
}

// Pixels in `region` that are not `colour`.
inline int pixelsOtherThan(const QImage& image, QRect region, Rgb colour) {
    region &= image.rect();
    int n = 0;
    for (int yy = region.top(); yy <= region.bottom(); ++yy)
        for (int xx = region.left(); xx <= region.right(); ++xx) n += image.pixel(xx, yy) != colour;
    return n;
}

inline int pixelsOf(const QImage& image, QRect region, Rgb colour) {
    region &= image.rect();
    return region.width() * region.height() - pixelsOtherThan(image, region, colour);
}

// Settings whose colours all differ, so each pixel tells what drew it.
inline Settings distinctColours() {
    Settings s;
    s.colorMain = 0xff202020;
    s.colorMainText = 0xffe0e0e0;
    s.colorRow = 0xff303030;
    s.colorLine = 0xff00a0ff;
    s.colorFolder = 0xffffd700;
    s.colorTag = 0xff80c080;
    s.colorNumber = 0xff909090;
    s.colorTopText = 0xffffffff;
    s.colorAudio = 0xfff9b571;
    s.colorImage = 0xff9fe18c;
    s.colorVideo = 0xffff6f6f;
    s.colorArchive = 0xffc66fff;
    s.colorDocument = 0xffb7b7ff;
    s.colorOtherFile = 0xffeaeaea;
    s.sizeRow = 3;
    s.sizeLine = 5;
    return s;
}
