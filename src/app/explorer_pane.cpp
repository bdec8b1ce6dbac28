// The explorer pane: its control tree, the model's hooks, the painted list and its mouse, the
// tool strip, and the details panel with its folder count off the GUI thread.
#include "app/explorer_pane.h"
#include "base/message.h"

#include <QDateTime>

#include "app/accessibility.h"
#include "explorer/size_text.h"

#include <QEvent>
#include <QFontMetrics>

#include "base/path_parts.h"
#include "browser/link_painter.h"
#include "explorer/files_mouse.h"
#include "explorer/files_painter.h"
#include "explorer/size_text.h"
#include "text/extension_match.h"
#include "text/text.h"

using text::qs;

// Shows a folder's files as a painted list with a tool strip above and a details panel that opens
// over it. Mouse and button handlers change the ExplorerModel, which calls back through its hooks
// to repaint, show or hide the pane and refresh the rename box; syncExplorer then copies the
// captions. PaintFiles also writes the row height, row count and top row back to the model, and
// the mouse handling and screen reader rows read them from there. The controls must be built
// before the handlers and hooks that use them are connected. Requests that concern links or the
// viewer leave as signals.
ExplorerPane::ExplorerPane(QWidget* parent, PaneEnv& env, FileSystem& fs)
    : Panel(parent, "PanelFiles", 300, 128),
      explorer(fs),
      fileOps(fs, std::make_unique<ThreadJobRunner>()),
      env_(env),
      export_(std::make_unique<ThreadJobRunner>()) {
    buildControls();
    connectHandlers();
    wireModel();
    wireFileOps();
}

ExplorerPane::~ExplorerPane() = default;

void ExplorerPane::buildControls() {
    // The line on the left edge stays outside PanelFilesInside, so all the bars and the list share
    // the width that remains.
    PanelFilesLL = dockedPanel(this, "PanelFilesLL", 2, 128, Dock::Left);
    PanelFilesInside = dockedPanel(this, "PanelFilesInside", 298, 128, Dock::Fill);
    PanelFilesDir = dockedPanel(PanelFilesInside, "PanelFilesDir", 298, 30, Dock::Top);
    PanelFilesClose = dockedPanel(PanelFilesDir, "PanelFilesClose", 40, 28, Dock::Left, "x");
    PanelFilesDirLB = dockedPanel(PanelFilesDir, "PanelFilesDirLB", 298, 2, Dock::Bottom);
    PanelFilesTop = dockedPanel(PanelFilesInside, "PanelFilesTop", 298, 18, Dock::Top);
    // The tool buttons are docked from the left, so the caption is aligned right to use the room
    // they leave.
    PanelFilesTop->setCaptionAlignment(Qt::AlignRight | Qt::AlignVCenter);
    PanelFilesUp = dockedPanel(PanelFilesTop, "PanelFilesUp", 40, 16, Dock::Left);
    PanelSortSize = dockedPanel(PanelFilesTop, "PanelSortSize", 40, 16, Dock::Left);
    PanelSortTime = dockedPanel(PanelFilesTop, "PanelSortTime", 40, 16, Dock::Left);
    PanelNewFolder = dockedPanel(PanelFilesTop, "PanelNewFolder", 40, 16, Dock::Left);
    PanelNewFile = dockedPanel(PanelFilesTop, "PanelNewFile", 40, 16, Dock::Left);
    PanelFilesTopLB = dockedPanel(PanelFilesTop, "PanelFilesTopLB", 298, 2, Dock::Bottom);
    ImageFiles = new ImageSurface(PanelFilesInside, "ImageFiles", 298, 80);
    dock(ImageFiles, Dock::Fill);

    // Not docked, unlike its siblings: it lies over the lower part of the list, and
    // ShowFileDetails places it each time it opens. The list therefore keeps its size and its row
    // count.
    PanelFilesBottom = new Panel(PanelFilesInside, "PanelFilesBottom", 298, 120);
    PanelFilesBottomLT = dockedPanel(PanelFilesBottom, "PanelFilesBottomLT", 298, 2, Dock::Top);
    MemoRenameFile = new Memo(PanelFilesBottom, "MemoRenameFile", 298, 40);
    MemoRenameFile->setTextAlignment(Qt::AlignHCenter);
    dock(MemoRenameFile, Dock::Top);
    PanelFilePath = dockedPanel(PanelFilesBottom, "PanelFilePath", 298, 40, Dock::Top);
    PanelFilesBottomLT2 = dockedPanel(PanelFilePath, "PanelFilesBottomLT2", 298, 2, Dock::Top);
    PanelFilesBottomLB = dockedPanel(PanelFilePath, "PanelFilesBottomLB", 298, 2, Dock::Bottom);
    PanelFilesAction = dockedPanel(PanelFilesBottom, "PanelFilesAction", 298, 36, Dock::Fill);
    PanelFilesAction->setCaptionAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The first right dock is outermost, so from left to right the buttons read resize, delete,
    // bookmarks, MD5. The caption of PanelFilesAction uses the space to their left, and a hidden
    // button gives up its room.
    PanelMD = dockedPanel(PanelFilesAction, "PanelMD", 40, 34, Dock::Right);
    PanelFilesToBookmarks =
        dockedPanel(PanelFilesAction, "PanelFilesToBookmarks", 40, 34, Dock::Right);
    PanelFilesDel = dockedPanel(PanelFilesAction, "PanelFilesDel", 40, 34, Dock::Right);
    PanelImgResize = dockedPanel(PanelFilesAction, "PanelImgResize", 40, 34, Dock::Right);
    PanelFilesBottomLB2 =
        dockedPanel(PanelFilesAction, "PanelFilesBottomLB2", 298, 2, Dock::Bottom);

    for (Panel* p : {PanelFilesClose, PanelFilesUp, PanelSortSize, PanelSortTime, PanelNewFolder,
                     PanelNewFile, PanelFilesToBookmarks, PanelMD, PanelFilesDel, PanelImgResize})
        hoverBold(p, env_.font);
}

