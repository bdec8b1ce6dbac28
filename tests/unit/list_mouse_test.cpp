/*
 * Tables for the rules that turn a mouse position or a bookmark into an action: the row a place in
 * the scroll strip stands for, the row under the pointer, whether a right click deletes, and
 * whether the path box is the one to edit. Each rule is called directly with plain values, so no
 * window is needed.
 */
#include "browser/list_mouse.h"

#include <gtest/gtest.h>

namespace {

FavRecord recordOf(const char* path, const char* tag) {
    FavRecord r;
    r.path = path;
    r.tag = tag;
    return r;
}

TEST(ListMouse, ScrollStripTopRoundsHalfToEven) {
    struct Case {
        int count, y, height, top;
    };
    // The value is (count × y - 1) / height, rounded to the nearest row: 4 × 125 - 1 = 499, and
    // 499 / 200 gives 2.
    const Case cases[] = {
        {100, 250, 500, 50},   // 24999 / 500 = 49.998
        {100, 0, 500, 0},      // -1 / 500 rounds to 0
        {100, 499, 500, 100},  // past count - 1: the caller selects a row instead
        {3, 250, 500, 1},      // 1.498
        {10, 15, 100, 1},      // 149 / 100 = 1.49
        {4, 125, 200, 2},      // 499 / 200 = 2.495
        {0, 300, 500, 0},      // empty list
    };
    for (const Case& c : cases)
        EXPECT_EQ(scrollStripTop(c.count, c.y, c.height), c.top) << c.count << " " << c.y;
}

TEST(ListMouse, RowUnderThePointerCountsWholeRowsFromTheTop) {
    struct Case {
        int topRow, y, rowHeight, row;
    };
    // Row 12 is 10 + 50 div 24. A row height of 0 must give -1 instead of a division by zero.
    const Case cases[] = {
        {0, 0, 24, 0}, {0, 23, 24, 0}, {0, 24, 24, 1}, {10, 50, 24, 12}, {5, 10, 0, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rowAtY(c.topRow, c.y, c.rowHeight), c.row) << c.topRow << " " << c.y;
}

TEST(ListMouse, RightClickDeletesOnlyFolderBookmarks) {
    struct Case {
        const char* path;
        const char* tag;
        bool deletes;
    };
    // Both conditions must hold: the tag matches and the end of the path has no dot, so "uild.2"
    // rules out a folder with a dotted name.
    const Case cases[] = {
        {"/home/user/docs", ".dir", true},
        {"/home/user/notes.txt", ".dir", false},
        {"/home/user/build.2", ".dir", false},  // a dot within the last six bytes
        {"/home/a.b/folder", ".dir", true},     // dots further left do not count
        {"/a.b", ".dir", false},                // shorter than six: the whole Path
        {"/home/user/docs", ".DIR", false},     // exactly ".dir"
        {"/home/user/docs", "tools", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rightClickDeletes(recordOf(c.path, c.tag)), c.deletes) << c.path << " " << c.tag;
}

TEST(ListMouse, NotesAndTranslationsAreEditedByTheirPath) {
    struct Case {
        const char* tag;
        bool path;
    };
    // Case is ignored and ".text" may stand anywhere in the tag. A leading dash alone is not
    // enough, as the settings tag shows.
    const Case cases[] = {
        {".text", true},
        {"my .TEXT notes", true},
        {"-translation-folders", true},
        {"-Translation-size", true},
        {"news", false},
        {"-settings-Color-Main", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(editsPathBox(recordOf("x", c.tag)), c.path) << c.tag;
}

}  // namespace
