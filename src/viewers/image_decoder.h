#pragma once

#include <QImage>
#include <QSize>
#include <atomic>
#include <cstdint>
#include <string>

#include "viewers/resample.h"

// Reading image files for the viewer and the export. The file is opened by its bytes (no
// round trip of the path through display text), its header is checked against what this
// machine can hold before any pixel is allocated, the camera's orientation is applied, and a
// JPEG shown in a window is decoded straight to about the window's size.

enum class DecodeStatus {
    Ok,
    Missing,     // no file at the path
    Unreadable,  // the file cannot be opened
    Corrupt,     // not an image this program reads, or broken
    TooLarge,    // more pixels than this machine can hold
    Cancelled,
    Unclipped,  // a part was asked for, but this file can only be read whole
};

struct DecodeResult {
    DecodeStatus status = DecodeStatus::Corrupt;
    QSize shown;         // the whole picture as shown, after the camera's turn
    std::string reason;  // for a notice; empty when Ok
    bool ok() const { return status == DecodeStatus::Ok; }
};

// How many bytes of pixels one picture may take: a third of the memory available when the
// program starts, so a 100-megapixel photo (400 MB) opens and a header claiming gigapixels
// does not. Also raises Qt's own reader limit to match.
int64_t imageByteBudget();
void setImageByteBudget(int64_t bytes);  // tests and benchmarks
void applyImageBudgetFromMemory();

// Whether a width x height picture of 4-byte pixels fits the budget.
bool fitsImageBudget(int64_t width, int64_t height);

// The size to ask a JPEG decoder for: the smallest of its M/8 scalings that is at least
// fit on both sides and that Qt's reader decodes without a rescale of its own. full when
// none is smaller.
QSize jpegDecodeSize(QSize full, QSize fit);

class ImageDecoder {
public:
    // The whole picture, 32-bit RGB, transparent areas on white: the export's source.
    // image's pixels are reused when the size and format repeat.
    DecodeResult decodeFull(const std::string& path, QImage& image,
                            const std::atomic<bool>* cancel = nullptr);

    // The picture fitted into a surface of that size (see fitImage), transparent areas on
    // background, turned by turns quarter turns clockwise first. out's pixels are reused
    // when the size repeats.
    DecodeResult decodeFit(const std::string& path, QSize surface, QRgb background, QImage& out,
                           const std::atomic<bool>* cancel = nullptr, int turns = 0);

    // Decode only, at most at the given size when it is a JPEG (empty: whole). With a clip,
    // only that rectangle of the full-size picture: a JPEG without a camera turn reads just
    // the rows it needs; any other file answers Unclipped and reads nothing.
    DecodeResult decode(const std::string& path, QSize fitRequest, QImage& image,
                        const std::atomic<bool>* cancel, QRect clip = {});

private:
    QImage buffer_;  // decode target, kept warm between pictures
    Resampler resampler_;
};

// Composites a picture with transparency onto a colour; others become 32-bit RGB.
QImage flattenOnto(QImage image, QRgb background);