void ExplorerPane::connectHandlers() {
    connect(ImageFiles, &ImageSurface::mouseDown, this,
            [this](Qt::MouseButton b, Qt::KeyboardModifiers m, QPoint pos) {
                ImageFilesMouseDown(b, m, pos.x(), pos.y());
            });
    // Only the wheel's delta matters here; the modifiers and the position are dropped.
    connect(ImageFiles, &ImageSurface::wheel, this,
            [this](int delta, Qt::KeyboardModifiers, QPoint) { ImageFilesMouseWheel(delta); });
    connect(ImageFiles, &ImageSurface::doubleClicked, this, &ExplorerPane::ImageFilesDblClick);
    describeForScreenReaders();
    connect(ImageFiles, &ImageSurface::mouseMove, this,
            [this](Qt::MouseButtons b, Qt::KeyboardModifiers, QPoint pos) {
                ImageFilesMouseMove(b, pos);
            });
    connect(PanelFilesClose, &Panel::mouseDown, this, &ExplorerPane::PanelFilesCloseMouseDown);
    connect(PanelFilesUp, &Panel::mouseDown, this, &ExplorerPane::PanelFilesUpMouseDown);
    connect(PanelSortSize, &Panel::mouseDown, this, &ExplorerPane::PanelSortSizeMouseDown);
    connect(PanelSortTime, &Panel::mouseDown, this, &ExplorerPane::PanelSortTimeMouseDown);
    connect(PanelNewFolder, &Panel::mouseDown, this, &ExplorerPane::PanelNewFolderMouseDown);
    connect(PanelNewFile, &Panel::mouseDown, this, &ExplorerPane::PanelNewFileMouseDown);
    connect(PanelMD, &Panel::mouseDown, this, &ExplorerPane::PanelMDMouseDown);
    connect(PanelFilesToBookmarks, &Panel::mouseDown, this,
            &ExplorerPane::PanelFilesToBookmarksMouseDown);
    connect(PanelFilesDel, &Panel::mouseDown, this, &ExplorerPane::PanelFilesDelMouseDown);
    connect(PanelImgResize, &Panel::mouseDown, this, &ExplorerPane::PanelImgResizeMouseDown);
    connect(MemoRenameFile, &Memo::keyDown, this, &ExplorerPane::MemoRenameFileKeyDown);
    connect(MemoRenameFile, &Memo::keyUp, this, &ExplorerPane::MemoRenameFileKeyUp);
    // However the details panel closes, a folder count behind it is no longer wanted.
    PanelFilesBottom->installEventFilter(this);
}

