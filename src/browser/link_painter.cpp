#include "browser/link_painter.h"

#include <QPainter>

// Placeholder until the full painter lands: background only.
LinkPaintOutput paintLinkList(QImage& image, const LinkPaintInput& in) {
    QPainter p(&image);
    p.fillRect(image.rect(), QColor::fromRgb(in.settings->colorMain));
    return {in.previousRowHeight, in.previousVisibleRows, in.topRow};
}

void paintNoticeBanner(QImage&, int, int, const std::string&, int, const QFont&, const Settings&) {}
