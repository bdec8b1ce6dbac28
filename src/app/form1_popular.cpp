// The popular tags box: the most used tag words at the right edge of the list area.
#include <QTextBlock>

#include "app/form1.h"
#include "browser/popular_tags.h"
#include "text/text.h"

void TForm1::PopularTags() {
    MemoPopular->setText(QString());
    QStringList lines;
    for (const std::string& line : popularTags(model.links, model.ownLinesHidden()))
        lines << text::qs(line);
    MemoPopular->setText(lines.join('\n'));

    const Settings& s = model.settings;
    MemoPopular->setColor(s.colorMain);
    MemoPopular->setFont(mainFont_);
    MemoPopular->setFontColor(s.colorMainText);
    MemoPopular->setFrameShape(QFrame::NoFrame);
    MemoPopular->setReadOnly(true);
    // Reached by Tab, its caret walks the lines by key.
    if (s.tabStopsOn())
        MemoPopular->setTextInteractionFlags(Qt::TextSelectableByMouse |
                                             Qt::TextSelectableByKeyboard);
    MemoPopular->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    MemoPopular->viewport()->setCursor(Qt::PointingHandCursor);
    const int H = deviceHeight(this);
    const int w = roundEven(0.4 * H);
    setDeviceGeometry(MemoPopular, QRect(deviceWidth(this) - w, 0, w, H - deviceHeight(PanelTop)));
    MemoPopular->show();
    MemoPopular->raise();
    MemoPopular->caretToStart();
}

void TForm1::MemoPopularClick() {
    // The caret's block is the clicked line, since pressing the mouse moves the caret there first.
    const std::string line = text::str(MemoPopular->textCursor().block().text());
    MemoSearch->setText(text::qs(popularTagWord(line)));
    model.searchLinks(text::str(MemoSearch->text()));
    syncFromModel();
}

void TForm1::MemoPopularKeyDown(int key, Qt::KeyboardModifiers mods) {
    if (!model.settings.tabStopsOn() || !Panel::pressesButton(key, mods)) return;
    MemoPopular->swallowKey();
    MemoPopularClick();
}

void TForm1::markPopularLine() {
    QList<QTextEdit::ExtraSelection> marks;
    if (MemoPopular->hasFocus() && model.settings.tabStopsOn()) {
        // The theme's colours the other way round: as clear on a dark list as on a light one.
        QTextEdit::ExtraSelection line;
        line.format.setBackground(QColor::fromRgb(model.settings.colorMainText));
        line.format.setForeground(QColor::fromRgb(model.settings.colorMain));
        line.format.setProperty(QTextFormat::FullWidthSelection, true);
        line.cursor = MemoPopular->textCursor();
        line.cursor.clearSelection();
        marks << line;
    }
    if (marks.isEmpty() && MemoPopular->extraSelections().isEmpty()) return;
    MemoPopular->setExtraSelections(marks);
}
