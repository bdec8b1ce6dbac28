#pragma once

#include <QImage>
#include <atomic>
#include <string>

// A PNG writer for the export: 8-bit true colour without alpha, each row filtered with the
// filter whose bytes have the lowest order-0 entropy, deflated by libdeflate. The
// rows are compressed in pieces on both cores; each piece ends on a byte boundary, so together
// they form one ordinary zlib stream that loses next to nothing against a single pass.
//
// Qt's own writer does not serve here: it runs on one core, taking about as long as the
// slowest common tools.

// The export's level. A filtered photo is mostly short, weak matches: levels up to 9 take
// every one they find and come out a few percent larger than zlib told to skip them, while
// 10 weighs each match against its literals and wins those percent back, for about twice
// the compression work of 9.
inline constexpr int kExportPngLevel = 10;

// The whole file, or an empty array when cancelled.
std::string encodePng(const QImage& image, int level, const std::atomic<bool>* cancel = nullptr);
