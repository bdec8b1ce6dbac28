#include "app/form1.h"

#include "app/accessibility.h"
#include "base/message.h"
#include "links/fav_record.h"

#include <QAccessible>
#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <memory>

#include "app/dock.h"
#include "browser/link_painter.h"
#include "text/text.h"

using text::qs;

// The order of the calls matters: connectHandlers and describeForScreenReaders attach to controls
// that buildControls has just made, and the event filter goes in after them because it compares
// events against ImageSearch. The link file is not read here; that waits for TimerStart, once the
// event loop runs.
TForm1::TForm1(Platform& p, std::string linkFilePath, FileSystem& fs)
    : QWidget(nullptr), platform(p), fs_(fs), env_{p,
                                                   model.settings,
                                                   model.links,
                                                   theme,
                                                   mainFont_,
                                                   [this] { return deviceHeight(PanelTop); }} {
    setObjectName("Form1");
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setWindowTitle("Form1");
    // Client size as designed, centred on the desktop until the start sequence sizes it.
    const QRect area = platform.workArea();
    setGeometry((area.width() - 632) / 2, (area.height() - 428) / 2, 632, 428);
    mainFont_ = font();
    // Integer division: 428 / 23 gives 18 and 632 / 42 gives 15. PaintLinkList hands both to the
    // painter as its height and width units.
    theme.F = height() / 23;
    theme.U = width() / 42;
    model.linkFilePath = std::move(linkFilePath);

    installAccessibility();
    buildControls();
    describeForScreenReaders();
    connectHandlers();
    wireModel();
    transfer = std::make_unique<BookmarkTransfer>(
        *this, platform, model,
        BookmarkTransfer::Host{[this](const std::function<void()>& change) { changeLinks(change); },
                               [this](const std::string& notice) {
                                   // The list is redrawn first because the banner is painted into
                                   // the same image; the other way round, the list would cover it.
                                   PaintLinkList();
                                   NoticeBanner(ImageSearch, notice);
                               }});
    FormCreate();

    // Key preview: the window sees each key press before the focused control.
    qApp->installEventFilter(this);

    TimerStart = new QTimer(this);
    TimerStart->setObjectName("TimerStart");
    TimerStart->setInterval(10);
    TimerStart->setSingleShot(true);
    connect(TimerStart, &QTimer::timeout, this, &TForm1::TimerStartTimer);
    // Made idle, like TimerResize: TimerStartTimer sets their intervals and starts them after the
    // link file has been loaded.
    TimerClip = new QTimer(this);
    TimerClip->setObjectName("TimerClip");
    connect(TimerClip, &QTimer::timeout, this, &TForm1::TimerClipTimer);
    TimerResize = new QTimer(this);
    TimerResize->setObjectName("TimerResize");
    connect(TimerResize, &QTimer::timeout, this, &TForm1::TimerResizeTimer);
    TimerStart->start();
}

TForm1::~TForm1() {
    platform.onClipboardChange({});
    qApp->removeEventFilter(this);
    // The focus moves while the widgets go; no handler of this window may run then.
    disconnect(qApp, nullptr, this, nullptr);
    disconnect(MemoPopular, nullptr, this, nullptr);
}

// The link browser's and the chrome's panels, in tree order: each docks to a side of its
// parent (null: the window itself). The boxes, pictures and parts follow the table.
struct TForm1::PanelRow {
    // Pointers to members let one loop create a panel and store it in the field that belongs to
    // it.
    Panel* TForm1::*control;
    Panel* TForm1::*parent;
    const char* name;
    int w, h;
    Dock dock;
    const char* caption;
};

