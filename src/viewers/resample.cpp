#include "viewers/resample.h"

#include <algorithm>
#include <cstring>

#include "io/two_parts.h"

AxisWeights axisWeights(int from, int to) {
    AxisWeights a;
    a.first.resize(static_cast<size_t>(to));
    a.count.resize(static_cast<size_t>(to));
    a.offset.resize(static_cast<size_t>(to));
    constexpr int kOne = 1 << kWeightBits;
    // Keeps the weights of one target summing to exactly one: the rounding rest goes to the
    // heaviest, so a flat area stays flat.
    auto close = [&](size_t start) {
        int sum = 0;
        size_t heaviest = start;
        for (size_t k = start; k < a.weights.size(); ++k) {
            sum += a.weights[k];
            if (a.weights[k] > a.weights[heaviest]) heaviest = k;
        }
        a.weights[heaviest] = static_cast<int16_t>(a.weights[heaviest] + kOne - sum);
    };
    for (int i = 0; i < to; ++i) {
        const size_t start = a.weights.size();
        a.offset[i] = static_cast<int32_t>(start);
        if (from == to) {
            a.first[i] = i;
            a.weights.push_back(kOne);
        } else if (to < from) {
            // In units of 1/to of a source pixel, target i covers [i*from, (i+1)*from) and
            // source j covers [j*to, (j+1)*to): the overlaps are whole numbers.
            const int64_t lo = int64_t{i} * from, hi = lo + from;
            const int64_t j0 = lo / to, j1 = (hi - 1) / to;
            a.first[i] = static_cast<int32_t>(j0);
            for (int64_t j = j0; j <= j1; ++j) {
                const int64_t overlap = std::min(hi, (j + 1) * to) - std::max(lo, j * to);
                a.weights.push_back(static_cast<int16_t>((overlap * kOne * 2 + from) / (2 * from)));
            }
            close(start);
        } else {
            // Position (2i + 1)(from - 1) / (2 to): whole part and remainder, exactly.
            const int64_t num = (2 * int64_t{i} + 1) * (from - 1), den = 2 * int64_t{to};
            const int64_t j0 = num / den, rest = num % den;
            const int w1 = static_cast<int>((rest * kOne * 2 + den) / (2 * den));
            a.first[i] = static_cast<int32_t>(j0);
            if (w1 == 0 || j0 + 1 >= from) {
                a.weights.push_back(kOne);
            } else {
                a.weights.push_back(static_cast<int16_t>(kOne - w1));
                a.weights.push_back(static_cast<int16_t>(w1));
            }
        }
        a.count[i] = static_cast<int32_t>(a.weights.size() - start);
        a.maxCount = std::max(a.maxCount, a.count[i]);
    }
    return a;
}

namespace {

// One source row through the row pass: 8-bit channels in, channels with 8 extra bits out.
// All four bytes of a pixel go through the same arithmetic, which the compiler turns into
// one vector operation per tap.
void rowPass(const uint8_t* src, uint16_t* out, const AxisWeights& h, bool same) {
    const int n = static_cast<int>(h.first.size());
    if (same) {
        for (int k = 0; k < n * 4; ++k) out[k] = static_cast<uint16_t>(src[k] << 8);
        return;
    }
    const int32_t* first = h.first.data();
    const int32_t* count = h.count.data();
    const int32_t* offset = h.offset.data();
    const int16_t* weights = h.weights.data();
    for (int x = 0; x < n; ++x) {
        const uint8_t* s = src + 4 * first[x];
        const int16_t* w = weights + offset[x];
        int32_t acc[4] = {32, 32, 32, 32};
        for (int k = 0; k < count[x]; ++k, s += 4)
            for (int c = 0; c < 4; ++c) acc[c] += w[k] * s[c];
        uint16_t* o = out + 4 * x;
        for (int c = 0; c < 4; ++c) o[c] = static_cast<uint16_t>(acc[c] >> 6);
    }
}

// The column pass for one target row: the weighted sum of the filtered source rows, one
// source row at a time over the whole row so the loop runs on wide vectors.
void columnPass(const uint16_t* const* rows, const int16_t* w, int count, size_t len, int32_t* acc,
                uint8_t* out) {
    constexpr int kShift = kWeightBits + 8;
    std::fill_n(acc, len, int32_t{1} << (kShift - 1));
    for (int k = 0; k < count; ++k) {
        const uint16_t* r = rows[k];
        const int32_t wk = w[k];
        for (size_t i = 0; i < len; ++i) acc[i] += wk * r[i];
    }
    for (size_t i = 0; i < len; ++i) out[i] = static_cast<uint8_t>(std::min(acc[i] >> kShift, 255));
    for (size_t i = 3; i < len; i += 4) out[i] = 0xff;
}

}  // namespace

