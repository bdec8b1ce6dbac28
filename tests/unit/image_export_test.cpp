/*
 * Takes the picture export from the typed answer to the finished file: reading the answer, naming
 * the copy, rounding its sides, encoding it and putting it in place of an older copy. The table
 * tests call plain functions. The ExportTest ones write pictures into a folder of their own,
 * export them and read the copies back through Qt or as bytes. Several also compare the listing of
 * that folder, hidden names included, so a leftover temporary file makes them fail.
 * ThrowingExporter overrides the scaling step to raise an exception in the middle of an export.
 */
#include "viewers/image_export.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <QDir>
#include <QImageReader>
#include <functional>
#include <new>
#include <stdexcept>
#include <utility>

#include "child_process.h"
#include "image_fixture.h"
#include "io/own_temp_files.h"
#include "viewers/png_writer.h"

namespace {

using namespace imagefix;
using AnswerKind = ExportAnswer::Kind;

// An answer that is out of range keeps the numbers as typed, while a malformed one is expected
// with the defaults 100 and 92. Each part falls back by itself: "5 0,80" loses its percentage to
// the default 100 but keeps the quality 80. PNG answers hold a percentage only, so their second
// number stays at 92.
TEST(ExportAnswers, JpegAndPngAnswersInOneTable) {
    struct Case {
        ExportFormat format;
        const char* text;
        ExportAnswer answer;
    };
    // The rows sit on both sides of the limits. For JPEG, 2 and 200 percent pass while 1 and 201
    // do not, and quality 10 passes while 9 and 101 do not. PNG starts one higher: 3 passes and 2
    // is refused.
    const Case cases[] = {
        {ExportFormat::Jpeg, "100,92", {AnswerKind::Ok, 100, 92}},
        {ExportFormat::Jpeg, ",80", {AnswerKind::Ok, 100, 80}},  // an empty part reads as 100
        {ExportFormat::Jpeg, "50,", {AnswerKind::Malformed, 100, 92}},  // one part only
        {ExportFormat::Jpeg, "50,80,", {AnswerKind::Ok, 50, 80}},  // a final comma adds no part
        {ExportFormat::Jpeg, "50,80,1", {AnswerKind::Malformed, 100, 92}},
        {ExportFormat::Jpeg, "", {AnswerKind::Malformed, 100, 92}},
        {ExportFormat::Jpeg, ",", {AnswerKind::Malformed, 100, 92}},
        {ExportFormat::Jpeg, "x,y", {AnswerKind::Ok, 100, 92}},  // not numbers: the defaults
        {ExportFormat::Jpeg, "1,92", {AnswerKind::OutOfRange, 1, 92}},
        {ExportFormat::Jpeg, "2,92", {AnswerKind::Ok, 2, 92}},
        {ExportFormat::Jpeg, "200,10", {AnswerKind::Ok, 200, 10}},
        {ExportFormat::Jpeg, "201,92", {AnswerKind::OutOfRange, 201, 92}},
        {ExportFormat::Jpeg, "50,9", {AnswerKind::OutOfRange, 50, 9}},
        {ExportFormat::Jpeg, "50,101", {AnswerKind::OutOfRange, 50, 101}},
        {ExportFormat::Jpeg, "-5,92", {AnswerKind::OutOfRange, -5, 92}},
        // Spaces and tabs around the numbers are ignored, inside a number they are not.
        {ExportFormat::Jpeg, "50, 80", {AnswerKind::Ok, 50, 80}},
        {ExportFormat::Jpeg, " 50,80", {AnswerKind::Ok, 50, 80}},
        {ExportFormat::Jpeg, "\t50 ,\t80 ", {AnswerKind::Ok, 50, 80}},
        {ExportFormat::Jpeg, " , 80", {AnswerKind::Ok, 100, 80}},
        {ExportFormat::Jpeg, "50,80, ", {AnswerKind::Ok, 50, 80}},  // a blank last part is no part
        {ExportFormat::Jpeg, "50, ", {AnswerKind::Malformed, 100, 92}},
        {ExportFormat::Jpeg, "5 0,80", {AnswerKind::Ok, 100, 80}},
        {ExportFormat::Jpeg, " 1 , 80", {AnswerKind::OutOfRange, 1, 80}},
        {ExportFormat::Png, "100", {AnswerKind::Ok, 100, 92}},
        {ExportFormat::Png, "2", {AnswerKind::OutOfRange, 2, 92}},
        {ExportFormat::Png, "1", {AnswerKind::OutOfRange, 1, 92}},
        {ExportFormat::Png, "3", {AnswerKind::Ok, 3, 92}},
        {ExportFormat::Png, "200", {AnswerKind::Ok, 200, 92}},
        {ExportFormat::Png, "201", {AnswerKind::OutOfRange, 201, 92}},
        {ExportFormat::Png, "half", {AnswerKind::Ok, 100, 92}},
        {ExportFormat::Png, "", {AnswerKind::Ok, 100, 92}},
        {ExportFormat::Png, "50,", {AnswerKind::Ok, 100, 92}},  // not a number at all
        {ExportFormat::Png, " 50 ", {AnswerKind::Ok, 50, 92}},
        {ExportFormat::Png, " 2", {AnswerKind::OutOfRange, 2, 92}},
    };
    for (const Case& c : cases) {
        const ExportAnswer got =
            c.format == ExportFormat::Jpeg ? parseJpegAnswer(c.text) : parsePngAnswer(c.text);
        EXPECT_EQ(got, c.answer) << (c.format == ExportFormat::Jpeg ? "jpeg " : "png ") << '"'
                                 << c.text << '"';
    }
}

TEST(ExportNames, OnlyTheLastExtensionIsReplaced) {
    struct Case {
        const char* path;
        ExportFormat format;
        const char* name;
    };
    // The extension is cut at the last dot of the file name, and the format's own ending follows.
    // A name that is nothing but an extension leaves an empty stem, so ".png" becomes "-j1.jpg".
    // Dots in folder names must not count, or "/my.pics/scan" would be cut inside its folder.
    const Case cases[] = {
        {"/pics/cat.png", ExportFormat::Jpeg, "/pics/cat-j1.jpg"},
        {"/pics/cat.png", ExportFormat::Png, "/pics/cat-p1.png"},
        {"/pics/cat-j1.jpg", ExportFormat::Jpeg, "/pics/cat-j1-j1.jpg"},  // a copy of a copy
        {"/pics/backup.tar.png", ExportFormat::Jpeg, "/pics/backup.tar-j1.jpg"},
        {"/my.pics/scan", ExportFormat::Png, "/my.pics/scan-p1.png"},  // a dot in the folder only
        {"/pics/.png", ExportFormat::Jpeg, "/pics/-j1.jpg"},
    };
    for (const Case& c : cases) EXPECT_EQ(exportName(c.path, c.format), c.name) << c.path;
}

TEST(ExportNames, ScaledSidesRoundHalvesToEven) {
    struct Case {
        int side, percent, scaled;
    };
    // The first two rows tell rounding to even from rounding halves up: 50.5 goes down to 50 and
    // 51.5 goes up to 52, where rounding up would give 51 and 52.
    const Case cases[] = {
        {101, 50, 50},                     // 50.5
        {103, 50, 52},                     // 51.5
        {4000, 33, 1320}, {333, 33, 110},  // 109.89
        {10, 3, 1},                        // 0.3: a side never vanishes
        {1, 2, 1},                         // 0.02
        {1, 200, 2},      {6000, 200, 12000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(scaledSide(c.side, c.percent), c.scaled) << c.side << " " << c.percent;
}

// Each test gets a fresh object and so a fresh folder, which QTemporaryDir removes at the end. The
// listings therefore hold only what that one test made.
struct ExportTest : ::testing::Test {
    QTemporaryDir dir;
    std::string path(const std::string& name) { return dir.path().toStdString() + "/" + name; }
    // Hidden entries are asked for because the temporary copies begin with a dot, and folders
    // because one test puts a folder in the target's place. QDir sorts by name unless told
    // otherwise, so expected lists must be in that order: "cat-j1-j1.jpg" comes before
    // "cat-j1.jpg", as '-' sorts before '.'.
    QStringList files() {
        return QDir(dir.path())
            .entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    }
};

TEST_F(ExportTest, DefaultJpegIsAProgressiveFullSizeCopy) {
    const std::string src = path("cat.jpg");
    writeFile(src, encode(halves(64, 48), "jpeg", 90));
    const std::string before = readFile(src);
    ImageExporter e;
    const ExportResult r = e.scaleToJpeg(src, 100, 92);
    ASSERT_EQ(r.status, ExportResult::Status::Written) << r.reason;
    EXPECT_EQ(r.output, path("cat-j1.jpg"));
    const std::string copy = readFile(r.output);
    // Inside compressed JPEG data an ff byte is followed by 00 or a restart marker, so picture
    // content cannot produce this pair by chance.
    EXPECT_NE(copy.find("\xff\xc2"), std::string::npos);  // progressive frame
    EXPECT_EQ(QImage(QString::fromStdString(r.output)).size(), QSize(64, 48));
    EXPECT_EQ(readFile(src), before);  // the source is never touched

    // Again: the copy is replaced, no second file and no leftovers; the copy's own copy adds
    // the ending once more.
    writeFile(src, encode(halves(32, 24), "jpeg", 90));
    // The source is now 32 by 24, so half of it is 16 by 12. The 64 by 48 copy from the first
    // export could not pass for the new one.
    ASSERT_EQ(e.scaleToJpeg(src, 50, 80).status, ExportResult::Status::Written);
    EXPECT_EQ(QImage(QString::fromStdString(r.output)).size(), QSize(16, 12));
    EXPECT_EQ(e.scaleToJpeg(r.output, 100, 92).output, path("cat-j1-j1.jpg"));
    EXPECT_EQ(files(), (QStringList{"cat-j1-j1.jpg", "cat-j1.jpg", "cat.jpg"}));
}

TEST_F(ExportTest, PngIsEightBitRgbAtTheHighestLevel) {
    // Transparency becomes white; 700 pixels wide makes several compressed pieces.
    QImage src(700, 600, QImage::Format_ARGB32);
    // The clear pixels are black underneath. A writer that merely dropped the alpha channel would
    // give black columns there, not white ones.
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 700; ++x)
            src.setPixel(x, y,
                         x < 100 ? qRgba(0, 0, 0, 0) : qRgba(x % 256, (x * y) % 251, y % 256, 255));
    const std::string p = path("clear.png");
    writeFile(p, encode(src, "png"));
    ImageExporter e;
    const ExportResult r = e.scaleToPng(p, 100);
    ASSERT_EQ(r.status, ExportResult::Status::Written) << r.reason;
    EXPECT_EQ(r.output, path("clear-p1.png"));
    const PngFacts f = pngFacts(readFile(r.output));
    ASSERT_TRUE(f.ok);
    EXPECT_EQ(f.width, 700);
    EXPECT_EQ(f.height, 600);
    EXPECT_EQ(f.depth, 8);
    EXPECT_EQ(f.colourType, 2);  // true colour, no alpha
    // The zlib header holds a two-bit hint of the compression level, 0 to 3, so 3 is its top
    // value.
    EXPECT_EQ(f.zlibLevelClass, 3);
    // Lossless: every pixel comes back, the clear ones white.
    const QImage back(QString::fromStdString(r.output));
    // Stops here on a wrong size, since the loop below would otherwise ask for pixels outside the
    // picture.
    ASSERT_EQ(back.size(), src.size());
    EXPECT_FALSE(back.hasAlphaChannel());
    // The steps take a sample across the whole picture. Columns 99 and 102 are both in it, one on
    // each side of the edge between clear and opaque at 100.
    for (int y = 0; y < 600; y += 7)
        for (int x = 0; x < 700; x += 3)
            ASSERT_EQ(back.pixel(x, y),
                      x < 100 ? qRgb(255, 255, 255) : src.pixel(x, y) | 0xff000000u)
                << x << "," << y;
}

// Pieces are joined by clearing the final flag of each piece's last block: whatever block
// kinds the compressor picks and wherever a piece's bits end, the stream must decode whole.
TEST(PngWriter, PiecesJoinWhateverBlocksTheyEndWith) {
    struct Case {
        const char* name;
        int w, h;
        // Used as a modulus: 6 adds 0 to 5 to a pixel and 256 adds 0 to 255. Zero must be kept
        // away from the division, which the loop does.
        int noise;  // 0: smooth; 256: incompressible, stored blocks
    };
    const Case cases[] = {
        {"one pixel", 1, 1, 0},           {"smooth, many pieces", 1500, 900, 0},
        {"mild noise", 1500, 900, 6},     {"incompressible", 1000, 1100, 256},
        {"tall and narrow", 7, 60000, 3}, {"a flat colour", 2000, 700, 1},
    };
    // A fixed seed gives the same pictures on each run, so a failure can be repeated. The
    // generator is not restarted between cases, so the noisy pictures differ from one level to the
    // next.
    uint32_t seed = 12345;
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    for (const int level : {9, kExportPngLevel})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " at level " + std::to_string(level));
            QImage img(c.w, c.h, QImage::Format_RGB32);
            for (int y = 0; y < c.h; ++y)
                for (int x = 0; x < c.w; ++x) {
                    // The low bits of such a generator repeat after a few steps, the lowest one
                    // simply alternates, so they are shifted out. The 24 bits left fit an int
                    // without turning negative.
                    const int n = c.noise ? int(next() >> 8) % c.noise : 0;
                    img.setPixel(x, y,
                                 qRgb((x / 3 + n) & 255, (y / 2 + n) & 255, (x + y + 2 * n) & 255));
                }
            const std::string png = encodePng(img, level);
            QImage back;
            ASSERT_TRUE(back.loadFromData(QByteArray::fromStdString(png), "png"));
            // Qt may load the PNG in another pixel format, and images of different formats do not
            // compare as equal. The conversion leaves only the pixels to decide.
            EXPECT_EQ(back.convertToFormat(QImage::Format_RGB32), img);
        }
}

