#pragma once

#include <QImage>
#include <QSize>
#include <atomic>
#include <cstdint>
#include <vector>

#include "viewers/arriving_rows.h"

// The program's own resampling: separable, rows and columns independently. A side that
// shrinks averages the source pixels each target pixel covers, weighted by the covered
// fraction; a side that grows from n to m samples the source at (i + 0.5) * (n - 1) / m and
// interpolates linearly between the two pixels around it; an unchanged side is copied.
//
// Fixed point throughout: weights in 1/16384, the row pass keeps 8 extra bits, so a result
// is within one level of the exact formulas and an unchanged side is bit-exact. Each band of
// target rows filters only the source rows it needs, kept in a small ring, so memory stays
// a few rows whatever the image size; large images run in two bands on both cores.

// The source pixels one target pixel of an axis takes, and their weights.
struct AxisWeights {
    std::vector<int32_t> first;    // first source index, per target
    std::vector<int32_t> count;    // number of source pixels, per target
    std::vector<int32_t> offset;   // where its weights start in weights
    std::vector<int16_t> weights;  // in 1/16384, summing to 16384 per target
    int maxCount = 0;
};
inline constexpr int kWeightBits = 14;
AxisWeights axisWeights(int from, int to);

class Resampler {
public:
    // Resamples src (any format; alpha is ignored, flatten first) to size into dst, reusing
    // dst's pixels when it already has that size. False when cancel was raised meanwhile or
    // size is empty.
    // With arriving, src is still being filled from the top: each source row is waited for.
    bool resample(const QImage& src, QSize size, QImage& dst,
                  const std::atomic<bool>* cancel = nullptr, ArrivingRows* arriving = nullptr);
    // Below this much work (source plus target pixels) one core does it all.
    void setParallelFrom(int64_t work) { parallelFrom_ = work; }

private:
    struct Band {
        std::vector<uint16_t> ring;
        std::vector<int32_t> held;
        std::vector<int32_t> acc;
    };
    bool runBand(const QImage& src, QImage& dst, int y0, int y1, Band& band,
                 const std::atomic<bool>* cancel, ArrivingRows* arriving);
    AxisWeights h_, v_;
    int hFrom_ = -1, hTo_ = -1, vFrom_ = -1, vTo_ = -1;
    Band bands_[2];
    int64_t parallelFrom_ = int64_t{1} << 19;
};

// A picture with transparency composited onto a background colour, as 32-bit RGB; others
// converted to 32-bit RGB. On white it is exact: premultiplied colour plus the white showing
// through.
QImage flattenOnto(QImage image, QRgb background);
