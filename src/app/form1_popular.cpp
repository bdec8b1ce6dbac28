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
    const std::string line = text::str(MemoPopular->textCursor().block().text());
    MemoSearch->setText(text::qs(popularTagWord(line)));
    model.searchLinks(text::str(MemoSearch->text()));
    syncFromModel();
}
