/*
 * Compares a row-by-row JPEG reader with the usual decoder, pixel for pixel, on pictures made and
 * encoded here. open() has to accept the file before decode() fills the caller's RGB32 buffer, and
 * the rows done are announced through ArrivingRows, where another thread can wait for them. Files
 * the reader leaves alone, a cancel raised beforehand and the ways a wait ends are checked too.
 * The export test then matches scaleToPng() with decoding first and resampling after.
 */
#include "viewers/jpeg_rows.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QBuffer>
#include <QImageWriter>
#include <QTemporaryDir>
#include <thread>

#include "image_fixture.h"
#include "viewers/image_decoder.h"
#include "viewers/image_export.h"
#include "viewers/resample.h"

namespace {

using namespace imagefix;

// Smooth colour with grain, so every block of the file carries detail.
QImage grainyPicture(int w, int h, uint32_t seed) {
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Unsigned arithmetic wraps, so the same seed always gives the same picture. The top 5
            // bits, 0 to 31, become grain from -16 to 15.
            seed = seed * 1664525u + 1013904223u;
            const int n = int(seed >> 27) - 16;
            // std::max keeps the divisor at 1 for a side of one pixel. Without the clamp, a grain
            // of -16 at x = 0 would wrap red round to 240.
            img.setPixel(x, y,
                         qRgb(std::clamp(x * 255 / std::max(1, w - 1) + n, 0, 255),
                              std::clamp(y * 255 / std::max(1, h - 1) - n, 0, 255),
                              std::clamp((x + y) % 256 + n / 2, 0, 255)));
        }
    return img;
}

std::string jpegOf(const QImage& image, int quality, bool progressive, bool optimized) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The options take effect only when set before write().
    QImageWriter w(&buffer, "jpeg");
    w.setQuality(quality);
    w.setProgressiveScanWrite(progressive);
    w.setOptimizedWrite(optimized);
    EXPECT_TRUE(w.write(image));
    return bytes.toStdString();
}

struct JpegRowsTest : ::testing::Test {
    QTemporaryDir dir;
    std::string path(const std::string& name) { return dir.path().toStdString() + "/" + name; }

    // Decoded here, or an empty image when the reader does not take the file.
    QImage ours(const std::string& file, JpegRows::Result* result = nullptr,
                const std::atomic<bool>* cancel = nullptr) {
        // When open() refuses the file, *result stays as the caller set it.
        JpegRows jpeg;
        if (!jpeg.open(file)) return {};
        QImage image(jpeg.size(), QImage::Format_RGB32);
        ArrivingRows rows;
        const JpegRows::Result r = jpeg.decode(image.bits(), image.bytesPerLine(), rows, cancel);
        if (result) *result = r;
        return r == JpegRows::Result::Decoded ? image : QImage();
    }
    QImage qts(const std::string& file) {
        QImage image;
        ImageDecoder decoder;
        // EXPECT rather than ASSERT, which returns without a value and so needs a void function.
        EXPECT_TRUE(decoder.decodeFull(file, image).ok());
        return image;
    }
};

// Whatever the file's layout, the pixels are the ones Qt's reader gives.
TEST_F(JpegRowsTest, DecodesToQtsPixels) {
    struct Case {
        const char* name;
        int w, h, quality;
        bool progressive, optimized;
    };
    const Case cases[] = {
        {"one pixel", 1, 1, 92, false, false},
        {"odd sides", 37, 23, 92, false, false},
        {"tall and narrow, one block wide", 7, 301, 75, false, false},
        {"photo-like, high quality", 640, 480, 97, false, false},
        {"photo-like, low quality", 640, 480, 20, false, false},
        {"progressive", 333, 251, 92, true, false},
        {"optimized tables", 401, 199, 85, false, true},
        {"progressive and optimized, full quality", 258, 130, 100, true, true},
    };
    uint32_t seed = 7;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string p = path("pic.jpg");
        writeFile(p,
                  jpegOf(grainyPicture(c.w, c.h, seed++), c.quality, c.progressive, c.optimized));
        const QImage expected = qts(p);
        const QImage got = ours(p);
        ASSERT_FALSE(got.isNull());
        // QImage equality also compares formats, so this check tells a changed format from wrong
        // pixels.
        ASSERT_EQ(expected.format(), QImage::Format_RGB32);
        EXPECT_EQ(got, expected);
    }
}

