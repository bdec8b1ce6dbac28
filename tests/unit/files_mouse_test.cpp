/*
 * Checks the mouse rules of the file list without a window. A press is first placed by geometry,
 * as a scroll, a row selection or a reload; for a press on an entry, the button and the path then
 * decide the action. The wheel rule yields a new top row that may lie outside the list.
 */
#include "explorer/files_mouse.h"

#include <gtest/gtest.h>

namespace {

using Kind = FilesPress::Kind;
using Then = FilesPress::Then;

// A 980 × 600 list with a 35-pixel strip and 30-pixel rows.
FilesListGeometry geometry(int count, int top = 0) {
    // With these measures 20 rows fit, and the strip takes the presses to the right of x 945.
    FilesListGeometry g;
    g.count = count;
    g.filesTop = top;
    g.rowHeight = 30;
    g.width = 980;
    g.height = 600;
    g.stripWidth = 35;
    return g;
}

TEST(FilesMouse, WherePressesLand) {
    struct Case {
        const char* what;
        FilesListGeometry g;
        int x, y;
        Kind kind;
        int value;  // top for Scroll, index for Select
    };
    // A row press selects top + y div 30: with top 3 and y 59 that is 3 + 1 = 4. With 25 entries
    // and top 15, y 299 gives 24, the last index, and y 300 gives 25, which is past the end and
    // reloads. In the strip, y 300 of 600 over 200 entries scrolls to 100.
    const Case cases[] = {
        {"strip at mid-height of 200", geometry(200), 979, 300, Kind::Scroll, 100},
        {"strip at the top", geometry(200, 50), 946, 0, Kind::Scroll, 0},
        // (599 × 200 − 1) / 600 = 199.66: 200, not below count − 1, so a row click.
        {"strip at the very bottom", geometry(200, 40), 979, 599, Kind::Select, 40 + 19},
        {"left of the strip", geometry(200, 40), 945, 300, Kind::Select, 50},
        {"first row", geometry(25), 10, 0, Kind::Select, 0},
        {"row edge", geometry(25, 3), 10, 59, Kind::Select, 4},
        {"last row", geometry(25, 15), 10, 9 * 30 + 29, Kind::Select, 24},
        {"below the last row", geometry(25, 15), 10, 10 * 30, Kind::Reload, 0},
        {"below a short list", geometry(5), 10, 5 * 30, Kind::Reload, 0},
        {"empty list", geometry(0), 10, 5, Kind::Reload, 0},
        {"empty list, strip", geometry(0), 979, 5, Kind::Reload, 0},
    };
    for (const Case& c : cases) {
        const FilesPress p = filesPressTarget(c.g, c.x, c.y);
        EXPECT_EQ(p.kind, c.kind) << c.what;
        // Only the field that belongs to the kind is compared; for Reload the value in the table
        // is unused.
        if (c.kind == Kind::Scroll) {
            EXPECT_EQ(p.top, c.value) << c.what;
        } else if (c.kind == Kind::Select) {
            EXPECT_EQ(p.index, c.value) << c.what;
        }
    }
}

TEST(FilesMouse, NothingIsHitBeforeTheFirstPaint) {
    FilesListGeometry g = geometry(10);
    // A row height of 0 cannot serve as a divisor, so this case has to be caught before the row is
    // worked out.
    g.rowHeight = 0;
    EXPECT_EQ(filesPressTarget(g, 10, 10).kind, Kind::Reload);
}

TEST(FilesMouse, WhatEachButtonDoesToTheEntry) {
    struct Case {
        Qt::MouseButton button;
        const char* path;
        Then then;
    };
    // The left button ignores the file type. The middle button picks the viewer by an extension
    // taken from the last path component, in either case.
    const Case cases[] = {
        {Qt::LeftButton, "/d/a.png", Then::SelectFolderLink},
        {Qt::LeftButton, "/d/sub", Then::SelectFolderLink},
        {Qt::MiddleButton, "/d/a.png", Then::OpenViewer},
        {Qt::MiddleButton, "/d/photo.JPEG", Then::OpenViewer},
        {Qt::MiddleButton, "/d/scan.tiff", Then::OpenViewer},
        {Qt::MiddleButton, "/d/a.pdf", Then::OpenLink},
        {Qt::MiddleButton, "/d/png", Then::OpenLink},      // no extension
        {Qt::MiddleButton, "/d.png/sub", Then::OpenLink},  // the folder's dot is no extension
        {Qt::RightButton, "/d/a.pdf", Then::ShowDetails},
        {Qt::BackButton, "/d/a.pdf", Then::Nothing},
    };
    for (const Case& c : cases)
        EXPECT_EQ(filesPressAction(c.button, c.path), c.then) << c.path << " " << c.button;
}

TEST(FilesMouse, WheelMovesFourRowsEitherWay) {
    // The sign of the delta counts, not its size: 120 and 15 both move up by four rows, and 0
    // leaves the top as it is.
    EXPECT_EQ(filesTopAfterWheel(10, 120), 6);
    EXPECT_EQ(filesTopAfterWheel(10, -120), 14);
    EXPECT_EQ(filesTopAfterWheel(10, 0), 10);
    EXPECT_EQ(filesTopAfterWheel(2, 15), -2);  // the painter clamps
}

}  // namespace