// A parent's row must stand above the rows of its children, because buildControls reads the
// parent's field as it goes. PanelTop, for example, is created in PanelLinks and has to exist
// before PanelShowDirs is put into it.
const TForm1::PanelRow TForm1::kPanels[] = {
    {&TForm1::PanelLinks, nullptr, "PanelLinks", 632, 428, Dock::Fill, ""},
    {&TForm1::PanelTop, &TForm1::PanelLinks, "PanelTop", 632, 30, Dock::Top, ""},
    {&TForm1::PanelShowDirs, &TForm1::PanelTop, "PanelShowDirs", 40, 28, Dock::Left, ""},
    {&TForm1::PanelShowSettings, &TForm1::PanelTop, "PanelShowSettings", 40, 28, Dock::Left, ""},
    {&TForm1::PanelClose, &TForm1::PanelTop, "PanelClose", 66, 28, Dock::Right, "x"},
    {&TForm1::PanelResize, &TForm1::PanelTop, "PanelResize", 42, 28, Dock::Right, "+"},
    {&TForm1::PanelMinimize, &TForm1::PanelTop, "PanelMinimize", 50, 28, Dock::Right, "-"},
    {&TForm1::PanelAbout, &TForm1::PanelTop, "PanelAbout", 52, 28, Dock::Right, "?"},
    {&TForm1::PanelTopLB, &TForm1::PanelTop, "PanelTopLB", 632, 2, Dock::Bottom, ""},
    {&TForm1::PanelMain, &TForm1::PanelLinks, "PanelMain", 632, 398, Dock::Fill, ""},
    {&TForm1::PanelBottom, &TForm1::PanelMain, "PanelBottom", 632, 188, Dock::Bottom, ""},
    {&TForm1::PanelLists, &TForm1::PanelMain, "PanelLists", 632, 210, Dock::Fill, ""},
    {&TForm1::PanelTopSearch, &TForm1::PanelLists, "PanelTopSearch", 632, 30, Dock::Top, ""},
    {&TForm1::PanelTopSearchLB, &TForm1::PanelTopSearch, "PanelTopSearchLB", 632, 2, Dock::Bottom,
     ""},
    {&TForm1::PanelSearch, &TForm1::PanelLists, "PanelSearch", 632, 50, Dock::Top, ""},
    {&TForm1::PanelSearchLT, &TForm1::PanelSearch, "PanelSearchLT", 632, 3, Dock::Top, ""},
};

// Makes what the first frame of the link browser needs and leaves the other panes to buildPanes,
// so that the list can appear sooner.
void TForm1::buildControls() {
    const DockBatch batch(this);
    for (const PanelRow& r : kPanels)
        this->*r.control = dockedPanel(r.parent ? static_cast<QWidget*>(this->*r.parent) : this,
                                       r.name, r.w, r.h, r.dock, r.caption);
    // Hidden but not idle: syncFromModel goes on writing the count caption into it.
    PanelTopSearch->hide();

    MemoSearch = new Memo(PanelSearch, "MemoSearch", 632, 45);
    MemoSearch->setTextAlignment(Qt::AlignHCenter);
    // One line: Enter is a command here, never a line break that would spoil the next search.
    MemoSearch->setWantReturns(false);
    MemoSearch->takeParentColor();
    MemoSearch->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    MemoSearch->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    dock(MemoSearch, Dock::Fill);
    PanelSearchLB = dockedPanel(PanelSearch, "PanelSearchLB", 632, 2, Dock::Bottom);

    PanelSortMenu = new SortHeader(PanelLists, env_);
    dock(PanelSortMenu, Dock::Top);
    ImageSearch = new ImageSurface(PanelLists, "ImageSearch", 632, 112);
    dock(ImageSearch, Dock::Fill);
    MemoPopular = new Memo(PanelLists, "MemoPopular", 40, 33);

    ButtonTheme = new QPushButton(this);
    ButtonTheme->setObjectName("ButtonTheme");
    ButtonTheme->setGeometry(0, 0, 74, 28);
    // A click on the button must not take the keyboard focus away from the search box.
    ButtonTheme->setFocusPolicy(Qt::NoFocus);
    ButtonTheme->hide();
}