void ExplorerPane::wireModel() {
    // The hooks read the settings, links and clock through env_ when they are called, not when
    // they are set, so a changed setting counts from the next call without wiring again.
    ExplorerModel::Hooks& h = explorer.hooks;
    h.paint = [this] { PaintFiles(); };
    h.showExplorer = [this] {
        if (isHidden()) show();
    };
    h.hideExplorer = [this] { hide(); };
    // ShowFileDetails relies on the rename text set here, and the panel is closed at the end, so
    // details have to be opened after the selection has changed, as ImageFilesMouseDown does.
    h.selectionChanged = [this] {
        MemoRenameFile->setText(displayText(explorer.renameText));
        PanelFilePath->setCaption(displayText(explorer.pathCaption));
        emit userActed();
        // Hiding the details panel also stops a folder count that is still going.
        if (!PanelFilesBottom->isHidden()) PanelFilesBottom->hide();
    };
    h.addFolder = [this](const std::string& folder) { emit folderToBookmark(folder); };
    folderWatch = new FolderWatch(this);
    connect(folderWatch, &FolderWatch::changed, this, &ExplorerPane::LiveRefresh);
    // The setting is checked for each listing: with live folders off, listing a folder also drops
    // the watch on the one before.
    h.listing = [this](const std::string& folder) {
        if (env_.settings.liveFoldersOn())
            folderWatch->watch(folder);
        else
            folderWatch->unwatch();
    };
    h.links = [this] { return &env_.links; };
    h.nameOrder = [this] {
        return env_.settings.naturalOrderOn() ? NameOrder::Natural : NameOrder::Plain;
    };
    h.nowSeconds = [this] { return int64_t(env_.platform.now().toSecsSinceEpoch()); };

    // A queued report can arrive after the count was cancelled or another one begun. For that
    // reason showFolderTotals asks the job for its present state and takes nothing from the signal
    // itself.
    totalsJob = new FolderTotalsJob(explorer.fs, this);
    // The job reports from its own thread; the answer is shown on ours.
    connect(totalsJob, &FolderTotalsJob::finished, this, &ExplorerPane::showFolderTotals,
            Qt::QueuedConnection);
    // Refreshes the running figures ten times a second while a count goes on. ShowFileDetails
    // starts it; the end of the count or the closing of the panel stops it.
    totalsRefresh = new QTimer(this);
    totalsRefresh->setObjectName("TimerFolderTotals");
    totalsRefresh->setInterval(100);
    connect(totalsRefresh, &QTimer::timeout, this, &ExplorerPane::showFolderTotals);
}

bool ExplorerPane::eventFilter(QObject* watched, QEvent* event) {
    // A minimised window hides the details panel too, but only spontaneously; that count
    // goes on.
    if (watched == PanelFilesBottom && event->type() == QEvent::Hide && !event->spontaneous()) {
        // Both objects are made in wireModel, after the filter is installed, so the details panel
        // must not be shown and hidden before that has run.
        totalsJob->cancel();
        totalsRefresh->stop();
    }
    // The event is only observed; returning true would keep the panel from handling its own
    // events.
    return false;
}

void ExplorerPane::applyTheme() {
    // Repeated here so that the spoken names are looked up again along with the translated
    // captions.
    nameForScreenReaders();
    const Settings& s = env_.settings;
    const ThemeSizes& t = env_.theme;
    const int line = t.lineSize;
    auto tr = [this](const char* name) { return qs(env_.translate(name)); };

    // The frame: the right 64 % at full height.
    setDeviceGeometry(this, QRect(t.filesLeft, 0, t.filesWidth, t.filesHeight));
    // The bitmap has a size of its own from the theme, in device pixels, and the painting and
    // mouse code work in that size.
    ImageFiles->setBitmapSize(t.filesBitmapWidth, t.filesBitmapHeight);
    strip(PanelFilesLL, line, s.colorLine, true);

    // The bars.
    for (Panel* p :
         {PanelFilesBottomLT, PanelFilesBottomLT2, PanelFilesBottomLB, PanelFilesBottomLB2})
        strip(p, line, s.colorLineLight);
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

    // The details panel.
    setDockWidth(PanelFilesToBookmarks, t.toBookmarksWidth);
    PanelFilesToBookmarks->setCaption(tr("add-to-bookmarks"));
    PanelMD->setCaption("MD5");
    setDockWidth(PanelMD, t.md5Width);
    setDockWidth(PanelFilesDel, t.filesDelWidth);
    PanelImgResize->setCaption(tr("resize"));
    setDockWidth(PanelImgResize, t.imgResizeWidth);
    // The heights of this panel's rows are not set here: ShowFileDetails derives them from the
    // font each time it opens the panel.
    PanelFilesBottom->setColor(s.colorMain);
    PanelFilePath->setColor(s.colorMain);
    MemoRenameFile->setColor(s.colorMain);
    // Return must not put a line break into a file name.
    MemoRenameFile->setWantReturns(false);
    PanelFilesAction->setColor(s.colorMain);
}

