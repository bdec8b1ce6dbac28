#pragma once

#include <QFont>
#include <QImage>
#include <QStringList>
#include <string>
#include <vector>

#include "links/result_list.h"
#include "settings/settings.h"

// Everything PaintLinkList draws from besides the rows themselves.
struct LinkPaintInput {
    const ResultList* results = nullptr;
    int selectedRow = 0;
    int topRow = 0;
    int width = 0;           // W: width of the ImageSearch control (the bitmap may be larger)
    int height = 0;          // HI: height of the ImageSearch control
    int widthUnit = 0;       // U: window width div 42
    int heightUnit = 0;      // H: window height div 23
    int titleBarHeight = 0;  // T: height of PanelTop
    QFont font;              // main font: family FontName, pixel height FontHeight
    const Settings* settings = nullptr;
    int previousRowHeight = 0;  // kept when the result is empty
    int previousVisibleRows = 0;
};

struct LinkPaintOutput {
    int rowHeight = 0;
    int visibleRows = 0;
    int topRow = 0;  // clamped
};

// Redraws the whole picture from TopRow; only the visible rows are split and drawn.
LinkPaintOutput paintLinkList(QImage& image, const LinkPaintInput& in);

// A framed message over a list picture, gone at that list's next repaint. With the wrap
// setting on, a message too wide for the list is drawn in lines (noticeLines) and its box
// grows by a row per line.
void paintNoticeBanner(QImage& image, int width, int height, const std::string& message,
                       int rowHeight, const QFont& mainFont, const Settings& settings);

// message broken into lines no wider than maxWidth in font: at spaces where it can, anywhere
// in a word longer than a line. Nothing is dropped but the spaces lines break at.
QStringList noticeLines(const QString& message, const QFont& font, int maxWidth,
                        QPaintDevice* device);
