#pragma once

#include <QPalette>

#include "settings/settings.h"

// Every size the theme gives the window's controls, derived from the window size, the
// settings and the row height of the last list paint. Pure arithmetic, so it can be checked
// without a window. Rounding is to nearest with halves to even; div truncates.
struct ThemeSizes {
    int F = 0;           // HeightUnit: window height div 23
    int U = 0;           // WidthUnit: window width div 42
    int fontHeight = 0;  // main font pixel height

    int lineSize = 0;          // divider strips (SizeLine)
    int titleBarHeight = 0;    // PanelTop
    int countBarHeight = 0;    // PanelTopSearch
    int titleButtonWidth = 0;  // PanelClose, PanelResize, PanelMinimize, PanelAbout
    int showDirsWidth = 0;
    int showSettingsWidth = 0;
    int f6Width = 0;

    int searchPanelHeight = 0;  // PanelSearch
    int searchGapHeight = 0;    // PanelSearchLT
    int searchFontHeight = 0;   // MemoSearch
    int sortMenuHeight = 0;
    int sortPathWidth = 0, sortTagWidth = 0, sortCountWidth = 0, sortDateAWidth = 0,
        sortDateMWidth = 0;

    int viewerBitmapWidth = 0, viewerBitmapHeight = 0;
    int bottomMarginHeight = 0;  // PanelBottom
    int searchBitmapWidth = 0, searchBitmapHeight = 0;

    int filesLeft = 0, filesWidth = 0, filesHeight = 0;
    int filesBitmapWidth = 0, filesBitmapHeight = 0;
    int filesDirHeight = 0, filesTopHeight = 0;
    int filesCloseWidth = 0, filesUpWidth = 0, sortSizeWidth = 0, sortTimeWidth = 0,
        newFolderWidth = 0, newFileWidth = 0, toBookmarksWidth = 0, md5Width = 0, filesDelWidth = 0,
        imgResizeWidth = 0;

    int infoWidth = 0, infoHeight = 0;  // PanelInfo; the width stops at the scroll track
    int memoTagHeight = 0, memoPathHeight = 0, delLineHeight = 0;

    int textViewerTopHeight = 0, textViewerLeftWidth = 0, textCloseWidth = 0;

    int helpMarginWidth = 0;   // PanelEmpty3
    int helpBottomHeight = 0;  // PanelMessageBottom
    int helpBottomFontHeight = 0;
};

// listWidth: width of the link list picture (ImageSearch), which the link editor follows.
ThemeSizes computeTheme(int windowW, int windowH, const Settings& s, int rowHeight, int listWidth);

// The application's palette from the settings colours: dialogs, choosers and scroll bars have
// no colours of their own and take these. Boxes and buttons are a shade from the window
// towards the text, so they stand out on a dark theme and a light one alike.
QPalette themePalette(const Settings& s);

// Nearest integer, halves to even.
int roundEven(double v);
int roundEvenF(float v);