void TForm1::buildPanes() {
    if (panesBuilt()) return;
    std::optional<DockBatch> batch(this);
    // The explorer's model is the image viewer's folder. Stacked as if built with the rest:
    // the image viewer under the link browser, the explorer on top of it.
    auto* files = new ExplorerPane(this, env_, fs_);
    PanelFiles.pane_ = files;
    auto* viewer = new ImageViewerPane(this, env_, files->explorer);
    PanelImageViewer.pane_ = viewer;
    viewer->hide();
    dock(viewer, Dock::Fill);
    viewer->stackUnder(PanelLinks);
    files->raise();
    auto* editor = new LinkEditor(PanelMain, env_);
    PanelInfo.pane_ = editor;
    auto* help = new HelpPanel(PanelMain, env_);
    PanelMessage.pane_ = help;
    auto* text = new TextViewerPane(PanelLinks, env_);
    PanelTextViewer.pane_ = text;

    for (QWidget* pane : std::initializer_list<QWidget*>{files, viewer, editor, help, text})
        nameControls(pane);
    batch.reset();  // the theme below sizes docked parts and reads the layout
    connectPaneHandlers();
    wirePanes();
    applyTabStops();
    syncEditorFromModel();
    files->explorer.rowHeight = model.rowHeight;
    files->explorer.visibleRows = model.visibleRows;
    // As the start sequence leaves them; before it, it has yet to hide them.
    const bool shown = !started_ && isVisible();
    if (started_ || shown)
        for (QWidget* w : std::initializer_list<QWidget*>{files, editor, help})
            w->setVisible(shown);
    if (started_) files->closeDetails();
    if (themed_) applyPaneThemes();
    layoutDocks(this);
    for (QWidget* pane : std::initializer_list<QWidget*>{files, viewer, editor, help, text}) {
        QAccessibleEvent created(pane, QAccessible::ObjectCreated);
        QAccessible::updateAccessibility(&created);
    }
}

void TForm1::connectHandlers() {
    connect(PanelTop, &Panel::mouseDown, this, &TForm1::PanelTopMouseDown);
    connect(PanelTop, &Panel::mouseMove, this, &TForm1::PanelTopMouseMove);
    connect(PanelTop, &Panel::mouseUp, this, &TForm1::PanelTopMouseUp);
    connect(PanelShowDirs, &Panel::mouseDown, this, &TForm1::PanelShowDirsMouseDown);
    connect(PanelShowSettings, &Panel::mouseDown, this, &TForm1::PanelShowSettingsMouseDown);
    hover(PanelShowSettings);
    connect(PanelClose, &Panel::mouseDown, this, &TForm1::PanelCloseMouseDown);
    connect(PanelResize, &Panel::mouseDown, this, &TForm1::PanelResizeMouseDown);
    connect(PanelMinimize, &Panel::clicked, this, &TForm1::PanelMinimizeClick);
    connect(PanelAbout, &Panel::mouseDown, this, &TForm1::PanelAboutMouseDown);
    connect(PanelTopSearch, &Panel::mouseDown, this, &TForm1::PanelTopSearchMouseDown);
    connect(MemoSearch, &Memo::keyUp, this, &TForm1::MemoSearchKeyUp);
    const SortHeader& h = *PanelSortMenu;
    connect(h.PanelCompareFavPath, &Panel::mouseDown, this, &TForm1::PanelCompareFavPathMouseDown);
    connect(h.PanelCompareFavTag, &Panel::mouseDown, this, &TForm1::PanelCompareFavTagMouseDown);
    connect(h.PanelCompareFavCount, &Panel::mouseDown, this,
            &TForm1::PanelCompareFavCountMouseDown);
    connect(h.PanelCompareFavDateA, &Panel::mouseDown, this,
            &TForm1::PanelCompareFavDateAMouseDown);
    connect(h.PanelCompareFavDateM, &Panel::mouseDown, this,
            &TForm1::PanelCompareFavDateMMouseDown);
    connect(h.PanelF6, &Panel::mouseDown, this, &TForm1::PanelF6MouseDown);
    connect(ButtonTheme, &QPushButton::clicked, this, &TForm1::ButtonThemeClick);
    connect(ImageSearch, &ImageSurface::mouseDown, this,
            [this](Qt::MouseButton b, Qt::KeyboardModifiers m, QPoint pos) {
                ImageSearchMouseDown(b, m, pos.x(), pos.y());
            });
    connect(ImageSearch, &ImageSurface::wheel, this,
            [this](int delta, Qt::KeyboardModifiers, QPoint) { ImageSearchMouseWheel(delta); });
    connect(MemoSearch, &Memo::mouseEnter, this, &TForm1::MemoSearchMouseEnter);
    connect(MemoPopular, &Memo::clicked, this, &TForm1::MemoPopularClick);
    connect(MemoPopular, &Memo::keyDown, this, &TForm1::MemoPopularKeyDown);
    connect(MemoPopular, &QTextEdit::cursorPositionChanged, this, &TForm1::markPopularLine);
    connect(qApp, &QApplication::focusChanged, this, &TForm1::markPopularLine);
}

