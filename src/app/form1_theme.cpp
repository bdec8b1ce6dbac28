// The theme: every size, colour, font and caption, derived from the window size and settings.
#include <QApplication>

#include "app/dock.h"
#include "app/font_hinting.h"
#include "app/form1.h"
#include "text/text.h"

using text::qs;

void TForm1::setWindowColor(Rgb c) {
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor::fromRgb(c));
    p.setColor(QPalette::Base, QColor::fromRgb(c));
    setPalette(p);
    setAutoFillBackground(true);
}

void TForm1::hover(Panel* p) {
    connect(p, &Panel::mouseEnter, this, &TForm1::PanelShowSettingsMouseEnter,
            Qt::UniqueConnection);
    connect(p, &Panel::mouseLeave, this, &TForm1::PanelShowSettingsMouseLeave,
            Qt::UniqueConnection);
}

void TForm1::PanelShowSettingsMouseEnter() {
    auto* p = qobject_cast<Panel*>(sender());
    if (!p) return;
    QFont f = withPixelSize(p->font(), mainFont_.pixelSize() + 2);
    f.setBold(true);
    p->setFont(f);
}

void TForm1::PanelShowSettingsMouseLeave() {
    // An empty font inherits everything from the parent again.
    if (auto* p = qobject_cast<Panel*>(sender())) p->setFont(QFont());
}

// The theme runs one step per part of the window; each pane applies its own.
void TForm1::ButtonThemeClick() {
    const Settings& s = model.settings;
    theme = computeTheme(deviceWidth(this), deviceHeight(this), s, model.rowHeight,
                         ImageSearch->pixelWidth());

    // Units and main font first: every step below reads them. Dialogs and scroll bars are
    // not the window's children as far as colours and fonts go: they take the application's.
    const QFont font = withPixelSize(QFont(qs(s.fontName)), theme.fontHeight);
    QApplication::setPalette(themePalette(s));
    QApplication::setFont(font);
    mainFont_ = withUnscaledHinting(font, pixelRatio(this));
    setFont(mainFont_);
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, QColor::fromRgb(s.colorMainText));
    pal.setColor(QPalette::Text, QColor::fromRgb(s.colorMainText));
    setPalette(pal);
    setWindowColor(s.colorMain);

    applyChromeTheme();
    applySearchTheme();
    themed_ = true;
    if (panesBuilt()) applyPaneThemes();
    // The list painters take mainFont_ with every paint.
    layoutDocks(this);
}

void TForm1::applyPaneThemes() {
    PanelImageViewer->applyTheme();
    PanelFiles->applyTheme();
    PanelInfo->applyTheme();
    PanelTextViewer->applyTheme(width(), height());
    PanelMessage->applyTheme();
}

// Title bar and count bar.
void TForm1::applyChromeTheme() {
    const Settings& s = model.settings;
    const ThemeSizes& t = theme;
    auto tr = [this](const char* name) { return qs(model.links.translate(name)); };
    setDockHeight(PanelTop, t.titleBarHeight);
    PanelTop->setFontColor(s.colorTopText);
    PanelTop->setFont(mainFont_);
    strip(PanelTopLB, t.lineSize, s.colorLine);
    hover(PanelTopSearch);
    setDockHeight(PanelTopSearch, t.countBarHeight);
    strip(PanelTopSearchLB, t.lineSize, s.colorLine);
    for (Panel* p : {PanelClose, PanelResize, PanelMinimize, PanelAbout})
        setDockWidth(p, t.titleButtonWidth);
    setDockWidth(PanelShowDirs, t.showDirsWidth);
    PanelShowDirs->setCaption(tr("folders"));
    setDockWidth(PanelShowSettings, t.showSettingsWidth);
    PanelShowSettings->setCaption(tr("settings"));
    for (Panel* p : {PanelClose, PanelResize, PanelMinimize, PanelAbout}) hover(p);
    hover(PanelShowDirs);
}

// Search box, sort header and the link list's picture.
void TForm1::applySearchTheme() {
    const Settings& s = model.settings;
    const ThemeSizes& t = theme;
    setDockHeight(PanelSearch, t.searchPanelHeight);
    setDockHeight(PanelSearchLT, t.searchGapHeight);
    MemoSearch->setFont(withPixelSize(mainFont_, t.searchFontHeight));
    MemoSearch->setText("Search");
    model.searchText = "Search";
    strip(PanelSearchLB, t.lineSize, s.colorLine);
    PanelSortMenu->applyTheme();
    setDockHeight(PanelBottom, t.bottomMarginHeight);
    ImageSearch->setBitmapSize(t.searchBitmapWidth, t.searchBitmapHeight);
}