// No hook announces a change of these captions, so each method here that makes the model load,
// search, sort or move calls this afterwards. Selecting an entry does not need it, as its texts
// arrive through selectionChanged.
void ExplorerPane::syncExplorer() {
    PanelFilesDir->setCaption(displayText(explorer.dirCaption));
    PanelFilesTop->setCaption(qs(explorer.topCaption));
}

void ExplorerPane::nameForScreenReaders() {
    ImageFiles->setAccessibleName(qs(msg("reader-files", "Files")));
    PanelFilesClose->setAccessibleName(qs(msg("reader-close-explorer", "Close explorer")));
}

// Offers the painted list as a table, since a bitmap has no text to read out. The callbacks look
// into the model at each call and keep no copy of the rows, so they follow a reload by themselves,
// and the file list's stamp serves as the version.
void ExplorerPane::describeForScreenReaders() {
    nameForScreenReaders();
    RowSource rows;
    rows.columnCount = 3;
    rows.columnName = [](int column) {
        return qs(column == 0   ? msg("reader-name", "Name")
                  : column == 1 ? msg("reader-size", "Size")
                                : msg("reader-modified", "Modified"));
    };
    rows.rows = [this] { return explorer.files.count(); };
    rows.cell = [this](int row, int column) {
        const FilesEntry e = explorer.files.entry(row);
        // Tested before any column, so a missing entry reads as empty in all three instead of
        // showing a made-up size or time.
        if (e.kind == EntryKind::Missing) return QString();
        if (column == 0) return qs(explorer.files.name(row));
        if (column == 1)
            return e.kind == EntryKind::Folder ? qs(msg("reader-folder", "folder"))
                                               : qs(sizeText(e.size));
        return QDateTime::fromSecsSinceEpoch(e.time).toString(Qt::ISODate);
    };
    rows.selected = [this] {
        // An index the list no longer has counts as no selection.
        return explorer.files.valid(explorer.filesIndex) ? explorer.filesIndex : -1;
    };
    rows.version = [this] { return quint64(explorer.files.stamp()); };
    rows.rowRect = [this](int row) {
        // Rows scrolled out of view get an empty rectangle. With filesTop 10, 20 visible rows and
        // a row height of 24, row 12 starts at 48, while rows 9 and 30 give -1 and 20 and are
        // rejected. The row height test covers a list without a usable height yet.
        const int at = row - explorer.filesTop;
        if (explorer.rowHeight <= 0 || at < 0 || at >= explorer.visibleRows) return QRect();
        return ImageFiles->toWidget(
            QRect(0, at * explorer.rowHeight, ImageFiles->pixelWidth(), explorer.rowHeight));
    };
    setRowSource(ImageFiles, std::move(rows));
}

void ExplorerPane::notice(const std::string& message) {
    // The banner is only pixels, so the message is also announced for screen readers.
    announceNotice(ImageFiles, qs(message));
    // Drawn straight into the list's bitmap, so a later PaintFiles paints over it. Code that wants
    // both has to repaint the list first and call this second.
    paintNoticeBanner(ImageFiles->image(), ImageFiles->pixelWidth(), ImageFiles->pixelHeight(),
                      message, explorer.rowHeight, env_.font, env_.settings);
    ImageFiles->update();
}

void ExplorerPane::PaintFiles() {
    FilesPaintInput in;
    in.files = &explorer.files;
    in.filesIndex = explorer.filesIndex;
    in.filesTop = explorer.filesTop;
    in.width = ImageFiles->pixelWidth();
    in.height = ImageFiles->pixelHeight();
    in.widthUnit = env_.theme.U;
    in.heightUnit = env_.theme.F;
    in.titleBarHeight = env_.stripWidth();
    in.font = env_.font;
    in.settings = &env_.settings;
    in.now = env_.platform.now();
    // The row height and row count of the last paint go in and the new ones come out, so each
    // paint builds on the one before.
    in.previousRowHeight = explorer.rowHeight;
    in.previousVisibleRows = explorer.visibleRows;
    const FilesPaintOutput out = paintFiles(ImageFiles->image(), in);
    explorer.rowHeight = out.rowHeight;
    explorer.visibleRows = out.visibleRows;
    // The painter has the last word on the top row. The scroll and wheel handlers store the top
    // they want and then call PaintFiles, which replaces it with the one actually shown.
    explorer.filesTop = out.filesTop;
    // Both lists share one row height and row count: the last one painted sets them.
    emit rowsPainted(out.rowHeight, out.visibleRows);
    ImageFiles->update();
    // Comes after the model has its new values, because the row rectangles given to screen readers
    // are computed from them.
    rowsChanged(ImageFiles);
}

