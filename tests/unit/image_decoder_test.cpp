/*
 * Writes small generated pictures into a temporary folder, decodes them, and checks the size,
 * colours, status and reason that come back. Tests call decodeFull for the whole picture or
 * decodeFit for one scaled into a surface; both fill the caller's QImage and return a
 * DecodeResult. The byte budget that limits how large a picture may open outlives a single
 * decoder, so a test that lowers it relies on the fixture to put it back.
 */
#include "viewers/image_decoder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QImageReader>

#include "image_fixture.h"

namespace {

using namespace imagefix;

struct ImageDecoderTest : ::testing::Test {
    QTemporaryDir dir;
    std::string path(const std::string& name) { return dir.path().toStdString() + "/" + name; }
    // Runs after failed tests too, so a lowered budget cannot make a later test refuse its
    // pictures.
    void TearDown() override { applyImageBudgetFromMemory(); }
};

// JPEG is lossy, so a red of 220, 0, 0 comes back only roughly; the wide gap between 150 and 80
// still tells the halves apart.
bool isRed(QRgb p) { return qRed(p) > 150 && qBlue(p) < 80; }
bool isBlue(QRgb p) { return qBlue(p) > 150 && qRed(p) < 80; }

TEST_F(ImageDecoderTest, ReadsTheWholePictureByItsBytes) {
    // A name that is not valid UTF-8 must still open: paths stay bytes.
    const std::string p = path("\xff\xfe-photo.png");
    writeFile(p, encode(halves(30, 20), "png"));
    ImageDecoder d;
    QImage img;
    const DecodeResult r = d.decodeFull(p, img);
    ASSERT_TRUE(r.ok()) << r.reason;
    EXPECT_EQ(r.shown, QSize(30, 20));
    EXPECT_EQ(img.size(), QSize(30, 20));
    // PNG keeps colours exactly, so no tolerance is needed: x 0 lies left of the colour change at
    // 15, x 29 right of it.
    EXPECT_EQ(img.pixel(0, 0), qRgb(220, 0, 0));
    EXPECT_EQ(img.pixel(29, 19), qRgb(0, 0, 220));
}

TEST_F(ImageDecoderTest, TurnsPhotosByTheirOrientation) {
    const std::string p = path("turned.jpg");
    writeFile(p, jpegWithOrientation(halves(40, 20), 6));
    ImageDecoder d;
    QImage img;
    const DecodeResult r = d.decodeFull(p, img);
    ASSERT_TRUE(r.ok()) << r.reason;
    EXPECT_EQ(r.shown, QSize(20, 40));
    // Stops here on a wrong size, because the pixel reads below would then fall outside the image.
    ASSERT_EQ(img.size(), QSize(20, 40));
    // Turned clockwise: the left half (red) is now on top.
    EXPECT_TRUE(isRed(img.pixel(10, 5)));
    EXPECT_TRUE(isBlue(img.pixel(10, 35)));

    // Decoded smaller for a window, the turn and the shown size hold too.
    const std::string big = path("turned-big.jpg");
    writeFile(big, jpegWithOrientation(halves(800, 400), 6));
    QImage fitted;
    const DecodeResult f = d.decodeFit(big, QSize(100, 100), qRgb(0, 0, 0), fitted);
    ASSERT_TRUE(f.ok()) << f.reason;
    EXPECT_EQ(f.shown, QSize(400, 800));
    // The turned 400 x 800 shrinks by 100 / 800 to fit the height, giving 50 x 100, while shown
    // keeps the unreduced size.
    ASSERT_EQ(fitted.size(), QSize(50, 100));
    EXPECT_TRUE(isRed(fitted.pixel(25, 10)));
    EXPECT_TRUE(isBlue(fitted.pixel(25, 90)));
}

TEST_F(ImageDecoderTest, JpegScaledSizesAreDecodedAsAsked) {
    // Whatever size is asked for, the reader must deliver exactly it, not rescale again.
    const std::string p = path("odd.jpg");
    writeFile(p, encode(halves(1001, 667), "jpeg", 90));
    for (QSize fit :
         {QSize(120, 80), QSize(300, 200), QSize(377, 251), QSize(640, 427), QSize(1000, 600)}) {
        const QSize ask = jpegDecodeSize(QSize(1001, 667), fit);
        // The decoded size must cover the fit on both sides, so that a later step only ever
        // shrinks it.
        EXPECT_GE(ask.width(), fit.width());
        EXPECT_GE(ask.height(), fit.height());
        QImageReader reader(QString::fromStdString(p));
        if (ask != QSize(1001, 667)) reader.setScaledSize(ask);
        EXPECT_EQ(reader.read().size(), ask) << fit.width();
    }
    // Nothing smaller than the whole fits: the whole.
    EXPECT_EQ(jpegDecodeSize(QSize(1001, 667), QSize(1001, 600)), QSize(1001, 667));
    // Half the width is 3000, so this demands a reduction to half or less for a 1620 x 1080
    // window.
    EXPECT_EQ(jpegDecodeSize(QSize(6000, 4000), QSize(1620, 1080)).width() < 3001, true);
}

TEST_F(ImageDecoderTest, FitsIntoTheSurfaceOnTheBackground) {
    QImage clear(40, 20, QImage::Format_ARGB32);
    clear.fill(Qt::transparent);
    const std::string p = path("clear.png");
    writeFile(p, encode(clear, "png"));
    ImageDecoder d;
    QImage out;
    const DecodeResult r = d.decodeFit(p, QSize(200, 200), qRgb(10, 20, 30), out);
    ASSERT_TRUE(r.ok());
    // Small pictures are enlarged too: 40 x 20 grows five times, until its width reaches 200.
    EXPECT_EQ(out.size(), QSize(200, 100));
    EXPECT_EQ(out.pixel(100, 50), qRgb(10, 20, 30));
}

TEST_F(ImageDecoderTest, RefusesAHeaderClaimingTooManyPixels) {
    const std::string p = path("bomb.png");
    writeFile(p, pngClaiming(100000, 100000));
    ImageDecoder d;
    QImage img;
    const DecodeResult r = d.decodeFull(p, img);
    // At four bytes a pixel the claimed size needs 40 GB, so the refusal has to come from the
    // header, before any such buffer is allocated.
    EXPECT_EQ(r.status, DecodeStatus::TooLarge);
    EXPECT_EQ(r.reason, "Image too large: 100000 x 100000");
    EXPECT_TRUE(img.isNull());
}

TEST_F(ImageDecoderTest, TheBudgetFollowsMemoryAndDecidesWhatOpens) {
    EXPECT_GE(imageByteBudget(), int64_t{400} << 20);  // a 100-megapixel photo
    // 12240 x 8160 is 99,878,400 pixels, about 399.5 million bytes at four each, just under the
    // 419,430,400 demanded above.
    EXPECT_TRUE(fitsImageBudget(12240, 8160));
    EXPECT_FALSE(fitsImageBudget(100000, 100000));

    // With 1 MiB (1,048,576 bytes), 600 x 600 x 4 = 1,440,000 is over the budget and 400 x 400 x 4
    // = 640,000 is within it.
    setImageByteBudget(int64_t{1} << 20);
    writeFile(path("big.png"), encode(halves(600, 600), "png"));
    writeFile(path("small.png"), encode(halves(400, 400), "png"));
    ImageDecoder d;
    QImage img;
    EXPECT_EQ(d.decodeFull(path("big.png"), img).status, DecodeStatus::TooLarge);
    EXPECT_TRUE(d.decodeFull(path("small.png"), img).ok());
}

TEST_F(ImageDecoderTest, BrokenFilesGiveNothingToDraw) {
    ImageDecoder d;
    QImage img;
    writeFile(path("noise.jpg"), std::string(5000, '\x5a'));
    EXPECT_EQ(d.decodeFull(path("noise.jpg"), img).status, DecodeStatus::Corrupt);

    // Cut in the middle of its pixel data.
    const std::string png = encode(halves(300, 300), "png");
    writeFile(path("cut.png"), png.substr(0, png.size() / 2));
    QImage fitted;
    // The header is intact and gives a size, so only reading the pixels can reveal the damage; a
    // half-filled picture must not count as success.
    const DecodeResult cut = d.decodeFit(path("cut.png"), QSize(100, 100), 0, fitted);
    EXPECT_EQ(cut.status, DecodeStatus::Corrupt);
    EXPECT_FALSE(cut.reason.empty());

    // Only the header of a JPEG.
    const std::string jpeg = encode(halves(300, 300), "jpeg");
    writeFile(path("cut.jpg"), jpeg.substr(0, 200));
    // Only failure is required here, not a particular status.
    EXPECT_FALSE(d.decodeFull(path("cut.jpg"), img).ok());

    EXPECT_EQ(d.decodeFull(path("absent.png"), img).status, DecodeStatus::Missing);
    ASSERT_EQ(::mkdir(path("holiday.png").c_str(), 0755), 0);
    // A folder with a picture's name is refused before any read, and says why.
    const DecodeResult folder = d.decodeFull(path("holiday.png"), img);
    EXPECT_EQ(folder.status, DecodeStatus::Unreadable);
    EXPECT_EQ(folder.reason, "Cannot open image: Is a directory");
}

TEST_F(ImageDecoderTest, ACancelledDecodeStops) {
    writeFile(path("a.png"), encode(halves(300, 300), "png"));
    std::atomic<bool> cancel{true};
    ImageDecoder d;
    QImage img;
    // The flag is set before the call, so the outcome does not depend on timing; which status
    // other than Ok comes back is left open.
    EXPECT_NE(d.decodeFull(path("a.png"), img, &cancel).status, DecodeStatus::Ok);
}

}  // namespace
