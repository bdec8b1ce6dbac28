/*
 * Paints a link list and its notice banner into a QImage and checks the result pixel by pixel.
 * Tests fill rows, adjust the paint input and call paint(), which rebuilds the result list and
 * runs paintLinkList; the banner tests call paintNoticeBanner directly. The bitmap starts out in
 * kOutside, so places the painter never touched can be told from its own background, ColorMain.
 * Parts are recognised by their colour, and expected positions are worked out from font metrics
 * and the sizes set in SetUp.
 */
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QPainter>
#include <cmath>
#include <string>
#include <vector>

#include "browser/link_painter.h"
#include "gui_app.h"
#include "pixels.h"

namespace {

// A 1536 × 840 window: U = 36, H = 36. The list control is 1500 × 600 under a 42 px title
// bar; the bitmap is larger than the control so rows painted past HI can be seen.
class LinkPainterTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Must come first: Qt needs a GUI application before fonts and their metrics can be used.
        ASSERT_NE(ensureGuiApplication(), nullptr);
        s = distinctColours();

        font = crispFont();
        bold = crispFont(true);

        // results and settings are pointers to members, so a test can change s or the rows and the
        // next paint() sees it. The font is assigned by value and would have to be set again.
        in.results = &result;
        // Row 0 is selected by default and is therefore drawn bold. Tests that compare its text
        // with the regular font move the selection to another row or to -1.
        in.selectedRow = 0;
        in.width = 1500;
        in.height = 600;
        // Integer division drops the fraction: 1536 / 42 gives 36 and 840 / 23 gives 36.
        in.widthUnit = 1536 / 42;
        in.heightUnit = 840 / 23;
        in.titleBarHeight = 42;
        in.font = font;
        in.settings = &s;
        image = QImage(1536, 1200, QImage::Format_RGB32);
        image.fill(kOutside);
    }

    // The rows become a real result list over a link list holding exactly them.
    LinkPaintOutput paint() {
        links.assign(rows);
        result.assign(links, links.slotOrder());
        return paintLinkList(image, in);
    }

    // nearbyint rounds halves to even in the default rounding mode. With a font 20 pixels high the
    // row is 24 pixels plus sizeRow.
    int expectedRowHeight() const {
        return static_cast<int>(std::nearbyint(1.2 * QFontMetrics(font).height())) + s.sizeRow;
    }
    // Inside row k, clear of its separator and underline.
    QRect rowBand(int k, int rh, int x1, int x2) const {
        // A QRect made from two points includes both, so x2 - 1 makes x2 exclusive, while the last
        // three pixel rows of the list row are left out. With rh 30, row 0 covers y 0 to 26; the
        // underline at 27 and a separator at 28 stay outside.
        return QRect(QPoint(x1, k * rh), QPoint(x2 - 1, (k + 1) * rh - 4));
    }

    static std::string ordinaryRow(int n) {
        return "https://example.com/" + std::to_string(n) + "^t" + std::to_string(n) + "^1^^";
    }

    Settings s;
    // bold is for comparisons only. The painter is handed just the regular font and has to derive
    // the bold one for the selected row itself.
    QFont font, bold;
    std::vector<std::string> rows;
    LinkList links;
    ResultList result;
    LinkPaintInput in;
    QImage image;
};

