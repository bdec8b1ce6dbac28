#pragma once

#include <QFont>
#include <QPoint>
#include <QRect>

class QWidget;

// The main window keeps its sizes in device pixels: the window size, the fonts and the row
// heights come from the settings, which count the screen's own pixels. Qt lays widgets out in
// logical pixels, which are larger on a scaled screen; these helpers are the one crossing
// between the two. At a ratio of 1 every one of them is the identity, so an unscaled screen
// shows exactly what it always did. Dialogs are not laid out through here and follow the scale.

// Device pixels per logical pixel of the screen w is on.
qreal pixelRatio(const QWidget* w);

// A device length in logical pixels, and back, rounded to the nearest.
int toLogical(int devicePx, qreal ratio);
int toDevice(int logicalPx, qreal ratio);
QPoint toDevice(QPoint logical, qreal ratio);
// A device rectangle by its edges, so neighbours still meet without a gap.
QRect toLogical(const QRect& device, qreal ratio);

// Places w at a rectangle given in device pixels of its parent, and remembers the device size,
// which the logical one cannot always hold (an odd width at a ratio of 2).
void setDeviceGeometry(QWidget* w, const QRect& device);
void setDeviceSize(QWidget* w, int width, int height);
// w's size in device pixels: what setDeviceGeometry gave it, or its logical size scaled when it
// was sized another way since.
int deviceWidth(const QWidget* w);
int deviceHeight(const QWidget* w);

// The font a widget shows text in, for a font whose pixel size counts device pixels: the same
// height on the screen at any ratio.
QFont onScreen(const QFont& devicePixelFont, qreal ratio);
