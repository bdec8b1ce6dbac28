#pragma once

#include <QColor>
#include <QPainter>
#include <QPoint>
#include <QRect>
#include <QString>

#include "base/color.h"

// Drawing primitives the list painters share. Rectangles and lines follow the classic canvas
// rule: the right and bottom ends are exclusive.
namespace canvas {

// num / den rounded to the nearest whole number, halves to even, in exact integer arithmetic
// (30.3 × U or 0.05 × H in floating point can land a hair off a half).
inline long long roundDiv(long long num, long long den) {
    if (den < 0) num = -num, den = -den;
    long long q = num / den;
    long long r = num % den;
    if (r < 0) r += den, --q;  // floor division
    const long long twice = 2 * r;
    if (twice > den || (twice == den && (q % 2 != 0))) ++q;
    return q;
}

inline void fillBox(QPainter& p, int x1, int y1, int x2, int y2, Rgb color) {
    if (x2 <= x1 || y2 <= y1) return;
    p.fillRect(QRect(x1, y1, x2 - x1, y2 - y1), QColor::fromRgb(color));
}
inline void hLine(QPainter& p, int x1, int x2, int y, Rgb color) {
    fillBox(p, x1, y, x2, y + 1, color);
}
inline void vLine(QPainter& p, int x, int y1, int y2, Rgb color) {
    fillBox(p, x, y1, x + 1, y2, color);
}

// Text placed by its top-left corner, as the rows are laid out.
inline void textOut(QPainter& p, int x, int y, const QString& s, Rgb color) {
    if (s.isEmpty()) return;
    p.setPen(QColor::fromRgb(color));
    p.drawText(QPoint(x, y + p.fontMetrics().ascent()), s);
}

}  // namespace canvas
