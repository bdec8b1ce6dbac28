// The theme: every size, colour, font and caption, derived from the window size and settings.
#include <QApplication>

#include "app/dock.h"
#include "app/form1.h"
#include "text/text.h"

using text::qs;

namespace {

QFont withPixelSize(QFont f, int px) {
    f.setPixelSize(std::max(1, px));
    return f;
}

void strip(Panel* p, int thickness, Rgb color, bool vertical = false) {
    if (vertical)
        setDockWidth(p, thickness);
    else
        setDockHeight(p, thickness);
    p->setColor(color);
}

}  // namespace

void TForm1::setWindowColor(Rgb c) {
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor::fromRgb(c));
    p.setColor(QPalette::Base, QColor::fromRgb(c));
    setPalette(p);
    setAutoFillBackground(true);
}

void TForm1::hover(Panel* p) {
    connect(p, &Panel::mouseEnter, this, &TForm1::PanelShowSettingsMouseEnter, Qt::UniqueConnection);
    connect(p, &Panel::mouseLeave, this, &TForm1::PanelShowSettingsMouseLeave, Qt::UniqueConnection);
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

void TForm1::ButtonThemeClick() {
    const Settings& s = model.settings;
    const int W = width(), H = height();
    theme = computeTheme(W, H, s, model.rowHeight, ImageSearch->width());
    const ThemeSizes& t = theme;
    const int line = t.lineSize;
    auto tr = [this](const char* name) { return qs(model.links.translate(name)); };

    // 1. Units and main font. Dialogs and scroll bars are not the window's children as far as
    // colours and fonts go: they take the application's.
    mainFont_ = withPixelSize(QFont(qs(s.fontName)), t.fontHeight);
    QApplication::setPalette(themePalette(s));
    QApplication::setFont(mainFont_);
    setFont(mainFont_);
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, QColor::fromRgb(s.colorMainText));
    pal.setColor(QPalette::Text, QColor::fromRgb(s.colorMainText));
    setPalette(pal);
    setWindowColor(s.colorMain);

    // 2. Title bar and count bar.
    setDockHeight(PanelTop, t.titleBarHeight);
    PanelTop->setFontColor(s.colorTopText);
    PanelTop->setFont(mainFont_);
    strip(PanelTopLB, line, s.colorLine);
    hover(PanelTopSearch);
    setDockHeight(PanelTopSearch, t.countBarHeight);
    strip(PanelTopSearchLB, line, s.colorLine);
    for (Panel* p : {PanelClose, PanelResize, PanelMinimize, PanelAbout})
        setDockWidth(p, t.titleButtonWidth);
    setDockWidth(PanelShowDirs, t.showDirsWidth);
    PanelShowDirs->setCaption(tr("folders"));
    setDockWidth(PanelShowSettings, t.showSettingsWidth);
    PanelShowSettings->setCaption(tr("settings"));
    for (Panel* p : {PanelClose, PanelResize, PanelMinimize, PanelAbout}) hover(p);
    PanelF6->setCaption(QString::fromUtf8("\u2191"));
    setDockWidth(PanelF6, t.f6Width);
    hover(PanelF6);
    hover(PanelShowDirs);

    // 3. Explorer buttons and the details panel's strips.
    for (Panel* p : {PanelFilesClose, PanelFilesUp, PanelSortSize, PanelSortTime, PanelNewFolder,
                     PanelNewFile})
        hover(p);
    for (Panel* p : {PanelFilesBottomLT, PanelFilesBottomLT2, PanelFilesBottomLB, PanelFilesBottomLB2})
        strip(p, line, s.colorLineLight);
    for (Panel* p : {PanelFilesToBookmarks, PanelMD, PanelFilesDel, PanelImgResize}) hover(p);

    // 4. Search box and sort header.
    setDockHeight(PanelSearch, t.searchPanelHeight);
    setDockHeight(PanelSearchLT, t.searchGapHeight);
    MemoSearch->setFont(withPixelSize(mainFont_, t.searchFontHeight));
    MemoSearch->setText("Search");
    model.searchText = "Search";
    strip(PanelSearchLB, line, s.colorLine);
    setDockHeight(PanelSortMenu, t.sortMenuHeight);
    PanelSortMenu->setFont(mainFont_);
    strip(PanelSortMenuLB, line, s.colorLine);
    const std::pair<Panel*, int> headers[] = {
        {PanelCompareFavPath, t.sortPathWidth}, {PanelCompareFavTag, t.sortTagWidth},
        {PanelCompareFavCount, t.sortCountWidth}, {PanelCompareFavDateA, t.sortDateAWidth},
        {PanelCompareFavDateM, t.sortDateMWidth}};
    Panel* const separators[] = {PanelCompareLine1, PanelCompareLine2, PanelCompareLine3,
                                 PanelCompareLine4};
    for (int i = 0; i < 5; ++i) {
        setDockWidth(headers[i].first, headers[i].second);
        hover(headers[i].first);
        if (i < 4) separators[i]->setColor(s.colorLine);
    }

    // 5. Picture buffers.
    ImageViewer->setBitmapSize(t.viewerBitmapWidth, t.viewerBitmapHeight);
    setDockHeight(PanelBottom, t.bottomMarginHeight);
    ImageSearch->setBitmapSize(t.searchBitmapWidth, t.searchBitmapHeight);

    // 6. Explorer frame: the right 64 % at full height.
    PanelFiles->setGeometry(t.filesLeft, 0, t.filesWidth, t.filesHeight);
    ImageFiles->setBitmapSize(t.filesBitmapWidth, t.filesBitmapHeight);
    strip(PanelFilesLL, line, s.colorLine, true);

    // 7. Explorer bars.
    setDockHeight(PanelFilesDir, t.filesDirHeight);
    PanelFilesDir->setFontColor(s.colorFolder);
    strip(PanelFilesDirLB, line, s.colorLine);
    setDockHeight(PanelFilesTop, t.filesTopHeight);
    strip(PanelFilesTopLB, line, s.colorLine);
    setDockWidth(PanelFilesClose, t.filesCloseWidth);
    setDockWidth(PanelFilesUp, t.filesUpWidth);
    PanelFilesUp->setCaption(tr("arrow-back"));
    setDockWidth(PanelSortSize, t.sortSizeWidth);
    PanelSortSize->setCaption(tr("size"));
    setDockWidth(PanelSortTime, t.sortTimeWidth);
    PanelSortTime->setCaption(tr("time"));
    setDockWidth(PanelNewFolder, t.newFolderWidth);
    PanelNewFolder->setCaption(tr("folder"));
    setDockWidth(PanelNewFile, t.newFileWidth);
    PanelNewFile->setCaption(tr("file"));
    setDockWidth(PanelFilesToBookmarks, t.toBookmarksWidth);
    PanelFilesToBookmarks->setCaption(tr("add-to-bookmarks"));
    PanelMD->setCaption("MD5");
    setDockWidth(PanelMD, t.md5Width);
    setDockWidth(PanelFilesDel, t.filesDelWidth);
    PanelImgResize->setCaption(tr("resize"));
    setDockWidth(PanelImgResize, t.imgResizeWidth);
    PanelFilesBottom->setColor(s.colorMain);
    PanelFilePath->setColor(s.colorMain);
    MemoRenameFile->setColor(s.colorMain);
    MemoRenameFile->setWantReturns(false);
    PanelFilesAction->setColor(s.colorMain);

    // 8. Link editor, sized from the row height of the previous paint.
    PanelInfo->setColor(s.colorMain);
    PanelInfo->resize(t.infoWidth, t.infoHeight);
    strip(PanelInfoLT, line, s.colorLineLight);
    setDockHeight(MemoTag, t.memoTagHeight);
    MemoTag->setFont(mainFont_);
    MemoTag->setFontColor(s.colorTag);
    MemoTag->setColor(s.colorMain);
    strip(PanelEmpty1, line, s.colorLineLight);
    setDockHeight(MemoPath, t.memoPathHeight);
    MemoPath->setFont(mainFont_);
    MemoPath->setFontColor(s.colorMainText);
    MemoPath->setColor(s.colorMain);
    strip(PanelEmpty2, line, s.colorLineLight);
    setDockHeight(PanelDelLine, t.delLineHeight);
    PanelDelLine->setColor(s.colorMain);
    hover(PanelDelLine);
    PanelDelLine->setCaption(tr("delete-link"));
    strip(PanelInfoLB, line, s.colorLineLight);

    // 9. Text viewer, covering the window.
    PanelTextViewer->setColor(s.colorMain);
    PanelTextViewer->setGeometry(0, 0, W, H);
    setDockHeight(PanelTextViewerTop, t.textViewerTopHeight);
    PanelTextViewerTop->setColor(s.colorMain);
    PanelTextViewerTop->setFontColor(s.colorTopText);
    PanelTextViewerTop->setFont(mainFont_);
    setDockWidth(PanelTextViewerLeft, t.textViewerLeftWidth);
    setDockWidth(PanelTextClose, t.textCloseWidth);
    hover(PanelTextClose);
    MemoTextViewer->setLook(mainFont_, s.colorMain, s.colorMainText);

    // 10. Help panel.
    PanelMessage->setColor(s.colorMain);
    MemoMessage->setFont(mainFont_);
    MemoMessage->setFontColor(s.colorMainText);
    MemoMessage->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setDockWidth(PanelEmpty3, t.helpMarginWidth);
    setDockHeight(PanelMessageBottom, t.helpBottomHeight);
    PanelMessageBottom->setFont(withPixelSize(mainFont_, t.helpBottomFontHeight));
    strip(PanelSiteLB, line, s.colorLine);
    PanelSite->setCaption(kProductTitle);
    hover(PanelSite);

    // 11. The list painters take mainFont_ with every paint.
    layoutDocks(this);
}