void TForm1::applyTabStops() {
    const bool on = model.settings.tabStopsOn();
    // The viewers have keys of their own for all they do.
    setTabStops(PanelLinks, on, {PanelTextViewer.ifBuilt()});
    if (ExplorerPane* files = PanelFiles.ifBuilt()) setTabStops(files, on);
    if (!on) return;
    // Tab goes from the search box through the window as it is drawn: the sort header, the
    // popular tags, the title bar from left to right, the count bar, then the panes. The
    // chain starts at the search box, so a focused part that hides hands the focus back there.
    // (Qt orders only widgets that take the focus, so this follows the tab stops.)
    const SortHeader& sort = *PanelSortMenu;
    QWidget* order[] = {MemoSearch,
                        sort.PanelCompareFavPath,
                        sort.PanelCompareFavTag,
                        sort.PanelCompareFavCount,
                        sort.PanelCompareFavDateA,
                        sort.PanelCompareFavDateM,
                        sort.PanelF6,
                        MemoPopular,
                        PanelShowDirs,
                        PanelShowSettings,
                        PanelAbout,
                        PanelMinimize,
                        PanelResize,
                        PanelClose,
                        PanelTopSearch};
    for (size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);
}

bool TForm1::focusedControlTakes(QWidget* focused, int key, Qt::KeyboardModifiers mods) const {
    if (!model.settings.tabStopsOn()) return false;
    if (auto* p = qobject_cast<Panel*>(focused); p && p->tabStop())
        return Panel::pressesButton(key, mods);
    if (focused != MemoPopular || mods & (Qt::AltModifier | Qt::ControlModifier)) return false;
    switch (key) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Home:
        case Qt::Key_End:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            return true;
        default:
            return false;
    }
}

// Called from buildPanes after the holders are filled; the handlers are the window's own, while
// wirePanes links the panes to the model and to one another.
void TForm1::connectPaneHandlers() {
    connect(PanelMessage->PanelSite, &Panel::mouseDown, this, &TForm1::PanelSiteMouseDown);
    LinkEditor* editor = PanelInfo;
    connect(editor->MemoTag, &Memo::keyDown, this, &TForm1::MemoTagKeyDown);
    connect(editor->MemoPath, &Memo::keyDown, this, &TForm1::MemoPathKeyDown);
    connect(editor->MemoTag, &Memo::mouseEnter, this, &TForm1::MemoTagMouseEnter);
    connect(editor->PanelDelLine, &Panel::mouseDown, this, &TForm1::PanelDelLineMouseDown);
}

void TForm1::wireModel() {
    BrowserModel::Hooks& h = model.hooks;
    h.now = [this] { return platform.now(); };
    h.random = [this] { return platform.random(); };
    h.paint = [this] { PaintLinkList(); };
    h.fileSearch = [this](const std::string& t) { PanelFiles->SearchFiles(t); };
    h.saveFailed = [this](const std::string& error) {
        platform.messageBox(msg("could-not-save", "Could not save {file}: {reason}",
                                {{"file", model.linkFilePath}, {"reason", error}}));
    };
    h.openUrl = [this](const std::string& t) { return platform.openUrl(t); };
    h.openDocument = [this](const std::string& p) { return platform.openDocument(p); };
    h.notice = [this](const std::string& m) { NoticeBanner(ImageSearch, m); };
    h.lineDeleted = [this](const std::string& line) { PanelFiles->rememberLinkDeletion(line); };
    h.lineEdited = [this](const std::string& before, const std::string& after) {
        PanelFiles->rememberLinkEdit(before, after);
    };
    // The link store's existence tests take paths as bytes too, so a folder whose name is
    // not UTF-8 is never taken for a missing one and dropped from the bookmarks.
    h.isFolder = [this](const std::string& p) { return PanelFiles->explorer.isFolder(p); };
    h.isFile = [this](const std::string& p) {
        return PanelFiles->explorer.entryKind(p) == EntryKind::File;
    };
}