TEST_F(LinkPainterTest, WorkedExampleColumns) {
    ASSERT_EQ(in.widthUnit, 36);
    ASSERT_EQ(in.heightUnit, 36);
    rows = {"https://example.com/page^news^5^24.01.02 10:00:00^24.02.03 11:00:00",
            "https://example.com/" + std::string(300, 'W') + "^tag^1^^", "x^y^^^"};
    // Selecting the short third row keeps the two rows under test in the regular font and free of
    // the underline.
    in.selectedRow = 2;
    const LinkPaintOutput out = paint();
    const int rh = expectedRowHeight();
    EXPECT_EQ(out.rowHeight, rh);
    // The divisor is the row height plus sizeRow once more. With a row height of 30 and a sizeRow
    // of 6 this is 600 / 36 + 1 = 17.
    EXPECT_EQ(out.visibleRows, 600 / (rh + s.sizeRow) + 1);
    EXPECT_EQ(out.topRow, 0);

    struct Column {
        const char* text;
        int x;
        int end;
        Rgb colour;
    };
    const Column columns[] = {
        {"1", 9, 65, s.colorNumber},
        {"https://example.com/page", 65, 756, s.colorMainText},
        {"news", 764, 1091, s.colorTag},
        {"5", 1091, 1152, s.colorTag},
        {"24.01.02 10:00:00", 1152, 1332, s.colorTag},
        {"24.02.03 11:00:00", 1332, 1458, s.colorTag},
    };
    // The band starts 4 pixels left of the text, so that pixels drawn too early in a column are
    // noticed as well.
    for (const Column& c : columns)
        EXPECT_EQ(
            textMismatches(image, font, c.text, c.x, 0, c.colour, rowBand(0, rh, c.x - 4, c.end)),
            0)
            << c.text;

    // The long path runs up to the clearing band and no further: ColorMain from 756 to 764.
    EXPECT_GT(pixelsOf(image, rowBand(1, rh, 700, 756), s.colorMainText), 0);
    // The height stops 2 pixels short of the row's bottom because a separator may cross the band
    // there.
    EXPECT_EQ(pixelsOtherThan(image, QRect(756, rh, 8, rh - 2), s.colorMain), 0);
    EXPECT_EQ(pixelsOf(image, rowBand(1, rh, 756, 1420), s.colorMainText), 0);
}

// Each field stays inside its own column: a text too long for it is cut at the column's right
// end and never shows in the columns after it, nor under the scroll track (only the last
// date may use that room) or past the list's edge.
TEST_F(LinkPainterTest, EachColumnIsClippedToItsOwnWidth) {
    s.sizeLine = 0;  // no scroll thumb in the way
    const std::string longText(200, 'W');
    const std::string longNumber(60, '9');
    struct Case {
        const char* field;
        std::string row;
        int x, end;  // the column
        Rgb colour;
    };
    // Each row overfills a single field and leaves the others empty or very short. This matters
    // because Tag, count and both dates share colorTag: a second filled field would hide where
    // stray pixels came from.
    const Case cases[] = {
        {"path", "https://example.com/" + longText + "^^^^", 65, 756, s.colorMainText},
        {"tag", "x^" + longText + "^^^", 764, 1091, s.colorTag},
        {"count", "x^^" + longNumber + "^^", 1091, 1152, s.colorTag},
        {"date added", "x^^^" + longNumber + "^", 1152, 1332, s.colorTag},
        {"date used", "x^^^^" + longNumber, 1332, 1500, s.colorTag},  // to the list's edge
        {"tree name", "/home/" + longText + "^.dir^^^", 9, 1458, s.colorFolder},
    };
    for (const Case& c : cases) {
        rows = {c.row};
        in.selectedRow = -1;
        image.fill(kOutside);
        const int rh = paint().rowHeight;
        // Without this check an unpainted field would pass, since the next line only asks that
        // nothing shows beyond the column.
        EXPECT_GT(pixelsOf(image, rowBand(0, rh, c.x, c.end), c.colour), 0) << c.field;
        EXPECT_EQ(pixelsOf(image, rowBand(0, rh, c.end, 1536), c.colour), 0) << c.field;
    }
}

TEST_F(LinkPainterTest, EmptyResultPaintsOnlyTheBackgroundAndKeepsOutputs) {
    // An empty result and a null one must behave alike. With no rows to measure, the previous row
    // height and visible rows are handed back, and topRow 7 returns unclamped. The background
    // still covers the whole bitmap, beyond the 1500 × 600 control too.
    for (const ResultList* results : std::initializer_list<const ResultList*>{&result, nullptr}) {
        image.fill(kOutside);
        in.results = results;
        in.topRow = 7;
        in.previousRowHeight = 31;
        in.previousVisibleRows = 17;
        const LinkPaintOutput out = paint();
        EXPECT_EQ(out.rowHeight, 31);
        EXPECT_EQ(out.visibleRows, 17);
        EXPECT_EQ(out.topRow, 7);
        EXPECT_EQ(pixelsOtherThan(image, image.rect(), s.colorMain), 0);
    }
}