TEST(PngWriter, PiecesMakeOneValidStreamAndCompressLikeOnePass) {
    QImage img(1200, 900, QImage::Format_RGB32);
    for (int y = 0; y < 900; ++y)
        for (int x = 0; x < 1200; ++x)
            img.setPixel(x, y, qRgb((x / 7) % 256, (y / 5) % 256, ((x + y) / 11) % 256));
    const std::string ours = encodePng(img, 9);
    QImage back;
    ASSERT_TRUE(back.loadFromData(QByteArray::fromStdString(ours), "png"));
    EXPECT_EQ(back.convertToFormat(QImage::Format_RGB32), img);
    // Against Qt's single-pass writer at its highest setting: hardly larger.
    QByteArray best;
    QBuffer buffer(&best);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter w(&buffer, "png");
    w.setCompression(100);
    ASSERT_TRUE(w.write(img));
    // Allows five percent over Qt's size, in whole numbers: 10000 bytes there permit 10500 here.
    EXPECT_LE(ours.size(), best.size() * 105 / 100);
    EXPECT_EQ(pngFacts(ours).zlibLevelClass, 3);
    // The flag is set before the call, so the encoder must give up and return an empty string, not
    // the part of a PNG it has so far.
    std::atomic<bool> cancel{true};
    EXPECT_TRUE(encodePng(img, 9, &cancel).empty());
}

