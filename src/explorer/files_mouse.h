#pragma once

#include <string_view>

#include <Qt>

// The rules of a mouse press on the painted file list, apart from any widget: the window
// handler passes the coordinates and carries out what comes back.

struct FilesListGeometry {
    int count = 0;       // entries in the list
    int filesTop = 0;    // first painted entry
    int rowHeight = 0;   // as the last paint measured it
    int width = 0;       // W of the ImageFiles control
    int height = 0;      // HI
    int stripWidth = 0;  // T: the scroll strip at the right edge, as wide as the title bar is high
};

struct FilesPress {
    enum class Kind {
        Scroll,  // scroll strip: filesTop := top, repaint
        Reload,  // below the last row: list the folder again, first entry selected
        Select,  // select index; then what the button asks for
    };
    enum class Then {
        Nothing,
        SelectFolderLink,  // left: the bookmark of the entry's folder becomes the selected link
        OpenViewer,        // middle on an image
        OpenLink,          // middle on anything else
        ShowDetails,       // right
    };
    Kind kind = Kind::Select;
    int top = 0;    // Scroll
    int index = 0;  // Select
    Then then = Then::Nothing;
};

// What a button does to the entry it selected; path picks image or not for the middle button.
FilesPress::Then filesPressAction(Qt::MouseButton button, std::string_view path);

// The first painted entry after one wheel step: four rows up (away from the user) or down;
// the painter clamps it.
int filesTopAfterWheel(int filesTop, int delta);

// Where a press lands: the scroll strip, below the rows, or on entry index (Select).
FilesPress filesPressTarget(const FilesListGeometry& g, int x, int y);