TEST_F(LinkPainterTest, TopRowIsClampedAndShownFirst) {
    struct Case {
        int count, top, expected;
    };
    // The largest top row is the count minus 10, but never below 0: 25 rows asked to start at 20
    // start at 15, 5 rows asked for 3 start at 0, and -4 becomes 0.
    for (const Case c :
         {Case{25, 20, 15}, Case{25, 15, 15}, Case{25, 14, 14}, Case{5, 3, 0}, Case{25, -4, 0}}) {
        rows.clear();
        for (int i = 0; i < c.count; ++i) rows.push_back(ordinaryRow(i));
        in.topRow = c.top;
        in.selectedRow = -1;
        image.fill(kOutside);
        const LinkPaintOutput out = paint();
        EXPECT_EQ(out.topRow, c.expected) << c.count << " rows, top " << c.top;
        // Row numbers count from 1 over the whole result, so with top row 15 the first line
        // painted must read 16. This proves that the clamped value is used for painting and not
        // just reported.
        EXPECT_EQ(textMismatches(image, font, QString::number(c.expected + 1), 9, 0, s.colorNumber,
                                 rowBand(0, out.rowHeight, 0, 65)),
                  0)
            << c.count << " rows, top " << c.top;
    }
}

TEST_F(LinkPainterTest, FewRowsLeaveTheRestBackground) {
    rows = {ordinaryRow(0), ordinaryRow(1), ordinaryRow(2)};
    const LinkPaintOutput out = paint();
    const int rh = out.rowHeight;
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(textMismatches(image, k == 0 ? bold : font, QString::number(k + 1), 9, k * rh,
                                 s.colorNumber, rowBand(k, rh, 0, 65)),
                  0);
    // Below the last row nothing but the scroll indicator's column.
    EXPECT_EQ(pixelsOtherThan(image, QRect(QPoint(0, 3 * rh), QPoint(1457, 1199)), s.colorMain), 0);
}

TEST_F(LinkPainterTest, LongListPaintsOneRowPastVisibleRows) {
    for (int i = 0; i < 100; ++i) rows.push_back(ordinaryRow(i));
    // A low control leaves free bitmap below the last painted row, where the extra row and the
    // empty space after it can be seen.
    in.height = 200;
    in.topRow = 4;
    const LinkPaintOutput out = paint();
    const int rh = out.rowHeight;
    const int v = out.visibleRows;
    ASSERT_EQ(v, 200 / (rh + s.sizeRow) + 1);
    // Guards the last check: without room for at least one more row, finding only background there
    // would prove little.
    ASSERT_LT((v + 2) * rh, image.height());
    // Rows TopRow .. TopRow + VisibleRows, numbered by their place in the result.
    EXPECT_EQ(textMismatches(image, font, QString::number(4 + v + 1), 9, v * rh, s.colorNumber,
                             rowBand(v, rh, 0, 65)),
              0);
    EXPECT_EQ(
        pixelsOtherThan(image, QRect(QPoint(0, (v + 1) * rh), QPoint(1457, 1199)), s.colorMain), 0);
}

