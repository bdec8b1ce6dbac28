#pragma once

#include <QImage>
#include <QSize>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "viewers/image_viewer.h"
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
    NoReader,    // no image plugin on this system reads its kind (by the extension)
    TooLarge,    // more pixels than this machine can hold
    Cancelled,
    Unclipped,  // a part was asked for, but this file can only be read whole
};

struct DecodeResult {
    DecodeStatus status = DecodeStatus::Corrupt;
    QSize shown;            // the whole picture as shown, after the camera's turn
    std::string reason;     // for a notice; empty when Ok
    bool animated = false;  // more frames follow the one decoded (animation_loader.h)
    bool ok() const { return status == DecodeStatus::Ok; }
};

// Whether one of Qt's image readers on this system reads files with this extension (the dot
// included or not, any case).
bool hasImageReader(std::string_view extension);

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
                           const std::atomic<bool>* cancel = nullptr, int turns = 0,
                           ImageFit fit = ImageFit::Always);

    // Decode only, a JPEG at most at the size it takes fitted into surface (empty: whole).
    // With a clip, only that rectangle of the full-size picture: a JPEG without a camera turn
    // reads just the rows it needs; any other file answers Unclipped and reads nothing.
    DecodeResult decode(const std::string& path, QSize surface, QImage& image,
                        const std::atomic<bool>* cancel, QRect clip = {},
                        ImageFit fit = ImageFit::Always);

private:
    QImage buffer_;  // decode target, kept warm between pictures
    Resampler resampler_;
};

// The frames of an animation, read one after another from the file with their delays. The
// reader composes each frame over those before it, as the file says, so every frame is a
// whole picture.
class FrameReader {
public:
    FrameReader(const std::string& path, const std::atomic<bool>* cancel);
    ~FrameReader();
    FrameReader(const FrameReader&) = delete;
    FrameReader& operator=(const FrameReader&) = delete;

    // Why the file cannot be read; empty when it can.
    const std::string& failure() const { return failure_; }
    // The next frame and the milliseconds the file shows it for; false at the end, on an
    // error or when cancelled.
    bool next(QImage& frame, int& delayMs);
    // Repeats after the first showing: -1 for ever, 0 none (as QMovie counts them).
    int loopCount() const;

private:
    struct Open;
    std::unique_ptr<Open> open_;
    std::string failure_;
};

// Composites a picture with transparency onto a colour; others become 32-bit RGB.
QImage flattenOnto(QImage image, QRgb background);