TEST_F(ExportTest, SizesFollowThePercentage) {
    const std::string p = path("wide.png");
    // 101 by 3 puts a half on both sides at 50 percent, one rounding down (50.5 to 50) and one up
    // (1.5 to 2). At 2 percent the sides are 2.02 and 0.06, and the second is held at 1.
    writeFile(p, encode(halves(101, 3), "png"));
    ImageExporter e;
    ASSERT_EQ(e.scaleToPng(p, 50).status, ExportResult::Status::Written);
    EXPECT_EQ(QImage(QString::fromStdString(path("wide-p1.png"))).size(),
              QSize(50, 2));  // 50.5, 1.5
    ASSERT_EQ(e.scaleToJpeg(p, 2, 92).status, ExportResult::Status::Written);
    EXPECT_EQ(QImage(QString::fromStdString(path("wide-j1.jpg"))).size(), QSize(2, 1));
    ASSERT_EQ(e.scaleToPng(p, 200).status, ExportResult::Status::Written);
    EXPECT_EQ(QImage(QString::fromStdString(path("wide-p1.png"))).size(), QSize(202, 6));
}

TEST_F(ExportTest, TheCameraTurnIsWrittenToo) {
    const std::string p = path("turned.jpg");
    // Orientation 6 asks for a quarter turn clockwise: 40 by 20 becomes 20 by 40, and the left
    // half of the source ends up on top.
    writeFile(p, jpegWithOrientation(halves(40, 20), 6));
    ImageExporter e;
    ASSERT_EQ(e.scaleToPng(p, 100).status, ExportResult::Status::Written);
    const QImage back(QString::fromStdString(path("turned-p1.png")));
    ASSERT_EQ(back.size(), QSize(20, 40));
    // The size would be the same after a turn the other way, so a pixel from the top half settles
    // the direction. The bound is loose because JPEG does not keep colours exactly.
    EXPECT_GT(qRed(back.pixel(10, 5)), 150);
}