void TForm1::wirePanes() {
    ExplorerPane* files = PanelFiles;
    connect(files, &ExplorerPane::folderToBookmark, this,
            [this](const std::string& folder) { changeLinks([&] { model.addFolder(folder); }); });
    connect(files, &ExplorerPane::fileToBookmark, this,
            [this](const std::string& path) { changeLinks([&] { model.addFile(path); }); });
    connect(files, &ExplorerPane::imageWanted, PanelImageViewer, &ImageViewerPane::OpenImageViewer);
    connect(files, &ExplorerPane::linkWanted, this,
            [this](const std::string& path) { changeLinks([&] { model.openLink(path); }); });
    connect(files, &ExplorerPane::folderLinkWanted, this, [this](const std::string& folder) {
        const int k = model.links.findByPath(folder);
        if (k < 0) return;
        model.selectLink(k);
        syncFromModel();
    });
    connect(files, &ExplorerPane::userActed, this, [this] {
        for (QWidget* w : {static_cast<QWidget*>(PanelInfo), static_cast<QWidget*>(PanelMessage)})
            if (!w->isHidden()) w->hide();
    });
    connect(files, &ExplorerPane::rowsPainted, this, [this](int rowHeight, int visibleRows) {
        model.rowHeight = rowHeight;
        model.visibleRows = visibleRows;
    });
    connect(files, &ExplorerPane::linkRestoreWanted, this, &TForm1::RestoreLink);
    connect(files, &ExplorerPane::linkRevertWanted, this, &TForm1::RevertLinkEdit);
    connect(files, &ExplorerPane::noticeForWindow, this,
            [this](const std::string& m) { NoticeBanner(ImageSearch, m); });

    ImageViewerPane* viewer = PanelImageViewer;
    viewer->folderShown = [files] { return !files->isHidden(); };
    files->viewTurns = [viewer](const std::string& path) { return viewer->turnsOf(path); };
    connect(viewer, &ImageViewerPane::wantsWorkArea, this, &TForm1::ExpandWindowForViewer);
    // Undoes the viewer's enlarged window and re-applies the theme.
    connect(viewer, &ImageViewerPane::closed, this, [this] {
        ApplyWindowSize(static_cast<float>(model.settings.sizeMainWindow) / 100.0f);
    });
    connect(viewer, &ImageViewerPane::closeRequested, this, &TForm1::CloseTopPopup);
    connect(PanelTextViewer, &TextViewerPane::closeRequested, this, &TForm1::CloseTopPopup);
}

void TForm1::FormCreate() {
    // LinkList, ResultList and FilesList start empty; the model and explorer own them.
    model.links.clear();
    model.results.clear();
}

void TForm1::TimerStartTimer() {
    TimerStart->stop();
    if (started_) return;
    started_ = true;
    if (ExplorerPane* files = PanelFiles.ifBuilt()) files->explorer.filesTop = 0;
    // An unreadable file is reported, and the program runs on without ever writing it.
    if (!model.loadLinks())
        platform.messageBox(msg("could-not-read",
                                "Could not read {file}: {reason}. Nothing will be written to it.",
                                {{"file", model.linkFilePath}, {"reason", model.lastError}}));
    syncFromModel();
    model.settings = readSettings(model.links, platform.fontFamilies());
    ApplyWindowSize(static_cast<float>(model.settings.sizeMainWindow) / 100.0f);
    MemoSearch->setFocus();
    MemoSearch->selectAllText();
    // No application display name: the platform would append it to the title.
    setWindowTitle("Bookmarks");
    TimerClip->setInterval(800);
    TimerClip->start();
    platform.onClipboardChange([this] { ClipboardChange(); });
    TimerResize->setInterval(100);
    TimerResize->start();
    if (panesBuilt()) {
        PanelInfo->hide();
        PanelMessage->hide();
        PanelFiles->hide();
        PanelFiles->closeDetails();
    }
    MemoPopular->hide();
    platform.seedRandom(static_cast<uint64_t>(platform.now().toMSecsSinceEpoch()));
    watchLinkFile();
    // The hidden panes wait until the list has been drawn (eventFilter).
    panesAfterPaint_ = true;
}

void TForm1::FormClose() {
    // Nothing to save: every change was written when it was made.
    model.results.clear();
    model.links.clear();
    // Stopped so that no later tick works on the emptied lists.
    TimerClip->stop();
    TimerResize->stop();
}

