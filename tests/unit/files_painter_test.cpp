/*
 * Paints the file list into an off-screen image and compares pixels with expected text, lines and
 * background. The fixture holds the settings, fonts, entries and paint input; a test changes some
 * of them, calls paint and checks both the returned measures and the image. Expected positions are
 * worked out here from the window units. Since colours identify what was drawn, the checks rely on
 * the settings having distinct ones.
 */
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <cmath>
#include <string>
#include <vector>

#include "explorer/files_painter.h"
#include "gui_app.h"
#include "pixels.h"

namespace {

// A 1536 × 840 window: U = 36, V = 36, a 35 px title bar. The file list control is 980 × 600;
// the bitmap is larger so anything painted past the control can be seen.
class FilesPainterTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Has to come first, because Qt needs a QGuiApplication to load fonts and measure text.
        ASSERT_NE(ensureGuiApplication(), nullptr);
        s = distinctColours();
        font = crispFont();
        bold = crispFont(true);

        // The input points at the fixture's own list and settings, so a test can change either and
        // paint again without setting the pointer anew.
        in.files = &files;
        // -1 means that no entry is selected.
        in.filesIndex = -1;
        in.width = 980;
        in.height = 600;
        in.widthUnit = 36;
        in.heightUnit = 36;
        in.titleBarHeight = 35;
        in.font = font;
        in.settings = &s;
        in.now = now;
        // The image is 3 columns wider and 240 rows taller than the 980 × 600 control, which
        // leaves room to see where lines and marks end.
        image = QImage(983, 840, QImage::Format_RGB32);
        image.fill(kOutside);
    }

    FilesPaintOutput paint() {
        // Refilled before each paint, so pixels left by an earlier one cannot satisfy a check, and
        // a pixel the painter skips keeps a colour of its own.
        image.fill(kOutside);
        return paintFiles(image, in);
    }

    int rowHeight() const {
        // Worked out apart from the painter: 1.2 times the font height, rounded to the nearest
        // integer, plus the row setting.
        return static_cast<int>(std::nearbyint(1.2 * QFontMetrics(font).height())) + s.sizeRow;
    }
    // Inside row k, clear of its separator and underline.
    QRect rowBand(int k, int x1, int x2) const {
        const int rh = rowHeight();
        // QRect built from two points includes both corners, so x2 - 1 makes x2 exclusive. Ending
        // at 4 pixels before the next row leaves out the row's last three pixel lines, where the
        // underline (3 up) and the separator (2 up) lie.
        return QRect(QPoint(x1, k * rh), QPoint(x2 - 1, (k + 1) * rh - 4));
    }
    // A negative argument gives a time in the future.
    int64_t hoursAgo(int h) const { return now.toSecsSinceEpoch() - int64_t(h) * 3600; }
    // Entry i has the size i, so its row text can be predicted: "f2" shows "2.00 B".
    void addFiles(int n) {
        for (int i = 0; i < n; ++i)
            files.append("/d/f" + std::to_string(i), EntryKind::File, i, hoursAgo(1));
    }

    // A fixed moment, so the ages in days do not depend on the clock or on how long the test runs.
    const QDateTime now{QDate(2022, 5, 27), QTime(12, 0, 0)};
    Settings s;
    QFont font, bold;
    FilesList files;
    FilesPaintInput in;
    QImage image;
};

constexpr int kName = 54;    // 1.5 × 36
constexpr int kNumber = 9;   // 36 div 4
constexpr int kStrip = 945;  // W − T