TEST_F(ExportTest, FailuresSayWhyAndLeaveNothingBehind) {
    ImageExporter e;
    // No source: nothing at all.
    EXPECT_EQ(e.scaleToJpeg(path("absent.jpg"), 100, 92).status, ExportResult::Status::NoSource);
    // An unreadable source.
    writeFile(path("broken.jpg"), "not a picture");
    const ExportResult broken = e.scaleToJpeg(path("broken.jpg"), 100, 92);
    EXPECT_EQ(broken.status, ExportResult::Status::Failed);
    // rfind with position 0 can match only at the start, so this tests the beginning of the reason
    // and leaves the detail after it open.
    EXPECT_EQ(broken.reason.rfind("Cannot read image", 0), 0u) << broken.reason;
    // The target name is taken by a folder: the copy cannot be put there.
    writeFile(path("cat.png"), encode(halves(8, 8), "png"));
    // A file cannot take the place of a folder, even an empty one. This blocks the write for root
    // as well, which taking away permissions would not.
    ASSERT_EQ(::mkdir(path("cat-j1.jpg").c_str(), 0755), 0);
    const ExportResult blocked = e.scaleToJpeg(path("cat.png"), 100, 92);
    EXPECT_EQ(blocked.status, ExportResult::Status::Failed);
    EXPECT_EQ(blocked.reason.rfind("Cannot write: ", 0), 0u) << blocked.reason;
    // More pixels than the machine holds.
    setImageByteBudget(8 * 8 * 4 * 3);
    // The budget is 768 bytes. The 8 by 8 source needs 256 at four bytes a pixel and fits, while
    // the doubled copy of 16 by 16 needs 1024 and does not.
    const ExportResult huge = e.scaleToPng(path("cat.png"), 200);
    // The budget is set by a free function, not on the exporter, so it would outlast this test. It
    // is put back before the checks.
    applyImageBudgetFromMemory();
    EXPECT_EQ(huge.reason, "Image too large: 16 x 16");
    EXPECT_EQ(files(), (QStringList{"broken.jpg", "cat-j1.jpg", "cat.png"}));
}