// Accepted without a question, so nothing in this handler can hold the window open.
void TForm1::closeEvent(QCloseEvent* e) {
    FormClose();
    e->accept();
}

void TForm1::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // The docked children are placed by this call, not by a Qt layout, so a new window size has to
    // be passed on to them here.
    layoutDocks(this);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if (panesAfterPaint_ && event->type() == QEvent::Paint && watched == ImageSearch) {
        // The first frame with the list is on its way to the screen: the hidden panes next.
        panesAfterPaint_ = false;
        QTimer::singleShot(0, this, &TForm1::buildPanes);
        return false;
    }
    if (event->type() == QEvent::KeyRelease && !forwardingKey_) {
        auto* key = static_cast<QKeyEvent*>(event);
        auto* w = qobject_cast<QWidget*>(watched);
        if (w && w->window() == this && !key->isAutoRepeat())
            FormKeyUp(key->key(), key->modifiers());
        return false;
    }
    if (event->type() != QEvent::KeyPress || forwardingKey_) return false;
    auto* w = qobject_cast<QWidget*>(watched);
    if (!w || w->window() != this) return false;
    // Preview the key, then hand a copy to the receiver; the copy's own way up the parent
    // chain passes here unseen, so FormKeyDown runs exactly once per press.
    auto* key = static_cast<QKeyEvent*>(event);
    // A held Ctrl repeats; over the zooming viewer only its first press counts.
    if (key->isAutoRepeat() && key->key() == Qt::Key_Control && PanelImageViewer->isOpen() &&
        PanelImageViewer->ctrlWheelZoomOn())
        return true;
    QPointer<QWidget> receiver(w);
    if (!focusedControlTakes(w, key->key(), key->modifiers())) {
        keyTaken_ = false;
        FormKeyDown(key->key(), key->modifiers());
        if (!receiver) return true;
        if (keyTaken_) {
            event->accept();
            return true;
        }
    }
    std::unique_ptr<QKeyEvent> copy(key->clone());
    forwardingKey_ = true;
    QCoreApplication::sendEvent(receiver, copy.get());
    forwardingKey_ = false;
    // The copy has been up the parent chain already; accepting the original stops Qt from
    // offering it to each parent again, which would run FormKeyDown once per level.
    event->accept();
    return true;
}

// Returns a copy of the selected link's text, or nothing if the selected index is not valid. The
// copy stays usable when the list changes, which an index would not.
std::optional<std::string> TForm1::selectedLine() const {
    if (!model.links.valid(model.selectedLink)) return std::nullopt;
    return std::string(model.links.line(model.selectedLink));
}

// Finds the index again from the text kept by selectedLine, as the link may have moved since.
// Without a kept line the answer is -1.
int TForm1::linkAfterDialog(const std::optional<std::string>& line) const {
    return line ? model.linkIndexOfLine(*line) : -1;
}

void TForm1::syncSearchToModel() { model.searchText = text::str(MemoSearch->text()); }

// Copies the model's texts into the search box, the editor and the captions; syncSearchToModel
// goes the other way for the search text.
void TForm1::syncFromModel() {
    const QString search = qs(model.searchText);
    // An equal text is not set again, so the caret and the selection survive a sync that changes
    // nothing in the box.
    if (MemoSearch->text() != search) {
        MemoSearch->setText(search);
        MemoSearch->caretToEnd();
    }
    syncEditorFromModel();
    PanelTopSearch->setCaption(qs(model.countCaption));
    const SortHeader& h = *PanelSortMenu;
    h.PanelCompareFavPath->setCaption(qs(model.labels.path));
    h.PanelCompareFavTag->setCaption(qs(model.labels.tag));
    h.PanelCompareFavCount->setCaption(qs(model.labels.count));
    h.PanelCompareFavDateA->setCaption(qs(model.labels.dateA));
    h.PanelCompareFavDateM->setCaption(qs(model.labels.dateM));
}

void TForm1::syncEditorFromModel() {
    LinkEditor* editor = PanelInfo.ifBuilt();
    if (!editor) return;  // built with the texts of its time
    // A field too long to show is shown cut, and cannot be edited from its cut form.
    for (auto [box, field] : {std::pair{editor->MemoPath, &model.memoPath},
                              std::pair{editor->MemoTag, &model.memoTag}}) {
        const QString shown = text::shown(*field);
        if (box->text() != shown) box->setText(shown);
        // Set on every sync, so the box becomes editable again once a field short enough to show
        // takes the place of a cut one.
        box->setReadOnly(text::isCutForShow(*field));
    }
}

