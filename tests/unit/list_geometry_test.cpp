/*
 * Holds listGeometry against numbers worked out by hand: row height, rows that fit, first and last
 * row, and the scroll thumb. Two builders fill the input the way the link list and the file list
 * do, and a table runs both through ordinary and extreme values. Two further tests cover a product
 * too large for 32 bits and the rounding of the line offsets.
 */
#include "base/list_geometry.h"

#include <gtest/gtest.h>

namespace {

// The two lists' settings of the parameters that tell them apart.
ListGeometryInput linkList(int count, int top, int textHeight, int sizeRow, int sizeLine) {
    // A fitGap equal to sizeRow makes the row gap count again when the fitting rows are worked
    // out, though not in the row height.
    ListGeometryInput in;
    in.count = count;
    in.top = top;
    in.height = 600;
    in.textHeight = textHeight;
    in.sizeRow = sizeRow;
    in.heightUnit = 36;
    in.fitGap = sizeRow;
    in.thumbHeight = sizeLine;
    return in;
}

// Starts from the link list's values and overrides two, so a change to the shared ones above
// reaches both lists. The thumb is 2 high whatever the caller passes.
ListGeometryInput fileList(int count, int top, int textHeight, int sizeRow) {
    ListGeometryInput in = linkList(count, top, textHeight, sizeRow, 0);
    in.fitGap = 0;
    in.thumbHeight = 2;
    return in;
}

TEST(ListGeometry, Table) {
    struct Case {
        const char* what;
        ListGeometryInput in;
        int rowHeight, visibleRows, top, last, thumbTop, thumbBottom;
    };
    // Visible rows are 600 div the divisor, plus one for a row cut off at the bottom: 600 div 30 +
    // 1 = 21. The last row is top + visible rows, but at most count - 1, so 290 + 23 stops at 299.
    const Case cases[] = {
        // 1.2 × 20 + 3 = 27; the link list divides by 27 + 3, the file list by 27.
        {"link list counts SizeRow twice", linkList(100, 0, 20, 3, 4), 27, 21, 0, 21, 0, 4},
        {"file list counts it once", fileList(100, 0, 20, 3), 27, 23, 0, 23, 0, 2},
        {"no SizeRow: both alike", linkList(100, 0, 20, 0, 2), 24, 26, 0, 26, 0, 2},
        {"row height rounds 15.6 up", fileList(100, 0, 13, 0), 16, 38, 0, 38, 0, 2},
        {"row height rounds 13.2 down", fileList(100, 0, 11, 0), 13, 47, 0, 47, 0, 2},
        // 25 rows from row 20: pulled back to 15, the thumb at 600 × 15 div 25.
        {"top pulled back to count - 10", linkList(25, 20, 20, 0, 3), 24, 26, 15, 24, 360, 363},
        {"300 entries from 295: 291 to 300", fileList(300, 295, 20, 3), 27, 23, 290, 299, 580, 582},
        {"a short list starts at 0", fileList(5, 3, 20, 3), 27, 23, 0, 4, 0, 2},
        {"a negative top starts at 0", fileList(50, -7, 20, 3), 27, 23, 0, 23, 0, 2},
        {"fewer rows than fit: the last row ends it", fileList(20, 0, 20, 3), 27, 23, 0, 19, 0, 2},
        {"scrolled to the middle", linkList(200, 100, 20, 0, 5), 24, 26, 100, 126, 300, 305},
        {"no row height yet: one row", fileList(50, 0, 10, -12), 0, 1, 0, 1, 0, 2},
        {"SizeLine 0: no thumb", linkList(40, 10, 20, 0, 0), 24, 26, 10, 36, 150, 150},
        {"an empty list paints no row", fileList(0, 4, 20, 3), 27, 23, 0, -1, 0, 2},
    };
    for (const Case& c : cases) {
        const ListGeometry g = listGeometry(c.in);
        EXPECT_EQ(g.rowHeight, c.rowHeight) << c.what;
        EXPECT_EQ(g.visibleRows, c.visibleRows) << c.what;
        EXPECT_EQ(g.top, c.top) << c.what;
        EXPECT_EQ(g.last, c.last) << c.what;
        EXPECT_EQ(g.thumbTop, c.thumbTop) << c.what;
        EXPECT_EQ(g.thumbBottom, c.thumbBottom) << c.what;
    }
}

TEST(ListGeometry, ThumbOfALongListInATallPicture) {
    ListGeometryInput in = fileList(4'000'000, 3'000'000, 20, 0);
    in.height = 1200;  // 1200 × 3 000 000 does not fit in 32 bits
    // 3 600 000 000 div 4 000 000 is 900.
    EXPECT_EQ(listGeometry(in).thumbTop, 900);
}

TEST(ListGeometry, LinesSitAFractionOfTheHeightUnitAboveTheRowBottom) {
    // The lifts are 0.05 and 0.08 of the height unit, rounded to the nearest whole number, with
    // ties going to the even one.
    const struct {
        int heightUnit, separatorLift, underlineLift;
    } cases[] = {
        {36, 2, 3},  // 1.8 and 2.88
        {10, 0, 1},  // 0.5 goes to the even 0
        {30, 2, 2},  // 1.5 goes to the even 2; 2.4
        {50, 2, 4},  // 2.5 goes to the even 2; 4.0
        {0, 0, 0},
    };
    for (const auto& c : cases) {
        ListGeometryInput in = linkList(20, 0, 20, 0, 1);
        in.heightUnit = c.heightUnit;
        const ListGeometry g = listGeometry(in);
        EXPECT_EQ(g.separatorLift, c.separatorLift) << c.heightUnit;
        EXPECT_EQ(g.underlineLift, c.underlineLift) << c.heightUnit;
    }
}

}  // namespace
