#include "explorer/files_painter.h"

#include <QFontMetrics>
#include <QPainter>
#include <cstdlib>
#include <string>

#include "base/canvas.h"
#include "base/file_types.h"
#include "base/path_parts.h"
#include "explorer/explorer_model.h"
#include "explorer/size_text.h"
#include "text/text.h"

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

    const int textHeight = QFontMetrics(regular, &image).height();
    const int rowHeight = static_cast<int>(roundDiv(12LL * textHeight, 10)) + s.sizeRow;
    const int visibleRows = rowHeight > 0 ? HI / rowHeight + 1 : 1;
    out.rowHeight = rowHeight;
    out.visibleRows = visibleRows;

    int top = in.filesTop;
    if (top > count - 10) top = count - 10;
    if (top < 0) top = 0;
    out.filesTop = top;

    int n = visibleRows;
    if (top + n > count - 1) n = count - 1 - top;
    if (n < 0) n = 0;

    const int separatorLift = static_cast<int>(roundDiv(5LL * V, 100));
    const int underlineLift = static_cast<int>(roundDiv(8LL * V, 100));

    // Every text sits on ColorMain, so a long name is cut clean by nothing but the picture.
    p.setBackgroundMode(Qt::OpaqueMode);
    p.setBackground(QColor::fromRgb(s.colorMain));

    const QString bar = QStringLiteral("   |   ");
    for (int i = top; i <= top + n; ++i) {
        const int k = i - top;
        const int y = k * rowHeight;
        p.setFont(i == in.filesIndex ? bold : regular);
        textOut(p, xNumber, y, QString::number(i + 1), s.colorNumber);

        const FilesEntry e = in.files->entry(i);
        const QString days = QString::number(text::daysBetween(in.now, e.time)) + QStringLiteral(" days");
        QString line = displayText(pathparts::nameOf(e.path)) + bar;
        Rgb colour = s.colorFolder;
        if (e.size != -1) {  // -1 marks a folder
            line += QString::fromStdString(sizeText(e.size)) + bar;
            colour = fileTypeColor(pathparts::extensionOf(e.path), s);
        }
        textOut(p, xName, y, line + days, colour);

        if (s.colorMain != s.colorRow)
            hLine(p, 0, W - 2 * U - 2, (k + 1) * rowHeight - separatorLift, s.colorRow);
        if (i == in.filesIndex) hLine(p, 0, W - T, (k + 1) * rowHeight - underlineLift, s.colorLine);
    }

    // 64-bit product: a tall picture times a long list overflows 32 bits.
    const int mark = static_cast<int>(static_cast<long long>(HI) * top / count);
    vLine(p, W - T, 0, HI, s.colorLine);
    fillBox(p, W - T + 1, mark, W, mark + 2, s.colorMainText);
    return out;
}