TEST_F(LinkPainterTest, SelectedRowIsBoldAndUnderlined) {
    for (int i = 0; i < 5; ++i) rows.push_back(ordinaryRow(i));
    in.selectedRow = 2;
    const LinkPaintOutput out = paint();
    const int rh = out.rowHeight;
    const QString path1 = "https://example.com/1", path2 = "https://example.com/2";
    // Row 1 must differ from the bold rendering. If both fonts drew the same pixels, the two
    // comparisons below could not tell a selected row from another.
    ASSERT_NE(textMismatches(image, bold, path1, 65, rh, s.colorMainText, rowBand(1, rh, 61, 756)),
              0);
    EXPECT_EQ(textMismatches(image, font, path1, 65, rh, s.colorMainText, rowBand(1, rh, 61, 756)),
              0);
    EXPECT_EQ(
        textMismatches(image, bold, path2, 65, 2 * rh, s.colorMainText, rowBand(2, rh, 61, 756)),
        0);

    // Underline 0.08 × 36 = 3 pixels above the row's bottom, from x 0 up to the scroll line.
    const int ys = 3 * rh - 3;
    EXPECT_EQ(pixelsOtherThan(image, QRect(0, ys, 1458, 1), s.colorLine), 0);
    // Scans one pixel column down the control: the underline is a single pixel thick and appears
    // under no other row.
    for (int y = 0; y < 600; ++y)
        if (y != ys) {
            EXPECT_NE(image.pixel(100, y), s.colorLine) << y;
        }
}

TEST_F(LinkPainterTest, SeparatorsOnlyWhenRowColourDiffers) {
    // A tree row's guide line spans the whole row, so a separator in ColorMain would cut it.
    rows = {"/home/user/docs^.dir", "/home/user/more^.dir", "x^y^^^"};
    in.selectedRow = 2;
    // A tree name starts at a third of its parent path's width plus 9, and the guide line lies 4
    // pixels to the left of it.
    const int indent = QFontMetrics(font).horizontalAdvance("/home/user/") / 3 + 9;
    struct Case {
        int h;
        int lift;  // 0.05 × H, halves to even
    };
    // The values of H include halves on purpose: 30 gives 1.5 and 50 gives 2.5, both rounded to 2,
    // while 70 gives 3.5 and 90 gives 4.5, both rounded to 4. Rounding halves up would miss at 50,
    // 90 and 130.
    for (const Case c : {Case{36, 2}, Case{30, 2}, Case{50, 2}, Case{70, 4}, Case{90, 4},
                         Case{110, 6}, Case{130, 6}}) {
        in.heightUnit = c.h;
        for (const bool differs : {true, false}) {
            s.colorRow = differs ? 0xff303030 : s.colorMain;
            image.fill(kOutside);
            const int rh = paint().rowHeight;
            const int yb = rh - c.lift;
            // With equal colours no separator may be drawn at all, so the guide line shows through
            // unbroken in colorNumber.
            const Rgb expected = differs ? s.colorRow : s.colorNumber;
            EXPECT_EQ(image.pixel(indent - 4, yb), expected) << "H " << c.h << " " << differs;
            if (differs) {
                // From x 0 to W − 2U − 2, end exclusive.
                EXPECT_EQ(pixelsOtherThan(image, QRect(0, yb, 1500 - 72 - 2, 1), s.colorRow), 0);
                EXPECT_NE(image.pixel(1500 - 72 - 2, yb), s.colorRow);
                // The rows directly above and below must be free of the colour, which fixes the
                // separator at one pixel.
                EXPECT_NE(image.pixel(10, yb - 1), s.colorRow);
                EXPECT_NE(image.pixel(10, yb + 1), s.colorRow);
            } else {
                EXPECT_EQ(pixelsOf(image, image.rect(), 0xff303030), 0);
            }
        }
    }
}

TEST_F(LinkPainterTest, ScrollIndicator) {
    for (int i = 0; i < 40; ++i) rows.push_back("a^b^^^");
    struct Case {
        int top, thumb;  // HI × TopRow div count
    };
    // With 40 rows the thumb lies at 600 × top / 40: top 20 gives 300 and 7 gives 105. Top 35 is
    // first clamped to 30 and so gives 450, not 525.
    for (const Case c : {Case{20, 300}, Case{7, 105}, Case{0, 0}, Case{35, 450}}) {
        in.topRow = c.top;
        image.fill(kOutside);
        paint();
        const int x = 1500 - 42;
        EXPECT_EQ(pixelsOtherThan(image, QRect(x, 0, 1, 600), s.colorLine), 0) << c.top;
        EXPECT_NE(image.pixel(x, 600), s.colorLine);
        EXPECT_EQ(pixelsOtherThan(image, QRect(x + 1, c.thumb, 1500 - x - 1, 5), s.colorMainText),
                  0)
            << c.top;
        // At the very top there is no pixel above the thumb to look at.
        if (c.thumb > 0) {
            EXPECT_NE(image.pixel(x + 1, c.thumb - 1), s.colorMainText) << c.top;
        }
        EXPECT_NE(image.pixel(x + 1, c.thumb + 5), s.colorMainText) << c.top;
        // x 1500 is the first column past the control: the thumb must end before it, while the
        // background goes on.
        EXPECT_EQ(image.pixel(1500, c.thumb), s.colorMain) << c.top;
    }
}

