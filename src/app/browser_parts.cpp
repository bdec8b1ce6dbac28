// The link browser's sort header, link editor and help panel: their controls and their look.
#include "app/browser_parts.h"

#include "text/text.h"

using text::qs;

// Each constructor fixes the nesting and docking order of its controls with starting sizes;
// applyTheme then gives them the sizes, fonts and colours of the current theme and settings, so it
// has to run again when either changes. Sizes from the theme are device pixels, and every dock
// resize re-flows the parent at once. The editor and the help panel are also placed on demand, by
// showAt and showHelp, which raise them over their siblings. All three keep a reference to the
// PaneEnv they were built with, so it must outlive them.
SortHeader::SortHeader(QWidget* parent, PaneEnv& env)
    : Panel(parent, "PanelSortMenu", 632, 18), env_(env) {
    PanelCompareFavPath = dockedPanel(this, "PanelCompareFavPath", 170, 16, Dock::Left);
    // The separator is a child of its column header, docked to the right edge, so it follows when
    // applyTheme changes the column's width.
    PanelCompareLine1 = dockedPanel(PanelCompareFavPath, "PanelCompareLine1", 1, 16, Dock::Right);
    PanelCompareFavTag = dockedPanel(this, "PanelCompareFavTag", 74, 16, Dock::Left);
    PanelCompareLine2 = dockedPanel(PanelCompareFavTag, "PanelCompareLine2", 1, 16, Dock::Right);
    PanelCompareFavCount = dockedPanel(this, "PanelCompareFavCount", 84, 16, Dock::Left);
    PanelCompareLine3 = dockedPanel(PanelCompareFavCount, "PanelCompareLine3", 1, 16, Dock::Right);
    PanelCompareFavDateA = dockedPanel(this, "PanelCompareFavDateA", 78, 16, Dock::Left);
    PanelCompareLine4 = dockedPanel(PanelCompareFavDateA, "PanelCompareLine4", 1, 16, Dock::Right);
    PanelCompareFavDateM = dockedPanel(this, "PanelCompareFavDateM", 170, 16, Dock::Left);
    PanelF6 = dockedPanel(this, "PanelF6", 40, 16, Dock::Right, "F6");
    // Added last, but bottom docks are placed before left and right ones, so this line spans the
    // full width under the columns.
    PanelSortMenuLB = dockedPanel(this, "PanelSortMenuLB", 632, 2, Dock::Bottom);
    for (Panel* p : {PanelCompareFavPath, PanelCompareFavTag, PanelCompareFavCount,
                     PanelCompareFavDateA, PanelCompareFavDateM, PanelF6})
        hoverBold(p, env.font);
}

void SortHeader::applyTheme() {
    const Settings& s = env_.settings;
    const ThemeSizes& t = env_.theme;
    setDockHeight(this, t.sortMenuHeight);
    setFont(env_.font);
    strip(PanelSortMenuLB, t.lineSize, s.colorLine);
    // The widths pair up with the headers in the order they were docked, left to right. The header
    // showing last has no separator of its own.
    const std::pair<Panel*, int> headers[] = {{PanelCompareFavPath, t.sortPathWidth},
                                              {PanelCompareFavTag, t.sortTagWidth},
                                              {PanelCompareFavCount, t.sortCountWidth},
                                              {PanelCompareFavDateA, t.sortDateAWidth},
                                              {PanelCompareFavDateM, t.sortDateMWidth}};
    for (const auto& [header, width] : headers) setDockWidth(header, width);
    for (Panel* p : {PanelCompareLine1, PanelCompareLine2, PanelCompareLine3, PanelCompareLine4})
        p->setColor(s.colorLine);
    // Replaces the caption given at construction with an upwards arrow.
    PanelF6->setCaption(QString::fromUtf8("\u2191"));
    setDockWidth(PanelF6, t.f6Width);
}

LinkEditor::LinkEditor(QWidget* parent, PaneEnv& env)
    : Panel(parent, "PanelInfo", 296, 24), env_(env) {
    // All seven rows are docked to the top, so the order of these calls is the order on screen: a
    // line, the tag, a line, the path, a line, the delete button, a line.
    PanelInfoLT = dockedPanel(this, "PanelInfoLT", 296, 2, Dock::Top);
    MemoTag = new Memo(this, "MemoTag", 296, 20);
    MemoTag->setTextAlignment(Qt::AlignHCenter);
    // A tag stays on one line however long it is; the path box below keeps its wrapping.
    MemoTag->setLineWrapMode(QTextEdit::NoWrap);
    dock(MemoTag, Dock::Top);
    PanelEmpty1 = dockedPanel(this, "PanelEmpty1", 296, 2, Dock::Top);
    MemoPath = new Memo(this, "MemoPath", 296, 34);
    MemoPath->setTextAlignment(Qt::AlignHCenter);
    dock(MemoPath, Dock::Top);
    PanelEmpty2 = dockedPanel(this, "PanelEmpty2", 296, 2, Dock::Top);
    PanelDelLine = dockedPanel(this, "PanelDelLine", 296, 20, Dock::Top);
    PanelInfoLB = dockedPanel(this, "PanelInfoLB", 296, 2, Dock::Top);
    hoverBold(PanelDelLine, env.font);
}

