/*
 * Computes row height, painted row range, line offsets and scroll thumb in one pass, each step
 * using the values settled before it.
 */
#include "base/list_geometry.h"

#include "base/canvas.h"

ListGeometry listGeometry(const ListGeometryInput& in) {
    ListGeometry g;
    g.rowHeight = static_cast<int>(canvas::roundDiv(12LL * in.textHeight, 10)) + in.sizeRow;
    const int pitch = g.rowHeight + in.fitGap;
    // The extra row covers the one cut off at the bottom.
    g.visibleRows = pitch > 0 ? in.height / pitch + 1 : 1;

    int top = in.top;
    // With 100 rows, top 95 becomes 90; with 5 rows it becomes -5, then 0.
    if (top > in.count - 10) top = in.count - 10;
    if (top < 0) top = 0;
    g.top = top;

    int n = g.visibleRows;
    if (top + n > in.count - 1) n = in.count - 1 - top;
    if (n < 0) n = 0;
    g.last = in.count > 0 ? top + n : -1;

    g.separatorLift = static_cast<int>(canvas::roundDiv(5LL * in.heightUnit, 100));
    g.underlineLift = static_cast<int>(canvas::roundDiv(8LL * in.heightUnit, 100));

    // 64-bit product: a tall picture times a long list overflows 32 bits.
    g.thumbTop =
        in.count > 0 ? static_cast<int>(static_cast<long long>(in.height) * top / in.count) : 0;
    g.thumbBottom = g.thumbTop + in.thumbHeight;
    return g;
}
