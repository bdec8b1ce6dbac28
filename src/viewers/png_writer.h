#pragma once

#include <QImage>
#include <atomic>
#include <string>

// A PNG writer for the export: 8-bit true colour without alpha, every row filtered the usual
// adaptive way (the filter with the smallest sum of magnitudes), deflated by libdeflate at
// level 9: about a third of zlib's time for the same size. The rows are compressed in pieces
// on both cores; each piece ends on a byte boundary, so together they form one ordinary zlib
// stream that loses next to nothing against a single pass.
//
// Qt's own writer does not serve here: it runs on one core, taking about as long as the
// slowest common tools.

// The whole file, or an empty array when cancelled.
std::string encodePng(const QImage& image, int level, const std::atomic<bool>* cancel = nullptr);
