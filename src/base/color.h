#pragma once

#include <QColor>

using Rgb = QRgb;  // 0xffRRGGBB; colours are 24-bit, alpha is always opaque

constexpr Rgb rgbOf(int r, int g, int b) { return qRgb(r, g, b); }
constexpr Rgb kWhite = 0xffffffff;
constexpr Rgb kBlack = 0xff000000;
