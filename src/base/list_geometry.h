#pragma once

// The vertical geometry of a painted list (the link list and the file list): how tall a row
// is, how many rows are painted, which row comes first and where the scroll thumb sits.
// Both painters take it from here, so the two lists cannot drift apart by accident; where
// they differ on purpose, the difference is a parameter.

struct ListGeometryInput {
    int count = 0;       // rows in the list
    int top = 0;         // the first row asked for
    int height = 0;      // HI: the list picture's height
    int textHeight = 0;  // the canvas text height of the sample "AMIl"
    int sizeRow = 0;     // SizeRow: extra pixels in every row
    int heightUnit = 0;  // the window height div 23, for the lines near each row's bottom
    // Extra pixels per row when counting the rows that fit: the link list counts SizeRow once
    // more (so it paints fewer rows for a large SizeRow), the file list adds nothing.
    int fitGap = 0;
    // The scroll thumb's height: SizeLine on the link list, a fixed 2 on the file list.
    int thumbHeight = 0;
};

struct ListGeometry {
    int rowHeight = 0;    // 1.2 × textHeight, rounded, plus SizeRow
    int visibleRows = 0;  // height div (rowHeight + fitGap) + 1
    int top = 0;          // clamped: never past count − 10, never below 0
    int last = -1;        // the last row painted: top + visibleRows at most, within the list
    // How far above its row's bottom edge the separator and the selection underline sit.
    int separatorLift = 0;  // 0.05 × heightUnit, rounded
    int underlineLift = 0;  // 0.08 × heightUnit, rounded
    int thumbTop = 0;       // height × top div count
    int thumbBottom = 0;    // thumbTop + thumbHeight
};

// Rows are counted for a non-empty list; an empty one (a plain picture that measures nothing)
// gets last = -1 and the thumb at the top. Rounding is to the nearest, halves to even.
ListGeometry listGeometry(const ListGeometryInput& in);
