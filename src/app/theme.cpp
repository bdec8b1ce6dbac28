/*
 * Turns the user's settings and the window's size into a Qt palette and a table of pixel sizes.
 * Colours are the configured ones or blends of them, so the shades follow whatever theme is set.
 * Most sizes are multiples of two whole-pixel units, a 23rd of the height and a 42nd of the width,
 * or fractions of the window itself. Nothing is kept between calls, so a changed setting or window
 * size needs a new call.
 */
#include "app/theme.h"

#include <cmath>

namespace {

// Blends each channel in a straight line: t = 0 gives a, t = 1 gives b. White to black at 0.16 is
// 255 - 40.8, rounded to 214. Keep t within 0 to 1, or a channel can leave the 0 to 255 that
// QColor accepts.
QColor mix(Rgb a, Rgb b, double t) {
    auto channel = [t](int x, int y) { return static_cast<int>(std::lround(x + (y - x) * t)); };
    return QColor(channel(qRed(a), qRed(b)), channel(qGreen(a), qGreen(b)),
                  channel(qBlue(a), qBlue(b)));
}

}  // namespace

QPalette themePalette(const Settings& s) {
    const QColor main = QColor::fromRgb(s.colorMain);
    const QColor text = QColor::fromRgb(s.colorMainText);
    const QColor faint = QColor::fromRgb(s.colorNumber);
    const QColor button = mix(s.colorMain, s.colorMainText, 0.16);
    QPalette p;
    // The groups differ only in WindowText, Text and ButtonText, which turn faint when disabled.
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool off = g == QPalette::Disabled;
        p.setColor(g, QPalette::Window, main);
        p.setColor(g, QPalette::WindowText, off ? faint : text);
        p.setColor(g, QPalette::Base, mix(s.colorMain, s.colorMainText, 0.08));
        p.setColor(g, QPalette::AlternateBase, main);
        p.setColor(g, QPalette::Text, off ? faint : text);
        p.setColor(g, QPalette::PlaceholderText, faint);
        p.setColor(g, QPalette::Button, button);
        p.setColor(g, QPalette::ButtonText, off ? faint : text);
        p.setColor(g, QPalette::BrightText, text);
        // Light, Midlight and Mid move towards the text colour, so they brighten on a dark theme
        // and darken on a light one; Dark moves towards black on both.
        p.setColor(g, QPalette::Light, mix(s.colorMain, s.colorMainText, 0.32));
        p.setColor(g, QPalette::Midlight, mix(s.colorMain, s.colorMainText, 0.24));
        p.setColor(g, QPalette::Mid, mix(s.colorMain, s.colorMainText, 0.1));
        p.setColor(g, QPalette::Dark, mix(s.colorMain, kBlack, 0.3));
        p.setColor(g, QPalette::Shadow, QColor(Qt::black));
        p.setColor(g, QPalette::Highlight, QColor::fromRgb(s.colorLine));
        p.setColor(g, QPalette::HighlightedText, text);
        p.setColor(g, QPalette::ToolTipBase, main);
        p.setColor(g, QPalette::ToolTipText, text);
        p.setColor(g, QPalette::Link, QColor::fromRgb(s.colorFolder));
        p.setColor(g, QPalette::LinkVisited, QColor::fromRgb(s.colorTag));
    }
    return p;
}

// Under the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4,
// where std::lround would give 3 and 4.
int roundEven(double v) { return static_cast<int>(std::nearbyint(v)); }
int roundEvenF(float v) { return static_cast<int>(std::nearbyintf(v)); }

ThemeSizes computeTheme(int W, int H, const Settings& s, int R, int listWidth) {
    ThemeSizes t;
    // Integer division drops the remainder: a 1920 by 1080 window gives F = 46 and U = 45, so 42 *
    // U can fall short of W.
    t.F = H / 23;
    t.U = W / 42;
    const int F = t.F, U = t.U;
    t.fontHeight = roundEven(F * 0.5) + s.fontSize;
    // Portrait windows get a smaller font so a line still holds enough text.
    if (H > W) t.fontHeight = roundEven(t.fontHeight * 0.8);

    t.lineSize = s.sizeLine;
    t.titleBarHeight = roundEven(static_cast<double>(H * s.sizeTop) / 1000.0);
    t.countBarHeight = roundEven(s.sizeTop * 1.4 * H / 1000.0);
    // With U = 45 this is 67.5, rounded to 68; with U = 43 it is 64.5, rounded to 64.
    t.titleButtonWidth = roundEvenF(1.5f * static_cast<float>(U));
    t.showDirsWidth = 3 * U;
    t.showSettingsWidth = 3 * U;
    t.f6Width = t.titleBarHeight;

    t.searchPanelHeight = roundEven(s.sizeTop * 1.4 * H / 1000.0);
    t.searchGapHeight = roundEven(0.3 * F);
    t.searchFontHeight = t.fontHeight + 1;
    t.sortMenuHeight = F;
    t.sortPathWidth = 21 * U;
    t.sortTagWidth = 9 * U;
    t.sortCountWidth = roundEven(1.3 * U);
    t.sortDateAWidth = 5 * U;
    t.sortDateMWidth = 5 * U;

    t.viewerBitmapWidth = W;
    t.viewerBitmapHeight = H;
    t.bottomMarginHeight = roundEven(0.2 * F);
    t.searchBitmapWidth = 43 * U;
    t.searchBitmapHeight = 24 * F;

    t.filesWidth = roundEven(0.64 * W);
    // Taken as the remainder, not rounded on its own, so both parts add up to W: 1920 splits into
    // 691 and 1229.
    t.filesLeft = W - t.filesWidth;
    t.filesHeight = H;
    t.filesBitmapWidth = t.filesWidth;
    t.filesBitmapHeight = H;
    t.filesDirHeight = t.titleBarHeight;
    t.filesTopHeight = F;
    t.filesCloseWidth = 2 * U;
    t.filesUpWidth = 4 * U;
    t.sortSizeWidth = 3 * U;
    t.sortTimeWidth = 3 * U;
    t.newFolderWidth = 3 * U;
    t.newFileWidth = 3 * U;
    t.toBookmarksWidth = 6 * U;
    t.md5Width = 2 * U;
    t.filesDelWidth = 3 * U;
    t.imgResizeWidth = 3 * U;

    // Needs titleBarHeight from above, and a listWidth larger than it for a positive width.
    t.infoWidth = listWidth - t.titleBarHeight;
    t.infoHeight = roundEven(5.4 * R);
    t.memoTagHeight = roundEven(1.4 * R);
    t.memoPathHeight = roundEven(2.4 * R);
    t.delLineHeight = roundEven(1.4 * R);

    // Same formula as titleBarHeight, so the two strips are equally high.
    t.textViewerTopHeight = roundEven(static_cast<double>(H * s.sizeTop) / 1000.0);
    t.textViewerLeftWidth = roundEven(0.3 * U);
    t.textCloseWidth = roundEvenF(1.5f * static_cast<float>(U));

    t.helpMarginWidth = roundEvenF(0.5f * static_cast<float>(U));
    t.helpBottomHeight = 2 * t.titleBarHeight;
    // Built on the final fontHeight, after the portrait reduction, so it has to stay below that
    // step.
    t.helpBottomFontHeight = t.fontHeight + 4;
    return t;
}
