#include "app/device_pixels.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <cmath>

#include "app/widget_table.h"

namespace {

struct DeviceSize {
    QSize device;   // as last set in device pixels
    QSize logical;  // the logical size it was rounded to
};

// The device size stays valid while the logical size is still the one it was rounded to.
QSize storedDeviceSize(const QWidget* w) {
    const DeviceSize* d = WidgetTable<DeviceSize>::instance().find(w);
    if (!d || d->logical != w->size()) return {};
    return d->device;
}

void remember(QWidget* w, QSize device, QSize logical) {
    WidgetTable<DeviceSize>::instance().at(w) = {device, logical};
}

}  // namespace

qreal pixelRatio(const QWidget* w) { return w ? w->devicePixelRatioF() : qreal(1); }

int toLogical(int devicePx, qreal ratio) {
    return ratio == 1 ? devicePx : static_cast<int>(std::lround(devicePx / ratio));
}

int toDevice(int logicalPx, qreal ratio) {
    return ratio == 1 ? logicalPx : static_cast<int>(std::lround(logicalPx * ratio));
}

QPoint toDevice(QPoint logical, qreal ratio) {
    return {toDevice(logical.x(), ratio), toDevice(logical.y(), ratio)};
}

QRect toLogical(const QRect& d, qreal ratio) {
    const int x1 = toLogical(d.x(), ratio), y1 = toLogical(d.y(), ratio);
    const int x2 = toLogical(d.x() + d.width(), ratio), y2 = toLogical(d.y() + d.height(), ratio);
    return {x1, y1, x2 - x1, y2 - y1};
}

void setDeviceGeometry(QWidget* w, const QRect& device) {
    QRect l = toLogical(device, pixelRatio(w));
    // A divider strip thinner than a logical pixel would vanish: it keeps one, grown towards
    // its start, where it stays within its parent.
    if (device.width() > 0 && l.width() == 0) l.setLeft(l.left() - 1);
    if (device.height() > 0 && l.height() == 0) l.setTop(l.top() - 1);
    // Before the geometry: a resize event reads it at once.
    remember(w, device.size(), l.size());
    w->setGeometry(l);
}

void setDeviceSize(QWidget* w, int width, int height) {
    const qreal r = pixelRatio(w);
    const QSize l(toLogical(width, r), toLogical(height, r));
    remember(w, {width, height}, l);
    w->resize(l);
}

int deviceWidth(const QWidget* w) {
    const QSize d = storedDeviceSize(w);
    return d.isValid() ? d.width() : toDevice(w->width(), pixelRatio(w));
}

int deviceHeight(const QWidget* w) {
    const QSize d = storedDeviceSize(w);
    return d.isValid() ? d.height() : toDevice(w->height(), pixelRatio(w));
}

QFont onScreen(const QFont& f, qreal ratio) {
    if (ratio == 1 || f.pixelSize() <= 0) return f;
    // A point size carries the fraction a pixel size cannot (13 device pixels at 2 is 6.5).
    QFont g = f;
    const QScreen* s = QGuiApplication::primaryScreen();
    const qreal dpi = s ? s->logicalDotsPerInchY() : 96.0;
    g.setPointSizeF(f.pixelSize() / ratio * 72.0 / dpi);
    return g;
}