TEST_F(LinkPainterTest, TreeRowsAreIndentedAndColouredByType) {
    struct Case {
        const char* line;
        const char* parent;
        const char* name;
        Rgb colour;
    };
    // The name is the last part of the path without a trailing slash, and "/" is its own name. The
    // colour follows the ending: .flac is audio, .zip an archive, an unknown ending gets the main
    // text colour. A name without an ending, or with only a leading dot like ".config", counts as
    // a folder.
    const Case cases[] = {
        {"/home/user/Music/song.flac^.dir^4^a^b", "/home/user/Music/", "song.flac", s.colorAudio},
        {"/home/user/.config^.dir", "/home/user/", ".config", s.colorFolder},
        {"/home/user/docs/^.dir", "/home/user/", "docs", s.colorFolder},
        {"/home/user/backup.zip^.dir", "/home/user/", "backup.zip", s.colorArchive},
        {"/home/user/notes.xyz^.dir", "/home/user/", "notes.xyz", s.colorMainText},
        {"/^.dir", "/", "/", s.colorFolder},
    };
    for (const Case& c : cases) rows.push_back(c.line);
    // An ordinary row at the end takes the selection, so the tree rows are drawn in the regular
    // font and without an underline.
    rows.push_back("x^y^^^");
    in.selectedRow = static_cast<int>(rows.size()) - 1;
    s.colorRow = s.colorMain;  // no separators crossing the guide lines
    const int rh = paint().rowHeight;
    const QFontMetrics fm(font);
    for (int k = 0; k < static_cast<int>(std::size(cases)); ++k) {
        const Case& c = cases[k];
        const int indent = fm.horizontalAdvance(c.parent) / 3 + 9;
        const int y = k * rh;
        EXPECT_EQ(textMismatches(image, font, c.name, indent, y, c.colour,
                                 rowBand(k, rh, indent - 3, 1420)),
                  0)
            << c.line;
        // Guide line 4 pixels left of the name over the whole row; nothing else but the name.
        EXPECT_EQ(pixelsOtherThan(image, QRect(indent - 4, y, 1, rh), s.colorNumber), 0) << c.line;
        // Left of the guide line there is only background: a tree row shows no row number. The
        // next check makes sure its Tag, count and dates are not painted either.
        EXPECT_EQ(pixelsOtherThan(image, rowBand(k, rh, 0, indent - 4), s.colorMain), 0) << c.line;
        EXPECT_EQ(pixelsOf(image, rowBand(k, rh, 0, 1458), s.colorTag), 0) << c.line;
    }
}