// Sized from the row height of the previous paint, which the theme sizes come from.
void LinkEditor::applyTheme() {
    const Settings& s = env_.settings;
    const ThemeSizes& t = env_.theme;
    setColor(s.colorMain);
    // The editor sets its whole size itself instead of being docked, and showAt only moves it. The
    // heights of the rows below have to fit within infoHeight, as the layout does not adjust them.
    setDeviceSize(this, t.infoWidth, t.infoHeight);
    strip(PanelInfoLT, t.lineSize, s.colorLineLight);
    setDockHeight(MemoTag, t.memoTagHeight);
    MemoTag->setFont(env_.font);
    MemoTag->setFontColor(s.colorTag);
    MemoTag->setColor(s.colorMain);
    strip(PanelEmpty1, t.lineSize, s.colorLineLight);
    setDockHeight(MemoPath, t.memoPathHeight);
    MemoPath->setFont(env_.font);
    MemoPath->setFontColor(s.colorMainText);
    MemoPath->setColor(s.colorMain);
    strip(PanelEmpty2, t.lineSize, s.colorLineLight);
    setDockHeight(PanelDelLine, t.delLineHeight);
    PanelDelLine->setColor(s.colorMain);
    PanelDelLine->setCaption(qs(env_.translate("delete-link")));
    strip(PanelInfoLB, t.lineSize, s.colorLineLight);
}

void LinkEditor::showAt(int top, Memo* box) {
    // top counts device pixels while move takes logical ones: at a ratio of 2, a top of 300
    // becomes 150.
    move(0, toLogical(top, devicePixelRatioF()));
    show();
    raise();
    // A box that already has the focus is left alone, so no needless focus change is triggered.
    if (!box->hasFocus()) box->setFocus();
    if (!box->text().isEmpty()) box->caretToEnd();
}

HelpPanel::HelpPanel(QWidget* parent, PaneEnv& env)
    : Panel(parent, "PanelMessage", 74, 26), env_(env) {
    // Docked to the top in spite of its name: the program's name stands above the help text, with
    // a line under it.
    PanelMessageBottom = dockedPanel(this, "PanelMessageBottom", 74, 50, Dock::Top);
    PanelSite = dockedPanel(PanelMessageBottom, "PanelSite", 74, 48, Dock::Fill);
    PanelSiteLB = dockedPanel(PanelMessageBottom, "PanelSiteLB", 74, 2, Dock::Bottom);
    PanelEmpty3 = dockedPanel(this, "PanelEmpty3", 10, 26, Dock::Left);
    MemoMessage = new Memo(this, "MemoMessage", 64, 26);
    MemoMessage->takeParentColor();
    MemoMessage->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    dock(MemoMessage, Dock::Fill);
    hoverBold(PanelSite, env.font);
}

void HelpPanel::applyTheme() {
    const Settings& s = env_.settings;
    const ThemeSizes& t = env_.theme;
    setColor(s.colorMain);
    MemoMessage->setFont(env_.font);
    MemoMessage->setFontColor(s.colorMainText);
    MemoMessage->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setDockWidth(PanelEmpty3, t.helpMarginWidth);
    setDockHeight(PanelMessageBottom, t.helpBottomHeight);
    PanelMessageBottom->setFont(withPixelSize(env_.font, t.helpBottomFontHeight));
    strip(PanelSiteLB, t.lineSize, s.colorLine);
    PanelSite->setCaption(kProductTitle);
}

void HelpPanel::showHelp(QRect area, const std::vector<std::string>& lines) {
    // area goes to setGeometry unconverted, so unlike the top of showAt it is in logical pixels of
    // the parent.
    show();
    setGeometry(area);
    raise();
    QStringList text;
    for (const std::string& l : lines) text << qs(l);
    MemoMessage->setText(text.join('\n'));
    // The text may be longer than the panel, so the caret goes to the start to have reading begin
    // at the first line.
    MemoMessage->caretToStart();
}
