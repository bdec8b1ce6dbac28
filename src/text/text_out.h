#pragma once

#include <QPainter>
#include <string_view>

#include "base/canvas.h"
#include "text/text.h"

namespace canvas {

// UTF-8 text placed like canvas::textOut. A row is one line: what lies past the image's width
// is never drawn, so a field of megabytes need not be laid out.
inline void textOut(QPainter& p, int x, int y, std::string_view s, Rgb color) {
    if (!s.empty()) textOut(p, x, y, text::qs(text::utf8Prefix(s, text::kShownBytes)), color);
}

}  // namespace canvas