// Paints the results into ImageSearch's image and takes back the measures the painter worked out.
// Clicks, scrolling and the screen reader's row positions have to use these and not values from
// before the paint.
void TForm1::PaintLinkList() {
    LinkPaintInput in;
    in.results = &model.results;
    in.selectedRow = model.selectedRow;
    in.topRow = model.topRow;
    in.width = ImageSearch->pixelWidth();
    in.height = ImageSearch->pixelHeight();
    in.widthUnit = theme.U;
    in.heightUnit = theme.F;
    in.titleBarHeight = deviceHeight(PanelTop);
    in.font = mainFont_;
    in.settings = &model.settings;
    // The measures of the last paint go in as well, since the painter returns new ones that
    // overwrite them below.
    in.previousRowHeight = model.rowHeight;
    in.previousVisibleRows = model.visibleRows;
    const LinkPaintOutput out = paintLinkList(ImageSearch->image(), in);
    model.rowHeight = out.rowHeight;
    model.visibleRows = out.visibleRows;
    // The painter has the last word on the first visible row, so its answer replaces the one
    // passed in.
    model.topRow = out.topRow;
    // Uses ifBuilt so that painting does not depend on the explorer; buildPanes copies the
    // measures from the model when it makes the pane.
    if (ExplorerPane* files = PanelFiles.ifBuilt()) {
        files->explorer.rowHeight = out.rowHeight;
        files->explorer.visibleRows = out.visibleRows;
    }
    ImageSearch->update();
    rowsChanged(ImageSearch);
}

void TForm1::describeForScreenReaders() {
    RowSource rows;
    // As the list draws them: the address, then the Tag, the count and the two dates.
    rows.columnCount = 5;
    rows.columnName = [](int column) {
        switch (column) {
            case 0:
                return qs(msg("reader-address", "Address"));
            case 1:
                return qs(msg("reader-tag", "Tag"));
            case 2:
                return qs(msg("reader-count", "Count"));
            case 3:
                return qs(msg("reader-added", "Added"));
            default:
                return qs(msg("reader-used", "Used"));
        }
    };
    rows.rows = [this] { return model.resultCount(); };
    rows.cell = [this](int row, int column) {
        if (row < 0 || row >= model.resultCount()) return QString();
        return qs(fieldOf(model.results[row], column));
    };
    rows.selected = [this] { return model.resultCount() ? model.selectedRow : -1; };
    rows.version = [this] { return quint64(model.results.stamp()); };
    rows.rowRect = [this](int row) {
        const int at = row - model.topRow;
        if (model.rowHeight <= 0 || at < 0 || at >= model.visibleRows) return QRect();
        return ImageSearch->toWidget(
            QRect(0, at * model.rowHeight, ImageSearch->pixelWidth(), model.rowHeight));
    };
    setRowSource(ImageSearch, std::move(rows));
    nameForScreenReaders();
    nameControls(this);
}

void TForm1::nameForScreenReaders() {
    ImageSearch->setAccessibleName(qs(msg("reader-bookmarks", "Bookmarks")));
    // The captions draw the actions ("X", "+", "-", "?"); these say them.
    PanelClose->setAccessibleName(qs(msg("reader-close", "Close")));
    PanelResize->setAccessibleName(qs(msg("reader-larger", "Larger")));
    PanelMinimize->setAccessibleName(qs(msg("reader-smaller", "Smaller")));
    PanelAbout->setAccessibleName(qs(msg("reader-help", "Help")));
}

// Speaks the message for screen readers and paints it over whatever the image holds. The banner is
// part of the picture, not a widget, so a caller that wants a fresh list beneath it calls
// PaintLinkList first.
void TForm1::NoticeBanner(ImageSurface* image, const std::string& message) {
    announceNotice(image, qs(message));
    paintNoticeBanner(image->image(), image->pixelWidth(), image->pixelHeight(), message,
                      model.rowHeight, mainFont_, model.settings);
    image->update();
}
