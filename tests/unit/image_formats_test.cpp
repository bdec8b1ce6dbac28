// The image table as a settings line, and what the viewer says about a kind of picture no
// installed plugin reads.
#include <gtest/gtest.h>

#include <QFile>
#include <QImageReader>
#include <QImageWriter>

#include <algorithm>
#include "link_list_of.h"

#include "gif_fixture.h"
#include "image_fixture.h"
#include "link_list_of.h"
#include "links/link_list.h"
#include "settings/settings.h"
#include "temp_folder.h"
#include "text/extension_match.h"
#include "viewers/image_decoder.h"
#include "viewers/image_export.h"
#include "viewers/image_viewer.h"

namespace {

// The table in use is the program's one; each test leaves the built-in one behind.
struct BuiltInTableAfter {
    ~BuiltInTableAfter() { useImageExtensions({}); }
};

std::vector<std::string> builtIn() { return {ImageExts.begin(), ImageExts.end()}; }

TEST(ImageExtensions, ReadFromTheSettingsValue) {
    const struct {
        const char* value;
        std::vector<std::string> table;
    } cases[] = {
        {"", builtIn()},
        {" , ", builtIn()},
        {".webp", {".WEBP"}},
        {".JPG, .png  jpeg\t.Tif", {".JPG", ".PNG", "JPEG", ".TIF"}},
    };
    for (const auto& c : cases) EXPECT_EQ(imageExtensionsFrom(c.value), c.table) << c.value;
}

TEST(ImageExtensions, TheTableInUseDecidesWhatIsAPicture) {
    BuiltInTableAfter restore;
    const struct {
        const char* path;
        bool builtIn, listed;
    } cases[] = {
        {"/p/a.webp", false, true},  {"/p/a.WebP", false, true}, {"/p/a.jpeg", true, false},
        {"/p/a.png", true, true},    {"/p/a.tiff", true, false}, {"/p/webp", false, false},
        {"/p/a.webpx", false, true},  // a part of the extension, as the built-in entries match
    };
    for (const auto& c : cases) EXPECT_EQ(isImagePath(c.path), c.builtIn) << c.path;
    useImageExtensions(".WEBP .png");
    for (const auto& c : cases) EXPECT_EQ(isImagePath(c.path), c.listed) << c.path;
    EXPECT_TRUE(matchesImageExtension(".PNG"));
    EXPECT_FALSE(matchesImageExtension(""));
    useImageExtensions("");
    for (const auto& c : cases) EXPECT_EQ(isImagePath(c.path), c.builtIn) << "again " << c.path;
}

LinkList deliveredLinks() {
    const std::vector<std::string> lines = deliveredLines();
    EXPECT_FALSE(lines.empty());
    return listOf(lines);
}

// The delivered line keeps every built-in entry and adds only kinds an installed plugin reads.
TEST(ImageExtensions, TheDeliveredLineAddsWhatThePluginsRead) {
    const Settings s = readSettings(deliveredLinks(), {});
    EXPECT_EQ(readSettings(LinkList(), {}).imageExtensionsSetting, "");
    const std::vector<std::string> delivered = imageExtensionsFrom(s.imageExtensionsSetting);
    for (const std::string& entry : builtIn())
        EXPECT_NE(std::find(delivered.begin(), delivered.end(), entry), delivered.end()) << entry;
    EXPECT_NE(std::find(delivered.begin(), delivered.end(), ".WEBP"), delivered.end());
    EXPECT_GT(delivered.size(), builtIn().size());
    for (const std::string& entry : delivered) EXPECT_TRUE(hasImageReader(entry)) << entry;
}

TEST(ImageDecoder, AKindWithoutAReaderIsToldApartFromABrokenFile) {
    EXPECT_TRUE(hasImageReader(".png"));
    EXPECT_TRUE(hasImageReader("JPEG"));
    EXPECT_FALSE(hasImageReader(".nosuchkind"));
    EXPECT_FALSE(hasImageReader(""));

    TempFolder dir;
    const struct {
        const char* name;
        DecodeStatus status;
        bool told;
    } cases[] = {
        {"a.nosuchkind", DecodeStatus::NoReader, true},
        {"a.png", DecodeStatus::Corrupt, false},
        {"noextension", DecodeStatus::Corrupt, false},
    };
    ImageDecoder decoder;
    for (const auto& c : cases) {
        const std::string path = dir.path() + "/" + c.name;
        writeFile(path, "these bytes are no picture at all");
        QImage image;
        const DecodeResult r = decoder.decode(path, {}, image, nullptr);
        EXPECT_EQ(r.status, c.status) << c.name;
        if (c.told) {
            EXPECT_NE(r.reason.find("a.nosuchkind"), std::string::npos) << r.reason;
            EXPECT_NE(r.reason.find(".nosuchkind images"), std::string::npos) << r.reason;
        }
    }
    // A picture under a name of an unread kind still shows: the reader goes by the content.
    const std::string png = dir.path() + "/b.nosuchkind";
    writeFile(png, imagefix::encode(imagefix::halves(8, 6), "png"));
    QImage image;
    EXPECT_TRUE(decoder.decode(png, {}, image, nullptr).ok());
}

// Every kind the delivered table lists opens as a picture and exports, each from a real file
// of its kind: written by Qt where it can write one, made byte by byte where it cannot.
TEST(ImageDecoder, EveryKindOfTheDeliveredTableShows) {
    const Settings s = readSettings(deliveredLinks(), {});
    const std::vector<std::string> table = imageExtensionsFrom(s.imageExtensionsSetting);
    ASSERT_FALSE(table.empty());
    const QImage picture = imagefix::halves(16, 8);
    constexpr std::array<QRgb, 4> gifTable = {qRgb(220, 0, 0), qRgb(0, 0, 220), 0, 0};
    TempFolder dir;
    ImageDecoder decoder;
    ImageExporter exporter;
    for (const std::string& entry : table) {
        std::string kind = QString::fromStdString(entry).toLower().toStdString();
        if (kind.starts_with('.')) kind.erase(0, 1);
        const std::string path = dir.path() + "/a." + kind;
        bool halves = true;
        if (kind == "tga") {
            writeFile(path, imagefix::tgaFile(picture));
        } else if (kind == "gif") {
            writeFile(path, animatedGif(16, 8, gifTable, {{0, 10}}).toStdString());
            halves = false;  // one colour
        } else {
            ASSERT_TRUE(QImageWriter::supportedImageFormats().contains(QByteArray(kind.c_str())))
                << entry << ": no writer here, and no hand-made file either";
            writeFile(path, imagefix::encode(picture, kind.c_str(), 100));
        }
        QImage image;
        const DecodeResult r = decoder.decode(path, {}, image, nullptr);
        ASSERT_TRUE(r.ok()) << entry << ": " << r.reason;
        EXPECT_EQ(r.shown, QSize(16, 8)) << entry;
        ASSERT_EQ(image.size(), QSize(16, 8)) << entry;
        const QRgb left = image.pixel(2, 4), right = image.pixel(13, 4);
        EXPECT_TRUE(qRed(left) > 150 && qBlue(left) < 80) << entry;
        if (halves) {
            EXPECT_TRUE(qBlue(right) > 150 && qRed(right) < 80) << entry;
        }
        // The export reads it the same way.
        const ExportResult copy = exporter.scaleToPng(path, 50);
        ASSERT_EQ(copy.status, ExportResult::Status::Written) << entry << ": " << copy.reason;
        EXPECT_EQ(QImage(QString::fromStdString(copy.output)).size(), QSize(8, 4)) << entry;
    }
}

// A TGA is read by its name when its content looks like another kind; a picture of one kind
// under another kind's name still goes by its content.
TEST(ImageDecoder, TheNameDecidesOnlyWhatTheContentLeavesOpen) {
    TempFolder dir;
    const QImage picture = imagefix::halves(12, 10);
    const struct {
        const char* name;
        std::string bytes;
        bool ok;
    } cases[] = {
        {"t.tga", imagefix::tgaFile(picture), true},
        {"t.TGA", imagefix::tgaFile(picture), true},
        {"png-named.jpg", imagefix::encode(picture, "png"), true},
        {"jpeg-named.tga", imagefix::encode(picture, "jpeg", 95), true},
        {"t.png", imagefix::tgaFile(picture), false},  // only its own name reads a TGA
        {"noise.tga", "these bytes are no picture", false},
    };
    ImageDecoder decoder;
    for (const auto& c : cases) {
        const std::string path = dir.path() + "/" + c.name;
        writeFile(path, c.bytes);
        QImage image;
        const DecodeResult r = decoder.decode(path, {}, image, nullptr);
        EXPECT_EQ(r.ok(), c.ok) << c.name << ": " << r.reason;
        if (c.ok) {
            EXPECT_EQ(image.size(), QSize(12, 10)) << c.name;
        }
    }
}

// WebP comes with the image-format plugins the project installs, animated ones included.
TEST(ImageDecoder, ReadsWebp) {
    ASSERT_TRUE(hasImageReader(".webp"));
    TempFolder dir;
    const std::string path = dir.path() + "/a.webp";
    writeFile(path, imagefix::encode(imagefix::halves(20, 10), "webp", 100));
    ImageDecoder decoder;
    QImage image;
    const DecodeResult r = decoder.decode(path, {}, image, nullptr);
    ASSERT_TRUE(r.ok()) << r.reason;
    EXPECT_EQ(image.size(), QSize(20, 10));
    EXPECT_FALSE(r.animated);
}

}  // namespace