TEST_F(LinkPainterTest, NoticeBannerBox) {
    const QString message = "Undeletable settings line";
    QFont bannerFont = font;
    // The banner draws its text at 20 pixels here, so widths have to be measured with that size
    // and not with the list's font.
    bannerFont.setPixelSize(20);
    struct Case {
        int width;
        bool overflows;
    };
    for (const Case c : {Case{800, false}, Case{150, true}}) {
        image.fill(kOutside);
        const int rh = 30;
        paintNoticeBanner(image, c.width, 600, message.toStdString(), rh, font, s);
        const int tw = QFontMetrics(bannerFont).horizontalAdvance(message);
        // The box is 1.4 times as wide as the text, centred in the list, with its top at half the
        // list's height. A text of 200 pixels in a list of 800 gives a box of 280 from x 260 to
        // 540, with the text at x 300. Three rows of height leave one blank above and one below
        // the text.
        const int bw = static_cast<int>(std::nearbyint(1.4 * tw));
        const int left = (c.width - bw) / 2, right = (c.width + bw) / 2;
        const int top = 300, bottom = 300 + 3 * rh;
        // Confirms that the chosen widths really give one box that fits and one that sticks out on
        // both sides.
        ASSERT_EQ(left < 0, c.overflows);

        EXPECT_EQ(
            pixelsOtherThan(image, QRect(QPoint(left, top), QPoint(right - 1, top)), s.colorLine),
            0);
        EXPECT_EQ(
            pixelsOtherThan(image, QRect(QPoint(left, bottom - 1), QPoint(right - 1, bottom - 1)),
                            s.colorLine),
            0);
        EXPECT_EQ(pixelsOf(image, QRect(0, top - 1, 1536, 1), s.colorLine), 0);
        EXPECT_EQ(pixelsOf(image, QRect(0, bottom, 1536, 1), s.colorLine), 0);
        EXPECT_EQ(textMismatches(image, bannerFont, message, (bw - tw) / 2 + left, top + rh,
                                 s.colorTopText,
                                 QRect(QPoint(left + 1, top + 1), QPoint(right - 2, bottom - 2))),
                  0);
        if (!c.overflows) {
            EXPECT_EQ(pixelsOtherThan(image, QRect(QPoint(left, top), QPoint(left, bottom - 1)),
                                      s.colorLine),
                      0);
            EXPECT_EQ(
                pixelsOtherThan(image, QRect(QPoint(right - 1, top), QPoint(right - 1, bottom - 1)),
                                s.colorLine),
                0);
            EXPECT_EQ(image.pixel(left - 1, top + 5), kOutside);
            EXPECT_EQ(image.pixel(right, top + 5), kOutside);
            EXPECT_EQ(image.pixel(left + 2, top + 2), s.colorMain);
        } else {
            // Wider than the image: the frame's sides fall outside, the fill covers every column.
            EXPECT_EQ(pixelsOf(image, QRect(0, top + 1, c.width, 3 * rh - 2), kOutside), 0);
        }
    }
}

// Notices break where a line allows: at spaces, and inside a word longer than a line.
TEST_F(LinkPainterTest, NoticeLinesBreakWithinTheWidthAndKeepEveryCharacter) {
    const QFontMetrics fm(font, &image);
    const struct {
        const char* message;
        int maxWidth;
        bool oneLine;
    } cases[] = {
        {"Cannot move to the trash: no trash on this file system: "
         "/media/stick/.Trash-0: Operation not permitted",
         300, false},
        {"/media/stick/a/folder/with/a/rather/long/name/that/has/no/space/at/all", 120, false},
        {"Cannot rename", 300, true},
    };
    for (const auto& c : cases) {
        const QString message = QString::fromUtf8(c.message);
        const QStringList lines = noticeLines(message, font, c.maxWidth, &image);
        EXPECT_EQ(lines.size() == 1, c.oneLine) << c.message;
        for (const QString& l : lines) {
            EXPECT_LE(fm.horizontalAdvance(l), c.maxWidth) << l.toStdString();
            EXPECT_FALSE(l.isEmpty()) << c.message;
        }
        // Only the spaces lines break at are gone.
        QString joined = lines.join(QString()), whole = message;
        // Spaces are removed from both sides because those at a break are dropped. What remains
        // must match in order, so splitting a word may neither lose nor repeat a character.
        EXPECT_EQ(joined.remove(' '), whole.remove(' ')) << c.message;
    }
}

