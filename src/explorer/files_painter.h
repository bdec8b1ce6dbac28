#pragma once

#include <QDateTime>
#include <QFont>
#include <QImage>

#include "explorer/files_list.h"
#include "settings/settings.h"

// Everything PaintFiles draws from besides the entries themselves.
struct FilesPaintInput {
    const FilesList* files = nullptr;
    int filesIndex = -1;
    int filesTop = 0;
    int width = 0;           // W: width of the ImageFiles control
    int height = 0;          // HI: its height
    int widthUnit = 0;       // U
    int heightUnit = 0;      // V
    int titleBarHeight = 0;  // T: also the width of the scroll strip
    QFont font;              // the main font
    const Settings* settings = nullptr;
    QDateTime now;              // the age column counts whole days back from here
    int previousRowHeight = 0;  // kept when the list is empty
    int previousVisibleRows = 0;
};

struct FilesPaintOutput {
    int rowHeight = 0;
    int visibleRows = 0;
    int filesTop = 0;  // clamped; unchanged for an empty list
};

// Redraws the whole picture from FilesTop; only the visible rows are read and drawn, so the
// cost does not grow with the list.
FilesPaintOutput paintFiles(QImage& image, const FilesPaintInput& in);