// Everything else is left to the usual decoder, which reads or rejects it in its own words.
TEST_F(JpegRowsTest, LeavesAnythingButAPlainColourJpegAlone) {
    const std::string good = jpegOf(grainyPicture(160, 120, 3), 90, false, false);
    QImage grey(64, 48, QImage::Format_Grayscale8);
    grey.fill(120);
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"grey, one channel", encode(grey, "jpeg", 90)},
        {"a camera turn", jpegWithOrientation(grainyPicture(40, 30, 4), 6)},
        {"a PNG", encode(grainyPicture(20, 20, 5), "png")},
        {"cut in the middle of the picture data", good.substr(0, good.size() / 2)},
        {"damaged picture data",
         good.substr(0, good.size() / 2) + std::string(64, '\xff') + good.substr(good.size() / 2)},
        {"not a picture", "hello"},
        {"empty", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string p = path("odd.jpg");
        writeFile(p, c.bytes);
        // Preset because a refused open() never writes it. Whether the file fails in open() or in
        // decode(), the result must not read as Cancelled, since no cancel was passed.
        JpegRows::Result r = JpegRows::Result::Decoded;
        EXPECT_TRUE(ours(p, &r).isNull());
        EXPECT_NE(r, JpegRows::Result::Cancelled);
    }
    JpegRows missing;
    EXPECT_FALSE(missing.open(path("absent.jpg")));
    // A plain open of a FIFO for reading blocks until a writer comes, and here none does, so a
    // reader that did this would hang the test.
    ASSERT_EQ(::mkfifo(path("pipe.jpg").c_str(), 0600), 0);
    JpegRows pipe;
    EXPECT_FALSE(pipe.open(path("pipe.jpg")));  // refused before any read, never waits
}

TEST_F(JpegRowsTest, ARaisedCancelStopsTheDecodeAndEveryWait) {
    const std::string p = path("pic.jpg");
    writeFile(p, jpegOf(grainyPicture(300, 200, 9), 90, false, false));
    JpegRows jpeg;
    ASSERT_TRUE(jpeg.open(p));
    QImage image(jpeg.size(), QImage::Format_RGB32);
    ArrivingRows rows;
    const std::atomic<bool> cancel{true};
    EXPECT_EQ(jpeg.decode(image.bits(), image.bytesPerLine(), rows, &cancel),
              JpegRows::Result::Cancelled);
    // No row has arrived, so this returns only because the cancelled decode ended the waits.
    EXPECT_FALSE(rows.waitFor(0));
}

TEST(ArrivingRows, AWaitEndsWhenItsRowArrivesOrWhenNoMoreWill) {
    ArrivingRows rows;
    // The argument is a count, not an index: 8 means rows 0 to 7 are there.
    rows.arrived(8);
    EXPECT_TRUE(rows.waitFor(0));
    EXPECT_TRUE(rows.waitFor(7));
    // Each flag starts as the opposite of what is expected. The outcome does not depend on how the
    // threads interleave: with 16 rows in, row 8 is there even after the stop, and row 20 is not.
    bool got8 = false, got20 = true;
    std::thread waiter([&] {
        got8 = rows.waitFor(8);
        got20 = rows.waitFor(20);
    });
    rows.arrived(16);
    rows.stop();
    // The flags are plain bools, so they may be read only once the thread has been joined.
    waiter.join();
    EXPECT_TRUE(got8);
    EXPECT_FALSE(got20);
    EXPECT_TRUE(rows.waitFor(15));  // rows that came before the stop stay done
}

// The export decodes and scales a plain JPEG at once; its copy is exactly what decoding first
// and scaling after gives, and a file the fast way leaves alone still exports the usual way.
TEST_F(JpegRowsTest, AnExportWhileDecodingWritesTheSamePixels) {
    struct Case {
        const char* name;
        std::string bytes;
        int percent;
    };
    const std::string big = jpegOf(grainyPicture(1100, 900, 11), 92, false, false);
    const Case cases[] = {
        {"halved, on both cores", big, 50},
        {"enlarged", jpegOf(grainyPicture(120, 90, 12), 92, true, false), 150},
        {"unchanged size", jpegOf(grainyPicture(200, 100, 13), 80, false, false), 100},
        {"cut short: the usual decoder's picture", big.substr(0, big.size() * 2 / 3), 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string p = path("pic.jpg");
        writeFile(p, c.bytes);
        // The reference is made the slow way, with scaledSide() giving the target size.
        QImage expected;
        Resampler resampler;
        const QImage source = qts(p);
        ASSERT_TRUE(resampler.resample(
            source,
            QSize(scaledSide(source.width(), c.percent), scaledSide(source.height(), c.percent)),
            expected));
        ImageExporter e;
        const ExportResult r = e.scaleToPng(p, c.percent);
        ASSERT_EQ(r.status, ExportResult::Status::Written) << r.reason;
        // PNG is lossless, so the copy read back can be compared exactly.
        const QImage back(QString::fromStdString(r.output));
        EXPECT_EQ(back.convertToFormat(QImage::Format_RGB32), expected);
    }
    // Cancelled before it starts: no copy.
    const std::string p = path("pic.jpg");
    // The last case left a cut file here, so the whole picture is written back. A copy kept from
    // the loop would look like one made by the cancelled run, hence the unlink.
    writeFile(p, big);
    ::unlink(path("pic-p1.png").c_str());
    ImageExporter e;
    const std::atomic<bool> cancel{true};
    EXPECT_EQ(e.scaleToPng(p, 50, &cancel).status, ExportResult::Status::Cancelled);
    EXPECT_FALSE(pathExists(path("pic-p1.png")));
}

}  // namespace
