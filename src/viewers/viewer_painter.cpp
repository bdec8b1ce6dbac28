#include "viewers/viewer_painter.h"

#include <QPainter>

#include "text/text.h"
#include "viewers/image_viewer.h"

namespace {

// Text with its own background box, placed by its top-left corner.
void textOnBackground(QPainter& p, int x, int y, const std::string& s, Rgb fg, Rgb bg) {
    const QString t = text::qs(s);
    const QFontMetrics fm = p.fontMetrics();
    p.fillRect(QRect(x, y, fm.horizontalAdvance(t), fm.height()), QColor::fromRgb(bg));
    p.setPen(QColor::fromRgb(fg));
    p.drawText(QPoint(x, y + fm.ascent()), t);
}

}  // namespace

void paintViewer(QImage& surface, const ViewerPaintInput& in) {
    surface.fill(QColor::fromRgb(in.colorMain));
    if (!in.picture || in.picture->isNull() || in.drawn.isEmpty()) return;
    QPainter p(&surface);
    p.drawImage(in.drawn.topLeft(), *in.picture);
    if (in.caption.empty()) return;
    p.setFont(in.font);
    const int markWidth = p.fontMetrics().horizontalAdvance(QString::fromLatin1(kCloseMark));
    textOnBackground(p, surface.width() - markWidth, 0, kCloseMark, in.colorMainText, in.colorMain);
    textOnBackground(p, 0, 1, in.caption, in.colorMainText, in.colorMain);
}