// An exporter whose scaling throws: half way down a JPEG that is still being decoded on
// another thread, or at once over a source decoded whole.
struct ThrowingExporter : ImageExporter {
    // Must be set before an export reaches scale(): calling an empty std::function throws
    // bad_function_call. A fault that returns normally lets the real scaling go on.
    std::function<void()> fault;
    bool streamed = false;

protected:
    bool scale(const QImage& source, QSize size, QImage& out, const std::atomic<bool>* cancel,
               ArrivingRows* rows) override {
        if (rows) {
            streamed = true;
            // Half the rows must have arrived before the fault strikes, so the throw comes in the
            // middle of a streamed export and not before it has begun.
            rows->waitFor(source.height() / 2);
        }
        fault();
        return ImageExporter::scale(source, size, out, cancel, rows);
    }
};

// A throw on the way is a failure with its reason: the decoder's thread has ended (a thread
// still joinable there would end the whole program), and nothing is left in the folder.
TEST_F(ExportTest, AThrowWhileScalingIsAFailureWithItsReason) {
    writeFile(path("a.jpg"), encode(halves(600, 400), "jpeg", 90));
    writeFile(path("b.png"), encode(halves(60, 40), "png"));
    // A bad_alloc is reported as a picture that is too large, while another exception's own text
    // goes behind "Cannot write: ". The streamed column makes sure that the fault struck on the
    // path the row is meant for.
    const struct {
        const char* source;
        ExportFormat format;
        std::function<void()> fault;
        bool streamed;
        const char* reason;
    } cases[] = {
        {"a.jpg", ExportFormat::Jpeg, [] { throw std::bad_alloc(); }, true, "Image too large"},
        {"a.jpg", ExportFormat::Png, [] { throw std::runtime_error("no room"); }, true,
         "Cannot write: no room"},
        {"b.png", ExportFormat::Jpeg, [] { throw std::bad_alloc(); }, false, "Image too large"},
    };
    for (const auto& c : cases) {
        // In a child: on a throw that escapes, the program ends, and the test run with it.
        const std::string failed = inChild(
            [&]() -> std::string {
                ThrowingExporter e;
                e.fault = c.fault;
                const ExportResult r = e.scaleTo(c.format, path(c.source), 100, 92);
                // A failed expectation inside the child would not reach the parent's test result,
                // so the differences are gathered as text and an empty string means that all was
                // as expected.
                std::string out;
                if (r.status != ExportResult::Status::Failed) out += "not failed; ";
                if (r.reason != c.reason) out += "reason: " + r.reason + "; ";
                if (e.streamed != c.streamed) out += "streamed: " + std::to_string(e.streamed);
                return out;
            },
            {.guardSeconds = 30});
        EXPECT_EQ(failed, "") << c.source << " " << c.reason;
    }
    EXPECT_EQ(files(), (QStringList{"a.jpg", "b.png"}));

    // The exporter keeps working after a throw.
    ThrowingExporter e;
    bool once = true;
    e.fault = [&] {
        // exchange hands back the old value while storing false, so only the first call throws and
        // the second export runs through.
        if (std::exchange(once, false)) throw std::bad_alloc();
    };
    EXPECT_EQ(e.scaleToJpeg(path("a.jpg"), 50, 90).status, ExportResult::Status::Failed);
    const ExportResult r = e.scaleToJpeg(path("a.jpg"), 50, 90);
    ASSERT_EQ(r.status, ExportResult::Status::Written) << r.reason;
    EXPECT_EQ(QImage(QString::fromStdString(r.output)).size(), QSize(300, 200));
}

