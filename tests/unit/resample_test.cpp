/*
 * Checks the image resampler against a slow reference that applies the same weighting in doubles.
 * referenceWeights builds a dense matrix for one axis, referenceResample combines one matrix per
 * axis, and maxDifference reports the largest channel error. The remaining tests need no
 * reference: they check exact copies, the seam between bands, the integer weight tables,
 * cancelling and the flattening of transparency.
 */
#include "viewers/resample.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

// The formulas, slowly and in doubles: the weights of one axis as a dense matrix.
std::vector<std::vector<double>> referenceWeights(int n, int m) {
    std::vector<std::vector<double>> w(static_cast<size_t>(m),
                                       std::vector<double>(static_cast<size_t>(n), 0.0));
    for (int i = 0; i < m; ++i) {
        if (n == m) {
            w[i][i] = 1;
        } else if (m < n) {
            // Target pixel i covers the source span from a to b, and each source pixel weighs as
            // much as its share of that span. For n = 5 and m = 2, pixel 0 covers 0 to 2.5 and
            // gets the weights 0.4, 0.4 and 0.2.
            const double a = double(i) * n / m, b = double(i + 1) * n / m;
            for (int j = 0; j < n; ++j) {
                const double overlap = std::min(b, j + 1.0) - std::max(a, double(j));
                if (overlap > 0) w[i][j] = overlap / (b - a);
            }
        } else {
            // For n = 5, m = 19 and i = 18, s is 18.5 * 4 / 19, about 3.89, so pixels 3 and 4
            // share the weight at roughly 0.11 and 0.89.
            const double s = (i + 0.5) * (n - 1) / m;
            const int j0 = static_cast<int>(std::floor(s));
            const double f = s - j0;
            w[i][j0] += 1 - f;
            // With a single source pixel s is 0 and there is no right neighbour, so the guard
            // keeps the write inside the row. The weight lost is f, which is 0 then.
            if (j0 + 1 < n) w[i][j0 + 1] += f;
        }
    }
    return w;
}

QImage referenceResample(const QImage& src, QSize size) {
    const auto wx = referenceWeights(src.width(), size.width());
    const auto wy = referenceWeights(src.height(), size.height());
    QImage out(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            double c[3] = {0, 0, 0};
            for (int sy = 0; sy < src.height(); ++sy) {
                if (wy[y][sy] == 0) continue;
                for (int sx = 0; sx < src.width(); ++sx) {
                    const double k = wy[y][sy] * wx[x][sx];
                    if (k == 0) continue;
                    const QRgb p = src.pixel(sx, sy);
                    c[0] += k * qRed(p);
                    c[1] += k * qGreen(p);
                    c[2] += k * qBlue(p);
                }
            }
            // Rounds once, after both axes are summed, so the reference carries no rounding error
            // from an intermediate pass.
            out.setPixel(
                x, y, qRgb(int(std::lround(c[0])), int(std::lround(c[1])), int(std::lround(c[2]))));
        }
    return out;
}

// The generator is seeded by the caller, so a failing case can be repeated with the same picture.
QImage noise(int w, int h, unsigned seed) {
    QImage img(w, h, QImage::Format_RGB32);
    std::mt19937 rng(seed);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img.setPixel(x, y, qRgb(rng() % 256, rng() % 256, rng() % 256));
    return img;
}

// Walks the size of a, so b must be at least as large; alpha is not compared.
int maxDifference(const QImage& a, const QImage& b) {
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q))});
        }
    return worst;
}

TEST(Resample, WithinOneLevelOfTheFormulas) {
    struct Case {
        int w, h, tw, th;
    };
    const Case cases[] = {
        {17, 13, 5, 4},   // shrink both, uneven ratios
        {16, 16, 8, 8},   // exactly half
        {7, 5, 19, 11},   // grow both
        {1, 1, 6, 3},     // grow from a single pixel
        {40, 9, 13, 27},  // shrink one, grow the other
        {12, 10, 12, 3},  // width unchanged
        {9, 20, 31, 20},  // height unchanged
        {300, 3, 7, 1},   // many source pixels per target
    };
    // One resampler serves all the cases, so tables or buffers kept from one size must not disturb
    // the next.
    Resampler r;
    for (const Case& c : cases) {
        const QImage src = noise(c.w, c.h, static_cast<unsigned>(c.w * 31 + c.h));
        QImage out;
        ASSERT_TRUE(r.resample(src, QSize(c.tw, c.th), out));
        ASSERT_EQ(out.size(), QSize(c.tw, c.th));
        // One level of tolerance leaves room for integer weights, which cannot hold every fraction
        // exactly.
        EXPECT_LE(maxDifference(out, referenceResample(src, QSize(c.tw, c.th))), 1)
            << c.w << "x" << c.h << " -> " << c.tw << "x" << c.th;
    }
}

