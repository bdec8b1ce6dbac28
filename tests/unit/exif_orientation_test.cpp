/*
 * Builds JPEG bytes around a hand-made EXIF block and checks how an orientation tag is found,
 * turned and written back. The builder puts the block into a picture encoded by Qt, so the same
 * file can be read by the code under test and by QImageReader, which serves as an independent
 * judge of the result. The tests cover the arithmetic of turns, the rewrite on disk in both byte
 * orders, and input that has no tag or ends too early.
 */
#include "viewers/exif_orientation.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <fstream>
#include <sstream>

#include "temp_folder.h"

namespace {

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeAll(const std::string& path, const std::string& bytes) {
    // The temporary stream closes at the end of this statement, so the bytes are on disk before
    // the caller reads the file back.
    std::ofstream(path, std::ios::binary) << bytes;
}

// A small JPEG as Qt writes it (no EXIF), with an APP1 EXIF block put in after its start
// holding one IFD entry: the orientation, in the given byte order. Extra entries before it
// show the tag is found among others.
std::string exifJpeg(int orientation, bool bigEndian, int entriesBefore = 0) {
    QImage img(6, 4, QImage::Format_RGB32);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) img.setPixel(x, y, qRgb(x * 40, y * 60, 90));
    QByteArray plain;
    QBuffer buffer(&plain);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "jpeg").write(img);
    std::string tiff;
    auto put16 = [&](int v) {
        if (bigEndian) {
            tiff += char(v >> 8);
            tiff += char(v & 0xFF);
        } else {
            tiff += char(v & 0xFF);
            tiff += char(v >> 8);
        }
    };
    auto put32 = [&](uint32_t v) {
        if (bigEndian) {
            put16(int(v >> 16));
            put16(int(v & 0xFFFF));
        } else {
            put16(int(v & 0xFFFF));
            put16(int(v >> 16));
        }
    };
    tiff += bigEndian ? "MM" : "II";
    // The TIFF header is eight bytes: the order mark, 42 and the offset of the first IFD. That
    // offset is 8 because the IFD follows at once.
    put16(42);
    put32(8);
    put16(entriesBefore + 1);
    for (int i = 0; i < entriesBefore; ++i) {  // ImageDescription-like SHORTs, harmless
        put16(0x0100 + i);
        put16(3);
        put32(1);
        put16(7);
        put16(0);
    }
    put16(0x0112);
    put16(3);
    put32(1);
    // A SHORT fills the first two bytes of the four-byte value field in either byte order, so the
    // padding comes after it.
    put16(orientation);
    put16(0);
    put32(0);  // no next IFD
    // The explicit length keeps the two zero bytes that end the identifier; without it the string
    // would stop after "Exif".
    const std::string body = std::string("Exif\0\0", 6) + tiff;
    // The segment length counts its own two bytes but not the marker, and is big-endian whatever
    // order the TIFF part uses.
    const size_t length = body.size() + 2;
    std::string app1 = "\xFF\xE1";
    app1 += char(length >> 8);
    app1 += char(length & 0xFF);
    app1 += body;
    std::string jpeg(plain.constData(), size_t(plain.size()));
    // The first two bytes are the start-of-image marker, which must stay in front of every
    // segment.
    return jpeg.substr(0, 2) + app1 + jpeg.substr(2);
}

QSize shownSize(const std::string& path) {
    QImageReader r(QString::fromStdString(path));
    r.setAutoTransform(true);
    return r.read().size();
}

TEST(ExifOrientation, TurnsComposeAndMirrorsStayMirrored) {
    struct Case {
        int from, turns, to;
    };
    // Clockwise turns run 1, 6, 3, 8 and back to 1, and the mirrored values run 2, 7, 4, 5 and
    // back to 2. The two cycles never mix.
    const Case cases[] = {
        {1, 1, 6}, {6, 1, 3}, {3, 1, 8}, {8, 1, 1}, {1, -1, 8}, {6, 2, 8},
        {2, 1, 7}, {7, 1, 4}, {4, 1, 5}, {5, 1, 2}, {1, 4, 1},  {0, 1, 6},  // 0: unknown as 1
    };
    for (const Case& c : cases)
        EXPECT_EQ(turnedOrientation(c.from, c.turns), c.to) << c.from << " +" << c.turns;
}

TEST(ExifOrientation, RewritesTwoBytesInPlaceAndNothingElse) {
    TempFolder dir;
    for (bool big : {false, true}) {
        const std::string path = dir.path() + (big ? "/mm.jpg" : "/ii.jpg");
        const std::string before = exifJpeg(1, big, 2);
        writeAll(path, before);
        const std::optional<ExifOrientation> o = findExifOrientation(before);
        ASSERT_TRUE(o) << big;
        EXPECT_EQ(o->value, 1);
        ASSERT_EQ(shownSize(path), QSize(6, 4));

        EXPECT_EQ(writeTurnIntoJpeg(path, 1), "") << big;
        const std::string after = readAll(path);
        ASSERT_EQ(after.size(), before.size());
        for (size_t i = 0; i < before.size(); ++i) {
            // The offset counts from the start of the file. Both bytes of the SHORT are exempt
            // because the byte order decides which one holds the value.
            if (i != size_t(o->offset) && i != size_t(o->offset) + 1) {
                ASSERT_EQ(after[i], before[i]) << "byte " << i << (big ? " MM" : " II");
            }
        }
        EXPECT_EQ(findExifOrientation(after)->value, 6);
        // The reader now turns it: the picture shows 4 wide and 6 high.
        EXPECT_EQ(shownSize(path), QSize(4, 6));
        // Three more quarter turns clockwise bring it home.
        EXPECT_EQ(writeTurnIntoJpeg(path, 3), "");
        // From 6, three turns pass 3 and 8 and end at 1, so the whole file must match its first
        // state.
        EXPECT_EQ(readAll(path), before);
    }
}

TEST(ExifOrientation, FilesWithoutTheTagAreLeftAlone) {
    TempFolder dir;
    QImage img(5, 5, QImage::Format_RGB32);
    img.fill(Qt::red);
    const std::string plain = dir.path() + "/plain.jpg", png = dir.path() + "/a.png";
    ASSERT_TRUE(QImageWriter(QString::fromStdString(plain), "jpeg").write(img));
    ASSERT_TRUE(QImageWriter(QString::fromStdString(png), "png").write(img));
    for (const std::string& path : {plain, png}) {
        const std::string before = readAll(path);
        EXPECT_EQ(writeTurnIntoJpeg(path, 1), "No orientation tag to change") << path;
        EXPECT_EQ(readAll(path), before) << path;
    }
    EXPECT_NE(writeTurnIntoJpeg(dir.path() + "/absent.jpg", 1), "");
    // A head cut inside the EXIF block finds nothing instead of reading past it.
    const std::string whole = exifJpeg(6, false);
    // The TIFF part starts at byte 12 and the only entry at 22, so a cut at 30 keeps the tag, type
    // and count but loses the value itself.
    for (size_t cut : {size_t(3), size_t(10), size_t(30)})
        EXPECT_FALSE(findExifOrientation(std::string_view(whole).substr(0, cut))) << cut;
}

}  // namespace