void ExplorerPane::OpenFromLink(const FavRecord& link) {
    explorer.openFromLink(link);
    syncExplorer();
}

void ExplorerPane::SearchFiles(const std::string& text) {
    explorer.searchFiles(text);
    syncExplorer();
}

void ExplorerPane::SelectEntry(int index) { explorer.selectEntry(index); }

void ExplorerPane::ReloadFolder() {
    explorer.reload();
    syncExplorer();
}

void ExplorerPane::OpenEntry() {
    // Opened by the desktop, not counted: an entry is not a bookmark.
    if (explorer.activateSelected() == ExplorerModel::Activation::OpenDocument)
        env_.platform.openDocument(explorer.filesSelected);
    // Runs whatever the outcome, since activating an entry can also lead the model to another
    // folder.
    syncExplorer();
}

void ExplorerPane::GoUp() {
    // A request to go up must not move a folder nobody can see.
    if (isHidden()) return;
    if (explorer.goUp()) syncExplorer();
}

void ExplorerPane::ImageFilesMouseDown(Qt::MouseButton b, Qt::KeyboardModifiers, int x, int y) {
    FilesListGeometry g;
    g.count = explorer.files.count();
    g.filesTop = explorer.filesTop;
    g.rowHeight = explorer.rowHeight;
    g.width = ImageFiles->pixelWidth();
    g.height = ImageFiles->pixelHeight();
    g.stripWidth = env_.stripWidth();
    const FilesPress press = filesPressTarget(g, x, y);
    // Cleared before the early returns, so a press that scrolls or reloads cannot leave the row of
    // an earlier press ready to be dragged.
    dragIndex_ = -1;
    if (press.kind == FilesPress::Kind::Scroll) {
        explorer.filesTop = press.top;
        PaintFiles();
        return;
    }
    if (press.kind == FilesPress::Kind::Reload) {
        explorer.loadFolder(explorer.filesFolder, {});
        syncExplorer();
        return;
    }
    // A copy of its own, because selecting the entry and the signals below may change the list the
    // path comes from.
    const std::string path(explorer.files.entry(press.index).path);
    explorer.selectEntry(press.index);
    // Only the left button arms a drag, and the press point is kept as its start.
    dragIndex_ = b == Qt::LeftButton ? press.index : -1;
    dragFrom_ = QPoint(x, y);
    // The entry is already selected at this point, so whatever the button and path lead to applies
    // to the row just pressed.
    switch (filesPressAction(b, path)) {
        case FilesPress::Then::SelectFolderLink:
            emit folderLinkWanted(std::string(pathparts::folderOf(path)));
            return;
        case FilesPress::Then::OpenViewer:
            emit imageWanted(path);
            return;
        case FilesPress::Then::OpenLink:
            emit linkWanted(path);
            return;
        case FilesPress::Then::ShowDetails:
            ShowFileDetails();
            return;
        case FilesPress::Then::Nothing:
            return;
    }
}

void ExplorerPane::ImageFilesMouseWheel(int delta) {
    // The wheel calculation gets no row count and so cannot know where the list ends; the paint
    // that follows settles the top row.
    explorer.filesTop = filesTopAfterWheel(explorer.filesTop, delta);
    PaintFiles();
    emit userActed();
    // The open details belong to a row that has just moved, so they close, which also ends a
    // folder count.
    PanelFilesBottom->hide();
}

void ExplorerPane::ImageFilesDblClick() { OpenEntry(); }

// Hiding the pane hides an open details panel with it. That reaches eventFilter as a hide that is
// not spontaneous, so a folder count stops here too.
void ExplorerPane::PanelFilesCloseMouseDown(Qt::MouseButton, Qt::KeyboardModifiers, QPoint) {
    hide();
}

void ExplorerPane::PanelFilesUpMouseDown(Qt::MouseButton, Qt::KeyboardModifiers, QPoint) { GoUp(); }

void ExplorerPane::PanelSortSizeMouseDown(Qt::MouseButton, Qt::KeyboardModifiers, QPoint) {
    explorer.sortBySize();
    syncExplorer();
}

