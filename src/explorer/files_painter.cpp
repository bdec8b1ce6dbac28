/*
 * Clears the picture to the main colour, then draws one line of text per visible entry, the row
 * rules and the scroll strip. The row height, visible row count and first row come from
 * listGeometry, fed with the measured font height, and the drawing uses those results rather than
 * the requested top. They are also returned, so the caller can place mouse presses on the rows
 * just painted.
 */
#include "explorer/files_painter.h"

#include <QFontMetrics>
#include <QPainter>
#include <cstdlib>
#include <string>

#include "base/canvas.h"
#include "base/list_geometry.h"
#include "base/path_parts.h"
#include "explorer/explorer_model.h"
#include "explorer/size_text.h"
#include "settings/file_colors.h"
#include "text/text.h"
#include "text/text_out.h"

using canvas::fillBox;
using canvas::hLine;
using canvas::roundDiv;
using canvas::textOut;
using canvas::vLine;

FilesPaintOutput paintFiles(QImage& image, const FilesPaintInput& in) {
    FilesPaintOutput out{in.previousRowHeight, in.previousVisibleRows, in.filesTop};
    static const Settings defaults;
    const Settings& s = in.settings ? *in.settings : defaults;

    QPainter p(&image);
    p.fillRect(image.rect(), QColor::fromRgb(s.colorMain));

    const int count = in.files ? in.files->count() : 0;
    // With no entries the picture is left as plain background without a strip, and out still
    // carries the caller's previous row metrics and filesTop.
    if (count == 0) return out;

    const int U = in.widthUnit;
    const int V = in.heightUnit;
    const int W = in.width;
    const int HI = in.height;
    const int T = in.titleBarHeight;

    const int xNumber = U / 4;
    // Four-digit row numbers push the names to the right.
    const int xName = static_cast<int>(roundDiv((count > 999 ? 19LL : 15LL) * U, 10));

    QFont regular = in.font;
    regular.setBold(false);
    QFont bold = in.font;
    bold.setBold(true);
    p.setFont(regular);

    ListGeometryInput gi;
    gi.count = count;
    gi.top = in.filesTop;
    gi.height = HI;
    gi.textHeight = QFontMetrics(regular, &image).height();
    gi.sizeRow = s.sizeRow;
    gi.heightUnit = V;
    gi.fitGap = 0;       // SizeRow counts once here, unlike the link list
    gi.thumbHeight = 2;  // a fixed mark, not SizeLine
    const ListGeometry g = listGeometry(gi);
    const int rowHeight = g.rowHeight;
    const int top = g.top;
    out.rowHeight = g.rowHeight;
    out.visibleRows = g.visibleRows;
    out.filesTop = g.top;

    // Every text sits on ColorMain, so a long name is cut clean by nothing but the picture.
    p.setBackgroundMode(Qt::OpaqueMode);
    p.setBackground(QColor::fromRgb(s.colorMain));

    const QString bar = QStringLiteral("   |   ");
    // g.last is inclusive. i is the entry's index and k its row on the picture: with top 40, entry
    // 42 is drawn at y = 2 * rowHeight and numbered 43.
    for (int i = top; i <= g.last; ++i) {
        const int k = i - top;
        const int y = k * rowHeight;
        p.setFont(i == in.filesIndex ? bold : regular);
        textOut(p, xNumber, y, QString::number(i + 1), s.colorNumber);

        const FilesEntry e = in.files->entry(i);
        const QString days =
            QString::number(text::daysBetween(in.now, e.time)) + QStringLiteral(" days");
        QString line = displayText(pathparts::nameOf(e.path)) + bar;
        // A folder keeps this colour and shows no size, since its entry reports 0 bytes.
        Rgb colour = s.colorFolder;
        if (e.kind == EntryKind::File) {
            line += QString::fromStdString(sizeText(e.size)) + bar;
            colour = fileTypeColor(pathparts::extensionOf(e.path), s);
        }
        textOut(p, xName, y, line + days, colour);

        if (s.colorMain != s.colorRow)
            hLine(p, 0, W - 2 * U - 2, (k + 1) * rowHeight - g.separatorLift, s.colorRow);
        // Drawn after the separator, so the selected row's underline stays on top where the two
        // meet.
        if (i == in.filesIndex)
            hLine(p, 0, W - T, (k + 1) * rowHeight - g.underlineLift, s.colorLine);
    }

    // The strip comes after the rows because a long name can run past W - T and would otherwise
    // cover the line and the thumb.
    vLine(p, W - T, 0, HI, s.colorLine);
    fillBox(p, W - T + 1, g.thumbTop, W, g.thumbBottom, s.colorMainText);
    return out;
}
