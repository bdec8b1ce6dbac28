#pragma once

#include <QImage>
#include <QSize>
#include <atomic>
#include <functional>
#include <string>
#include <string_view>

#include "viewers/image_decoder.h"
#include "viewers/resample.h"

// Writing a scaled JPEG or PNG copy of an image beside it. The copy is written to a fresh
// file in the same folder and renamed over the target only when complete, so a failure half
// way never leaves a broken copy in place of a good older one.

// What the input box's answer asks for.
struct ExportAnswer {
    enum class Kind { Malformed, OutOfRange, Ok };
    Kind kind = Kind::Malformed;
    int percent = 100;
    int quality = 92;
    bool operator==(const ExportAnswer&) const = default;
};

// "p,q": exactly two comma-separated parts (a final comma adds none), each a decimal whole
// number or else 100 and 92; p within 2..200 and q within 10..100.
ExportAnswer parseJpegAnswer(std::string_view text);
// "p": a decimal whole number or else 100; within 3..200.
ExportAnswer parsePngAnswer(std::string_view text);

inline constexpr const char* kJpegDefault = "100,92";
inline constexpr const char* kPngDefault = "100";

enum class ExportFormat { Jpeg, Png };

// The copy's path: the source's folder and name without its last extension, then "-j1.jpg"
// or "-p1.png".
std::string exportName(std::string_view path, ExportFormat format);

// One side scaled by percent, rounded to the nearest whole pixel with halves to even; never
// less than one pixel, since an encoder cannot write an empty picture.
int scaledSide(int side, int percent);

struct ExportResult {
    enum class Status { NoSource, Written, Failed, Cancelled };
    Status status = Status::Failed;
    std::string output;  // the copy's path
    std::string reason;  // for a notice when Failed
};

// Keeps the decode and resampling buffers between exports.
class ImageExporter {
public:
    ImageExporter() = default;
    virtual ~ImageExporter() = default;
    ImageExporter(const ImageExporter&) = delete;
    ImageExporter& operator=(const ImageExporter&) = delete;

    // quality is the JPEG encoder's; a PNG copy ignores it. turns: quarter turns clockwise
    // the viewer gave the picture, written into the copy. Never throws: what fails on the way
    // (memory above all, in the decoders, the resampler or the encoders) is a Failed result
    // with its reason, and any thread it started has ended.
    ExportResult scaleTo(ExportFormat format, const std::string& path, int percent, int quality,
                         const std::atomic<bool>* cancel = nullptr, int turns = 0);
    ExportResult scaleToJpeg(const std::string& path, int percent, int quality,
                             const std::atomic<bool>* cancel = nullptr) {
        return scaleTo(ExportFormat::Jpeg, path, percent, quality, cancel);
    }
    ExportResult scaleToPng(const std::string& path, int percent,
                            const std::atomic<bool>* cancel = nullptr) {
        return scaleTo(ExportFormat::Png, path, percent, 0, cancel);
    }

protected:
    // Scales source into out at size; with rows, source is still being decoded from the top.
    // False when cancelled. A test's exporter throws from here.
    virtual bool scale(const QImage& source, QSize size, QImage& out,
                       const std::atomic<bool>* cancel, ArrivingRows* rows) {
        return resampler_.resample(source, size, out, cancel, rows);
    }

private:
    ExportResult scaleOrThrow(ExportFormat format, const std::string& path, int percent,
                              int quality, const std::atomic<bool>* cancel, int turns);
    enum class Streamed { Scaled, NotTaken, Cancelled };
    // A plain JPEG decoded and scaled at once, into scaled_; NotTaken leaves the file to the
    // usual decoder.
    Streamed streamScaled(const std::string& path, int percent, const std::atomic<bool>* cancel,
                          int turns);
    // Writes scaled_ to result.output.
    ExportResult finish(ExportFormat format, ExportResult result, int quality,
                        const std::atomic<bool>* cancel);

    ImageDecoder decoder_;
    Resampler resampler_;
    QImage source_;
    QImage scaled_;
};

// Writes bytes produced by write(fd) to target through a fresh file beside it, renamed over
// target once complete. Empty on success, else the reason.
std::string writeReplacing(const std::string& target,
                           const std::function<std::string(int fd)>& write);