void ExplorerPane::PanelSortTimeMouseDown(Qt::MouseButton, Qt::KeyboardModifiers, QPoint) {
    explorer.sortByTime();
    syncExplorer();
}

void ExplorerPane::ShowFileDetails() {
    // An empty selection stands for the root folder, which is then counted like any other folder.
    const std::string selected = explorer.filesSelected.empty() ? "/" : explorer.filesSelected;
    const std::string_view ext = pathparts::extensionOf(explorer.filesSelected);
    const Settings& s = env_.settings;

    // Measured against the list's bitmap, not the widget, so the height is in the device pixels
    // that setDockHeight and setDeviceGeometry expect.
    const int h = QFontMetrics(env_.font, &ImageFiles->image()).height();
    const int pathHeight = roundEven(1.9 * h), renameHeight = roundEven(2.4 * h),
              actionHeight = roundEven(1.9 * h);
    setDockHeight(PanelFilePath, pathHeight);
    setDockHeight(MemoRenameFile, renameHeight);
    MemoRenameFile->setFont(env_.font);
    MemoRenameFile->setFontColor(s.colorOtherFile);
    // With a font height of 20 the rows are 38, 48 and 38, 124 in all, so in a pane 800 high the
    // panel starts at 676. The action row is the fill child and gets its height only as the
    // remainder of this total. The width leaves out the strip at the list's right edge, which
    // stays usable.
    const int total = pathHeight + renameHeight + actionHeight;
    setDeviceGeometry(PanelFilesBottom, QRect(0, deviceHeight(this) - total,
                                              ImageFiles->pixelWidth() - env_.stripWidth(), total));
    PanelFilesDel->setCaption(qs(env_.translate("delete")));
    PanelFilesBottom->show();
    PanelFilesBottom->raise();

    // Typing replaces the name and keeps the extension.
    if (!MemoRenameFile->hasFocus()) MemoRenameFile->setFocus();
    // The extension is measured as displayText shows it, like the name in the box, so the two
    // lengths compare. A name of 9 characters whose extension takes 4 has its first 5 selected;
    // without an extension the whole name is. The lower bound of 0 covers an extension longer than
    // the text in the box.
    const qsizetype length = MemoRenameFile->text().size();
    MemoRenameFile->selectFirst(
        ext.empty() ? length : std::max<qsizetype>(0, length - displayText(ext).size()));

    const EntryInfo entry = explorer.entryAt(selected);
    if (entry.kind == EntryKind::Folder) {
        PanelMD->hide();
        PanelFilesToBookmarks->hide();
        PanelImgResize->hide();
        // Deleting a tree needs its size first.
        PanelFilesDel->hide();
        // The job has to start before the timer: showFolderTotals stops the timer when it finds
        // the job neither done nor running. The caption set in between fills the time until the
        // first tick.
        totalsJob->start(selected);
        PanelFilesAction->setCaption(qs(countingCaption({})));
        totalsRefresh->start();
    } else if (entry.kind == EntryKind::File) {
        // These undo what an earlier folder hid, as the same buttons serve both kinds of entry.
        // Only the resize button depends on the extension.
        PanelMD->show();
        PanelFilesToBookmarks->show();
        PanelFilesDel->show();
        PanelImgResize->setVisible(matchesImageExtension(ext));
        PanelFilesAction->setCaption(qs(fileSizeCaption(entry.size)));
    }
    // An entry that vanished keeps what the panel showed before.
    layoutDocks(PanelFilesBottom);
}

// Called by the timer and by the job's finished signal, in either order; a second call after the
// end just sets the same caption again.
void ExplorerPane::showFolderTotals() {
    if (totalsJob->done()) {
        totalsRefresh->stop();
        // Only now is the size known, so the delete button, hidden when the count began, can come
        // back: for a tree of up to kDeletableTreeBytes, or of any size when deleting goes to the
        // trash.
        const FolderTotals t = totalsJob->totals();
        PanelFilesAction->setCaption(qs(folderTotalsCaption(t)));
        // A trash move is one rename, whatever the size.
        PanelFilesDel->setVisible(t.bytes <= kDeletableTreeBytes ||
                                  env_.settings.deleteToTrashOn());
        // Showing or hiding the delete button changes only this row, so the rest of the panel
        // needs no new layout.
        layoutDocks(PanelFilesAction);
    } else if (totalsJob->running()) {
        PanelFilesAction->setCaption(qs(countingCaption(totalsJob->totals())));
    } else {
        // The count was cancelled, so the caption stays as it is and the polling ends.
        totalsRefresh->stop();
    }
}
