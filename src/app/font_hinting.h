#pragma once

#include <QFont>

// The painters' font on a scaled screen: Qt drops hinting there, which would change every glyph
// of the lists; they keep the hinting fontconfig gives the font unscaled, so they paint the
// same pixels at any scale.
QFont withUnscaledHinting(QFont f, qreal ratio);