bool Resampler::runBand(const QImage& src, QImage& dst, int y0, int y1, Band& band,
                        const std::atomic<bool>* cancel, ArrivingRows* arriving) {
    const int outW = dst.width();
    const size_t rowLen = static_cast<size_t>(outW) * 4;
    const int cap = v_.maxCount;
    band.ring.resize(rowLen * static_cast<size_t>(cap));
    band.held.assign(static_cast<size_t>(cap), -1);
    band.acc.resize(rowLen);
    const bool sameW = src.width() == outW;
    std::vector<const uint16_t*> rows(static_cast<size_t>(cap));
    for (int y = y0; y < y1; ++y) {
        if (cancel && cancel->load(std::memory_order_relaxed)) return false;
        const int first = v_.first[y], count = v_.count[y];
        for (int k = 0; k < count; ++k) {
            const int j = first + k;
            const int slot = j % cap;
            uint16_t* ring = band.ring.data() + rowLen * static_cast<size_t>(slot);
            if (band.held[slot] != j) {
                if (arriving && !arriving->waitFor(j)) return false;
                rowPass(src.constScanLine(j), ring, h_, sameW);
                band.held[slot] = j;
            }
            rows[k] = ring;
        }
        columnPass(rows.data(), v_.weights.data() + v_.offset[y], count, rowLen, band.acc.data(),
                   dst.scanLine(y));
    }
    return true;
}

bool Resampler::resample(const QImage& srcIn, QSize size, QImage& dst,
                         const std::atomic<bool>* cancel, ArrivingRows* arriving) {
    if (size.isEmpty() || srcIn.isNull()) return false;
    const QImage src =
        (srcIn.format() == QImage::Format_RGB32 || srcIn.format() == QImage::Format_ARGB32)
            ? srcIn
            : srcIn.convertToFormat(QImage::Format_RGB32);
    if (dst.size() != size || dst.format() != QImage::Format_RGB32)
        dst = QImage(size, QImage::Format_RGB32);
    if (dst.isNull()) return false;
    dst.bits();  // detach here: two threads write its rows
    if (hFrom_ != src.width() || hTo_ != size.width()) {
        h_ = axisWeights(src.width(), size.width());
        hFrom_ = src.width();
        hTo_ = size.width();
    }
    if (vFrom_ != src.height() || vTo_ != size.height()) {
        v_ = axisWeights(src.height(), size.height());
        vFrom_ = src.height();
        vTo_ = size.height();
    }
    const int outH = size.height();
    // Both cores pay off once the picture is large; a thread start costs about as much as a
    // small picture's whole run.
    const int64_t work = int64_t{src.width()} * src.height() + int64_t{size.width()} * outH;
    if (work < parallelFrom_ || outH < 2)
        return runBand(src, dst, 0, outH, bands_[0], cancel, arriving);

    const int mid = outH / 2;
    bool lowOk = false, highOk = false;
    runTwoParts([&] { lowOk = runBand(src, dst, 0, mid, bands_[0], cancel, arriving); },
                [&] { highOk = runBand(src, dst, mid, outH, bands_[1], cancel, arriving); });
    return lowOk && highOk;
}

QImage flattenOnto(QImage image, QRgb background) {
    if (!image.hasAlphaChannel()) {
        if (image.format() != QImage::Format_RGB32) image.convertTo(QImage::Format_RGB32);
        return image;
    }
    image.convertTo(QImage::Format_ARGB32_Premultiplied);
    const int br = qRed(background), bg = qGreen(background), bb = qBlue(background);
    auto under = [](int clear, int c) { return (clear * c + 127) / 255; };
    for (int y = 0; y < image.height(); ++y) {
        QRgb* p = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int clear = 255 - qAlpha(p[x]);
            p[x] = qRgb(qRed(p[x]) + under(clear, br), qGreen(p[x]) + under(clear, bg),
                        qBlue(p[x]) + under(clear, bb));
        }
    }
    image.reinterpretAsFormat(QImage::Format_RGB32);
    return image;
}
