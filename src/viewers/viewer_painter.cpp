/*
 * Paints the viewer's surface, either from a fitted picture or from zoomed sources placed by a
 * ZoomView. Both ways fill the background first and draw the texts last, so the texts lie over the
 * picture.
 */
#include "viewers/viewer_painter.h"

#include <QPainter>
#include <cmath>

#include "text/text.h"
#include "viewers/image_viewer.h"

namespace {

// Text with its own background box, placed by its top-left corner.
void textOnBackground(QPainter& p, int x, int y, const std::string& s, Rgb fg, Rgb bg) {
    const QString t = text::qs(s);
    const QFontMetrics fm = p.fontMetrics();
    p.fillRect(QRect(x, y, fm.horizontalAdvance(t), fm.height()), QColor::fromRgb(bg));
    p.setPen(QColor::fromRgb(fg));
    // drawText takes the baseline, so the ascent brings the top of the text level with the box.
    p.drawText(QPoint(x, y + fm.ascent()), t);
}

// The close mark and the caption over whatever is painted.
void paintTexts(QPainter& p, int surfaceWidth, const ViewerPaintInput& in) {
    if (in.caption.empty()) return;
    p.setFont(in.font);
    const int markWidth = p.fontMetrics().horizontalAdvance(QString::fromLatin1(kCloseMark));
    textOnBackground(p, surfaceWidth - markWidth, 0, kCloseMark, in.colorMainText, in.colorMain);
    textOnBackground(p, 0, 1, in.caption, in.colorMainText, in.colorMain);
}

void drawSource(QPainter& p, const ZoomView& v, const ZoomSource& s, bool filter) {
    if (s.empty() || s.scale <= 0) return;
    // Surface pixels per source pixel: a view at 2 over a source at 0.5 gives 4.
    const double ratio = v.scale / s.scale;
    const QRect whole = pictureOnSurface(v);
    if (std::abs(ratio - 1) < 1e-3) {
        // Whole pixels: a plain copy of the part that shows.
        p.drawImage(whole.topLeft() + s.offset, s.image);
        return;
    }
    // The offset counts source pixels, so at ratio 2 an offset of 100 lies 200 surface pixels from
    // the picture's corner.
    const QPointF corner = surfaceAt(v, QPointF(0, 0)) + QPointF(s.offset) * ratio;
    const QRectF target(corner, QSizeF(s.image.width() * ratio, s.image.height() * ratio));
    // Shrinking is smoothed even when filter is false, as plain sampling would skip source pixels.
    p.setRenderHint(QPainter::SmoothPixmapTransform, filter || ratio < 1);
    p.drawImage(target, s.image);
}

}  // namespace

void paintZoomed(QImage& surface, const ZoomView& view, const ZoomSource& source,
                 const ZoomSource& preview, const ViewerPaintInput& in) {
    surface.fill(QColor::fromRgb(in.colorMain));
    QPainter p(&surface);
    // A whole source would cover the preview entirely, so the preview is skipped.
    if (!source.whole) drawSource(p, view, preview, true);
    drawSource(p, view, source, false);
    paintTexts(p, surface.width(), in);
}

void paintViewer(QImage& surface, const ViewerPaintInput& in) {
    surface.fill(QColor::fromRgb(in.colorMain));
    // With nothing to draw, the caption is left out too.
    if (!in.picture || in.picture->isNull() || in.drawn.isEmpty()) return;
    QPainter p(&surface);
    p.drawImage(in.drawn.topLeft(), *in.picture);
    paintTexts(p, surface.width(), in);
}