TEST_F(FilesPainterTest, RowsAreColouredByTypeWithSizeAndAge) {
    struct Case {
        const char* path;
        EntryKind kind;
        int64_t size;
        int hoursAgo;
        QString text;
        Rgb colour;
    };
    // Ages are whole days, cut off: 23 hours give 0, 36 give 1 and 49 give 2. A time 36 hours
    // ahead also reads as 1, so the sign is dropped. Folder rows have no size part. The byte \xff
    // is not valid UTF-8 and is shown as the replacement character U+FFFD.
    const Case cases[] = {
        {"/d/docs", EntryKind::Folder, 0, 36, "docs   |   1 days", s.colorFolder},
        {"/d/song.mp3", EntryKind::File, 1'500'000, 23, "song.mp3   |   1.50 MB   |   0 days",
         s.colorAudio},
        {"/d/photo.JPEG", EntryKind::File, 999, 49, "photo.JPEG   |   999.00 B   |   2 days",
         s.colorImage},
        {"/d/clip.mkv", EntryKind::File, 0, 0, "clip.mkv   |   0.00 B   |   0 days", s.colorVideo},
        {"/d/report.pdf", EntryKind::File, 1000, 0, "report.pdf   |   1000.00 B   |   0 days",
         s.colorDocument},
        {"/d/a.tar.gz", EntryKind::File, 2500, 0, "a.tar.gz   |   2.50 KB   |   0 days",
         s.colorArchive},
        {"/d/setup.deb", EntryKind::File, 1, 0, "setup.deb   |   1.00 B   |   0 days",
         s.colorOtherFile},
        {"/d/Makefile", EntryKind::File, 1, 0, "Makefile   |   1.00 B   |   0 days",
         s.colorMainText},
        {"/d/future.txt", EntryKind::File, 1, -36, "future.txt   |   1.00 B   |   1 days",
         s.colorDocument},
        {"/d/bad\xff.xyz", EntryKind::File, 1, 0,
         QString::fromUtf8("bad\xef\xbf\xbd.xyz   |   1.00 B   |   0 days"), s.colorMainText},
    };
    for (const Case& c : cases) files.append(c.path, c.kind, c.size, hoursAgo(c.hoursAgo));
    const FilesPaintOutput out = paint();
    const int rh = rowHeight();
    ASSERT_EQ(out.rowHeight, rh);
    // The whole rows that fit, plus one for the row cut off at the bottom.
    EXPECT_EQ(out.visibleRows, 600 / rh + 1);
    EXPECT_EQ(out.filesTop, 0);
    for (int k = 0; k < static_cast<int>(std::size(cases)); ++k) {
        const Case& c = cases[k];
        EXPECT_EQ(textMismatches(image, font, c.text, kName, k * rh, c.colour,
                                 rowBand(k, kName - 4, kStrip)),
                  0)
            << c.path;
        // Row numbers start at 1, while list indexes start at 0.
        EXPECT_EQ(textMismatches(image, font, QString::number(k + 1), kNumber, k * rh,
                                 s.colorNumber, rowBand(k, 0, kName)),
                  0)
            << c.path;
    }
    // Every text sits on ColorMain and nothing is drawn below the last row.
    EXPECT_EQ(
        pixelsOtherThan(image, QRect(QPoint(0, 10 * rh), QPoint(kStrip - 1, 839)), s.colorMain), 0);
}

TEST_F(FilesPainterTest, EmptyListIsPlainBackgroundAndKeepsTheMeasures) {
    // Arbitrary values that must come back unchanged: with no entries there is no row to measure,
    // so the painter hands on the earlier measures and does not clamp the top.
    in.filesTop = 7;
    in.previousRowHeight = 31;
    in.previousVisibleRows = 17;
    // A null list has to behave just like an empty one.
    for (const FilesList* list :
         {static_cast<const FilesList*>(&files), (const FilesList*)nullptr}) {
        in.files = list;
        const FilesPaintOutput out = paint();
        EXPECT_EQ(out.rowHeight, 31);
        EXPECT_EQ(out.visibleRows, 17);
        EXPECT_EQ(out.filesTop, 7);
        EXPECT_EQ(pixelsOtherThan(image, image.rect(), s.colorMain), 0);
    }
}

TEST_F(FilesPainterTest, FilesTopIsClampedAndNoEntryRepeats) {
    struct Case {
        int count, top, expected;
    };
    // The top may reach count − 10 at most and never goes below 0. So 295 of 300 becomes 290 and
    // 20 of 25 becomes 15; with 5 entries the limit would be −5, so 3 becomes 0.
    for (const Case c : {Case{300, 295, 290}, Case{300, 100, 100}, Case{25, 0, 0}, Case{25, 20, 15},
                         Case{5, 3, 0}, Case{25, -4, 0}}) {
        files.clear();
        addFiles(c.count);
        in.filesTop = c.top;
        const FilesPaintOutput out = paint();
        EXPECT_EQ(out.filesTop, c.expected) << c.count << " entries, top " << c.top;
        const int rh = out.rowHeight;
        // The first row shows entry top + 1; the last painted is the list's last or the row
        // past VisibleRows; below it nothing.
        EXPECT_EQ(textMismatches(image, font, QString::number(c.expected + 1), kNumber, 0,
                                 s.colorNumber, rowBand(0, 0, kName)),
                  0)
            << c.count << " entries, top " << c.top;
        // The painter draws up to one row more than visibleRows, or fewer when the list ends
        // first. With 5 entries and top 0, five rows are painted.
        const int painted = std::min(c.count - c.expected, out.visibleRows + 1);
        const int last = c.expected + painted;  // number shown in the last painted row
        EXPECT_EQ(textMismatches(image, font, QString::number(last), kNumber, (painted - 1) * rh,
                                 s.colorNumber, rowBand(painted - 1, 0, kName)),
                  0)
            << c.count << " entries, top " << c.top;
        // The check runs down to the last image line, 839, so rows painted beyond the control
        // would show up too.
        EXPECT_EQ(pixelsOtherThan(image, QRect(QPoint(0, painted * rh), QPoint(kStrip - 1, 839)),
                                  s.colorMain),
                  0)
            << c.count << " entries, top " << c.top;
    }
}