// A notice wider than its list: one line cut at both edges, or, with the wrap setting, lines
// inside a box that fits the list, one row per line.
TEST_F(LinkPainterTest, ALongNoticeWrapsInsideTheListWhenSwitchedOn) {
    const std::string message =
        "Cannot move to the trash: no trash on this file system: /media/stick/.Trash-0: "
        "Operation not permitted";
    QFont bannerFont = font;
    bannerFont.setPixelSize(20);
    const QFontMetrics fm(bannerFont, &image);
    const int width = 400, height = 600, rh = 30;
    const int tw = fm.horizontalAdvance(QString::fromStdString(message));
    // The test makes sense only if the unwrapped box is wider than the list.
    ASSERT_GT(1.4 * tw, width);

    // Off: the old single line, its box past both edges of the list.
    paintNoticeBanner(image, width, height, message, rh, font, s);
    EXPECT_EQ(pixelsOf(image, QRect(0, 300 + 1, width, 3 * rh - 2), kOutside), 0);
    // The single-line box ends after three rows; no text may appear under it while wrapping is
    // off.
    EXPECT_EQ(pixelsOf(image, QRect(0, 300 + 3 * rh, width, 200), s.colorTopText), 0);

    image.fill(kOutside);
    s.wrapNoticesSetting = "yes";
    paintNoticeBanner(image, width, height, message, rh, font, s);
    // The text gets 10/14 of the list's width, so that the box, 1.4 times as wide, still fits: 400
    // × 10 / 14 is 285, and 1.4 × 285 is 399.
    const QStringList lines =
        noticeLines(QString::fromStdString(message), bannerFont, width * 10 / 14, &image);
    ASSERT_GT(lines.size(), 2);
    int widest = 0;
    for (const QString& l : lines) widest = std::max(widest, fm.horizontalAdvance(l));
    // The widest line sets the width of the box, so it can be narrower than the limit allows.
    const int bw = static_cast<int>(std::nearbyint(1.4 * widest));
    const int left = (width - bw) / 2, right = (width + bw) / 2;
    const int top = 300, bottom = top + (static_cast<int>(lines.size()) + 2) * rh;
    ASSERT_GE(left, 0);
    ASSERT_LE(right, width);
    // The whole frame is inside the list, and nothing of the notice lies outside it.
    EXPECT_EQ(
        pixelsOtherThan(image, QRect(QPoint(left, top), QPoint(left, bottom - 1)), s.colorLine), 0);
    EXPECT_EQ(pixelsOtherThan(image, QRect(QPoint(right - 1, top), QPoint(right - 1, bottom - 1)),
                              s.colorLine),
              0);
    EXPECT_EQ(pixelsOtherThan(image, QRect(QPoint(left, bottom - 1), QPoint(right - 1, bottom - 1)),
                              s.colorLine),
              0);
    EXPECT_EQ(pixelsOtherThan(image, QRect(0, top, left, bottom - top), kOutside), 0);
    EXPECT_EQ(pixelsOtherThan(image, QRect(right, top, width - right, bottom - top), kOutside), 0);
    // Each line in its own row of the box, centred.
    for (qsizetype k = 0; k < lines.size(); ++k) {
        // Each line is centred by its own width, not by that of the widest. The compared area is
        // one row high, so a line painted in the wrong row is noticed.
        const int x = (bw - fm.horizontalAdvance(lines[k])) / 2 + left;
        const int y = top + rh + static_cast<int>(k) * rh;
        EXPECT_EQ(textMismatches(image, bannerFont, lines[k], x, y, s.colorTopText,
                                 QRect(left + 1, y, bw - 2, rh)),
                  0)
            << lines[k].toStdString();
    }

    // In a short list the box rises so its last line still shows.
    image.fill(kOutside);
    paintNoticeBanner(image, width, 200, message, rh, font, s);
    const int boxHeight = (static_cast<int>(lines.size()) + 2) * rh;
    // Half of 200 would put the top at 100, but with at least three lines the box is 150 or more
    // high and would run out of the list. It moves up just far enough: four lines need 180, so the
    // top is at 20. A box higher than the list starts at 0.
    const int raised = std::max(0, 200 - boxHeight);
    EXPECT_EQ(
        pixelsOtherThan(image, QRect(QPoint(left, raised), QPoint(right - 1, raised)), s.colorLine),
        0);
}

}  // namespace