TEST(Resample, AnUnchangedSizeIsAnExactCopy) {
    const QImage src = noise(23, 17, 5);
    Resampler r;
    QImage out;
    ASSERT_TRUE(r.resample(src, src.size(), out));
    EXPECT_EQ(maxDifference(out, src), 0);
}

TEST(Resample, AnUnchangedSideIsExactAlongIt) {
    // Only rows change: every column of a picture that is flat down each column stays exact.
    QImage src(10, 8, QImage::Format_RGB32);
    // The factors keep each channel within 0 to 255 for x up to 9: red ends at 225, green at 75
    // and blue at 63.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 10; ++x) src.setPixel(x, y, qRgb(x * 25, 255 - x * 20, x * 7));
    Resampler r;
    QImage out;
    ASSERT_TRUE(r.resample(src, QSize(10, 3), out));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 10; ++x) EXPECT_EQ(out.pixel(x, y), src.pixel(x, 0)) << x << "," << y;
}

TEST(Resample, TwoBandsMatchOneBand) {
    // The seam between the two cores' bands must not show.
    const QImage src = noise(1100, 700, 9);
    for (QSize to : {QSize(530, 333), QSize(1500, 901)}) {
        Resampler two, one;
        // Puts the threshold for parallel work above any picture size, so this resampler stays on
        // one band while the other keeps its default.
        one.setParallelFrom(INT64_MAX);
        QImage a, b;
        ASSERT_TRUE(two.resample(src, to, a));
        ASSERT_TRUE(one.resample(src, to, b));
        EXPECT_EQ(maxDifference(a, b), 0);
    }
}

TEST(Resample, WeightsSumToOneAndCoverTheSource) {
    // The pairs cover shrinking, growing, an unchanged size and a single source pixel.
    for (auto [n, m] : {std::pair{4000, 1620}, {3, 1000}, {1000, 3}, {5, 5}, {1, 7}}) {
        const AxisWeights a = axisWeights(n, m);
        for (int i = 0; i < m; ++i) {
            int sum = 0;
            for (int k = 0; k < a.count[i]; ++k) sum += a.weights[a.offset[i] + k];
            // The sum must be exact, not just close: a small shortfall would darken areas of flat
            // colour.
            EXPECT_EQ(sum, 1 << kWeightBits) << n << "->" << m << " @" << i;
            EXPECT_GE(a.first[i], 0);
            // Together with the check above, this keeps each run of weights inside the source row.
            EXPECT_LE(a.first[i] + a.count[i], n);
        }
    }
}

TEST(Resample, CancelStopsIt) {
    const QImage src = noise(200, 200, 3);
    // Set before the call, so the result does not depend on timing. What out holds after a
    // cancelled run is not checked.
    std::atomic<bool> cancel{true};
    Resampler r;
    QImage out;
    EXPECT_FALSE(r.resample(src, QSize(50, 50), out, &cancel));
}

TEST(Resample, TransparencyFlattensOntoTheBackground) {
    QImage src(3, 1, QImage::Format_ARGB32);
    src.setPixel(0, 0, qRgba(0, 0, 0, 0));        // clear
    src.setPixel(1, 0, qRgba(200, 100, 0, 255));  // opaque
    src.setPixel(2, 0, qRgba(0, 0, 0, 128));      // half black
    const QImage white = flattenOnto(src, qRgb(255, 255, 255));
    EXPECT_FALSE(white.hasAlphaChannel());
    EXPECT_EQ(white.pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(white.pixel(1, 0), qRgb(200, 100, 0));
    // Black at alpha 128 lets 255 - 128 = 127 parts of the white through.
    EXPECT_EQ(white.pixel(2, 0), qRgb(127, 127, 127));
    const QImage blue = flattenOnto(src, qRgb(0, 0, 200));
    EXPECT_EQ(blue.pixel(0, 0), qRgb(0, 0, 200));
}

}  // namespace