TEST_F(FilesPainterTest, ThousandEntriesMoveTheNameColumn) {
    struct Case {
        int count, x;
    };
    // The number of entries decides the column, not the row numbers in view: row 0 shows the
    // number 1 in both cases, yet its name moves.
    for (const Case c : {Case{999, 54}, Case{1000, 68}}) {  // 1.5 × 36; 1.9 × 36 = 68.4
        files.clear();
        addFiles(c.count);
        paint();
        const QString row0 = "f0   |   0.00 B   |   0 days";
        EXPECT_EQ(
            textMismatches(image, font, row0, c.x, 0, s.colorMainText, rowBand(0, 40, kStrip)), 0)
            << c.count;
    }
}

TEST_F(FilesPainterTest, SelectedEntryIsBoldAndUnderlined) {
    addFiles(5);
    in.filesIndex = 2;
    // Selection must leave the row height alone, as the positions of both the plain and the bold
    // row are computed from this one value.
    const int rh = paint().rowHeight;
    const QString row1 = "f1   |   1.00 B   |   0 days", row2 = "f2   |   2.00 B   |   0 days";
    EXPECT_EQ(textMismatches(image, font, row1, kName, rh, s.colorMainText, rowBand(1, 40, kStrip)),
              0);
    EXPECT_EQ(
        textMismatches(image, bold, row2, kName, 2 * rh, s.colorMainText, rowBand(2, 40, kStrip)),
        0);
    EXPECT_EQ(
        textMismatches(image, bold, "3", kNumber, 2 * rh, s.colorNumber, rowBand(2, 0, kName)), 0);

    // 0.08 × 36 = 3 pixels above the row's bottom, from x 0 up to the scroll strip's line.
    const int ys = 3 * rh - 3;
    EXPECT_EQ(pixelsOtherThan(image, QRect(0, ys, kStrip, 1), s.colorLine), 0);
    // Scans one column over the control's height, so an underline drawn under any other row, or a
    // second line beside this one, is found.
    for (int y = 0; y < 600; ++y)
        if (y != ys) {
            EXPECT_NE(image.pixel(20, y), s.colorLine) << y;
        }
}

TEST_F(FilesPainterTest, RowSeparatorsOnlyWhenTheRowColourDiffers) {
    addFiles(3);
    for (const bool differs : {true, false}) {
        // The painter sees this change through the settings pointer in the input. The second pass
        // gives the row the background colour and then looks for the first pass's colour, since
        // the new one could not be told from the background.
        s.colorRow = differs ? 0xff303030 : s.colorMain;
        const int rh = paint().rowHeight;
        const int yr = rh - 2;  // 0.05 × 36 = 1.8
        if (differs) {
            // From x 0 to W − 2U − 2, end exclusive.
            EXPECT_EQ(pixelsOtherThan(image, QRect(0, yr, 980 - 72 - 2, 1), s.colorRow), 0);
            // 980 − 72 − 2 is 906, so the separator covers x 0 to 905 and this is the first pixel
            // after it.
            EXPECT_NE(image.pixel(980 - 72 - 2, yr), s.colorRow);
        } else {
            EXPECT_EQ(pixelsOf(image, image.rect(), 0xff303030), 0);
        }
    }
}

TEST_F(FilesPainterTest, ScrollMarkShowsTheFirstPaintedEntry) {
    addFiles(40);
    struct Case {
        int top, mark;  // HI × FilesTop div count
    };
    // With 40 entries the highest top is 30, so none of these is clamped. A top of 7 puts the mark
    // at 600 × 7 div 40 = 105.
    for (const Case c : {Case{0, 0}, Case{7, 105}, Case{20, 300}, Case{30, 450}}) {
        in.filesTop = c.top;
        paint();
        EXPECT_EQ(pixelsOtherThan(image, QRect(kStrip, 0, 1, 600), s.colorLine), 0) << c.top;
        // The control ends at y 599, and the strip's line must end with it although the image goes
        // on.
        EXPECT_NE(image.pixel(kStrip, 600), s.colorLine);
        // Two pixels high, from the line to the control's right edge.
        EXPECT_EQ(
            pixelsOtherThan(image, QRect(kStrip + 1, c.mark, 980 - kStrip - 1, 2), s.colorMainText),
            0)
            << c.top;
        // The mark is 34 pixels wide and 2 high. Counting exactly 68 pixels of its colour in the
        // whole strip rules out a second mark or a taller one.
        EXPECT_EQ(pixelsOf(image, QRect(kStrip + 1, 0, 980 - kStrip - 1, 600), s.colorMainText),
                  2 * (980 - kStrip - 1))
            << c.top;
        // Column 980 is the first one past the control, so the mark must not reach it.
        EXPECT_EQ(image.pixel(980, c.mark), s.colorMain) << c.top;
    }
}

}  // namespace