TEST_F(ExportTest, AFailedWriteKeepsTheOlderCopy) {
    const std::string target = path("cat-j1.jpg");
    writeFile(target, "older good copy");
    // The callback writes to the descriptor and returns an empty string for success or the reason
    // for failure, which comes back unchanged. It writes some bytes before failing, so a version
    // that wrote straight into the target would leave "half" there.
    const std::string error = writeReplacing(target, [](int fd) -> std::string {
        if (::write(fd, "half", 4) != 4) return "short";
        return "Cannot write: disk full";
    });
    EXPECT_EQ(error, "Cannot write: disk full");
    EXPECT_EQ(readFile(target), "older good copy");
    EXPECT_EQ(files(), QStringList{"cat-j1.jpg"});

    EXPECT_EQ(writeReplacing(target,
                             [](int fd) -> std::string {
                                 return ::write(fd, "new", 3) == 3 ? std::string() : "short";
                             }),
              "");
    EXPECT_EQ(readFile(target), "new");
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    // The mask can be read only by setting it, so it is put back at once. With a mask of 022 the
    // copy must have mode 0644, as any newly created file would, not the 0600 usual for temporary
    // files.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
    EXPECT_EQ(files(), QStringList{"cat-j1.jpg"});
}

TEST_F(ExportTest, TheCopyInTheMakingCarriesOurOwnHiddenName) {
    const std::string target = path("cat-j1.jpg");
    QStringList during;
    EXPECT_EQ(writeReplacing(target,
                             [&](int fd) -> std::string {
                                 // The listing is taken inside the callback, the moment when the
                                 // temporary file exists and the target does not yet.
                                 during = files();
                                 return ::write(fd, "new", 3) == 3 ? std::string() : "short";
                             }),
              "");
    // Exactly one entry means the target's name has not appeared yet. It also guards the access to
    // during[0] below.
    ASSERT_EQ(during.size(), 1);
    const std::string temp = during[0].toStdString();
    EXPECT_TRUE(temp.starts_with(".cat-j1.jpg.murrowen-tmp-")) << temp;
    EXPECT_TRUE(isOwnTempName(temp)) << temp;
    EXPECT_EQ(files(), QStringList{"cat-j1.jpg"});

    // A long name still leaves room for the mark within one file name.
    const std::string longName(250, 'n');
    // The target's name has 254 bytes, just within the usual limit of 255. A leading dot and the
    // 14 bytes of the mark would make it 269 even before the part that follows, so the temporary
    // name has to shorten the original.
    const std::string longTarget = path(longName + ".jpg");
    std::string longTemp;
    EXPECT_EQ(writeReplacing(longTarget,
                             [&](int fd) -> std::string {
                                 // The copy from the first half is still in the folder, so the
                                 // temporary file is picked out by its leading dot.
                                 for (const QString& f : files())
                                     if (f.startsWith('.')) longTemp = f.toStdString();
                                 return ::write(fd, "x", 1) == 1 ? std::string() : "short";
                             }),
              "");
    EXPECT_TRUE(isOwnTempName(longTemp)) << longTemp;
    EXPECT_LE(longTemp.size(), 255u);
}

}  // namespace
