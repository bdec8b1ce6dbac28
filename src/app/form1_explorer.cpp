// The file explorer's window side: the model's hooks, the painted list and its mouse, the tool
// strip, and the details panel with its folder count off the GUI thread.
#include <QFontMetrics>

#include "app/dock.h"
#include "app/form1.h"
#include "browser/file_types.h"
#include "explorer/files_mouse.h"
#include "explorer/files_painter.h"
#include "explorer/path_parts.h"
#include "explorer/size_text.h"
#include "text/text.h"

using text::qs;

// Installs the callbacks through which the explorer model reaches the window, then creates the
// folder count job and its refresh timer. The hooks capture this, so explorer must not call them
// once the window is gone.
void TForm1::wireExplorer() {
    ExplorerModel::Hooks& h = explorer.hooks;
    h.paint = [this] { PaintFiles(); };
    h.showExplorer = [this] {
        if (PanelFiles->isHidden()) PanelFiles->show();
    };
    h.hideExplorer = [this] { PanelFiles->hide(); };
    h.selectionChanged = [this] {
        MemoRenameFile->setText(displayText(explorer.renameText));
        PanelFilePath->setCaption(displayText(explorer.pathCaption));
        // Hiding the details panel also stops a folder count that is still going.
        for (QWidget* w : {static_cast<QWidget*>(PanelInfo), static_cast<QWidget*>(PanelMessage),
                           static_cast<QWidget*>(PanelFilesBottom)})
            if (!w->isHidden()) w->hide();
    };
    // The search box is read into the model before the change, because the search is run again
    // with the box's text. syncFromModel() then shows the outcome.
    h.addFolder = [this](const std::string& folder) {
        syncSearchToModel();
        model.addFolder(folder);
        syncFromModel();
    };
    h.links = [this] { return &model.links; };
    // The link store's existence tests take paths as bytes too, so a folder whose name is
    // not UTF-8 is never taken for a missing one and dropped from the bookmarks.
    model.hooks.isFolder = [this](const std::string& p) { return explorer.entrySize(p) == -1; };
    // entrySize() gives -1 for a folder and the byte count for a file, so an empty file (0) still
    // counts as a file. Any other negative result is neither.
    model.hooks.isFile = [this](const std::string& p) { return explorer.entrySize(p) >= 0; };

    totalsJob = new FolderTotalsJob(explorer.fs, this);
    // The job reports from its own thread; the answer is shown on ours.
    connect(totalsJob, &FolderTotalsJob::finished, this, &TForm1::showFolderTotals,
            Qt::QueuedConnection);
    // While a count runs, this timer polls the partial totals every 100 ms. It starts only when a
    // folder's details are shown, and showFolderTotals() stops it.
    totalsRefresh = new QTimer(this);
    totalsRefresh->setObjectName("TimerFolderTotals");
    totalsRefresh->setInterval(100);
    connect(totalsRefresh, &QTimer::timeout, this, &TForm1::showFolderTotals);
}

void TForm1::connectExplorer() {
    connect(ImageFiles, &ImageSurface::mouseDown, this,
            [this](Qt::MouseButton b, Qt::KeyboardModifiers m, QPoint pos) {
                ImageFilesMouseDown(b, m, pos.x(), pos.y());
            });
    connect(ImageFiles, &ImageSurface::wheel, this,
            [this](int delta, Qt::KeyboardModifiers, QPoint) { ImageFilesMouseWheel(delta); });
    // A double click carries no position: OpenEntry() acts on the model's current selection, which
    // the press before it has set.
    connect(ImageFiles, &ImageSurface::doubleClicked, this, &TForm1::ImageFilesDblClick);
    connect(PanelFilesClose, &Panel::mouseDown, this, &TForm1::PanelFilesCloseMouseDown);
    connect(PanelFilesUp, &Panel::mouseDown, this, &TForm1::PanelFilesUpMouseDown);
    connect(PanelSortSize, &Panel::mouseDown, this, &TForm1::PanelSortSizeMouseDown);
    connect(PanelSortTime, &Panel::mouseDown, this, &TForm1::PanelSortTimeMouseDown);
    connect(PanelNewFolder, &Panel::mouseDown, this, &TForm1::PanelNewFolderMouseDown);
    connect(PanelNewFile, &Panel::mouseDown, this, &TForm1::PanelNewFileMouseDown);
    connect(PanelMD, &Panel::mouseDown, this, &TForm1::PanelMDMouseDown);
    connect(PanelFilesToBookmarks, &Panel::mouseDown, this, &TForm1::PanelFilesToBookmarksMouseDown);
    connect(PanelFilesDel, &Panel::mouseDown, this, &TForm1::PanelFilesDelMouseDown);
    connect(PanelImgResize, &Panel::mouseDown, this, &TForm1::PanelImgResizeMouseDown);
    connect(MemoRenameFile, &Memo::keyDown, this, &TForm1::MemoRenameFileKeyDown);
}

// Copies the model's two captions into the controls. Callers run it after any explorer call that
// may change the folder or its order.
void TForm1::syncExplorer() {
    PanelFilesDir->setCaption(displayText(explorer.dirCaption));
    PanelFilesTop->setCaption(qs(explorer.topCaption));
}

// Gathers the model's list, the control's size and the theme into one input, paints into the
// surface's image, and writes back what the painter decided.
void TForm1::PaintFiles() {
    FilesPaintInput in;
    in.files = &explorer.files;
    in.filesIndex = explorer.filesIndex;
    in.filesTop = explorer.filesTop;
    in.width = ImageFiles->width();
    in.height = ImageFiles->height();
    in.widthUnit = theme.U;
    in.heightUnit = theme.F;
    in.titleBarHeight = PanelTop->height();
    in.font = mainFont_;
    in.settings = &model.settings;
    in.now = platform.now();
    in.previousRowHeight = model.rowHeight;
    in.previousVisibleRows = model.visibleRows;
    const FilesPaintOutput out = paintFiles(ImageFiles->image(), in);
    // Both lists share one row height and row count: the last one painted sets them.
    model.rowHeight = explorer.rowHeight = out.rowHeight;
    model.visibleRows = explorer.visibleRows = out.visibleRows;
    // The painter has the last word on the first row shown: the wheel handler changes filesTop
    // without knowing the list's length or height.
    explorer.filesTop = out.filesTop;
    ImageFiles->update();
}

void TForm1::OpenFromLink() {
    explorer.openFromLink(model.selectedRecord());
    syncExplorer();
}

void TForm1::SearchFiles(const std::string& text) {
    explorer.searchFiles(text);
    syncExplorer();
}

void TForm1::SelectEntry(int index) { explorer.selectEntry(index); }

void TForm1::ReloadFolder() {
    explorer.reload();
    syncExplorer();
}

// The model decides what activating the selection means. Only the OpenDocument answer leaves the
// window, and the captions are refreshed either way.
void TForm1::OpenEntry() {
    // Opened by the desktop, not counted: an entry is not a bookmark.
    if (explorer.activateSelected() == ExplorerModel::Activation::OpenDocument)
        platform.openDocument(explorer.filesSelected);
    syncExplorer();
}

// filesPressTarget() turns the point into a scroll, a reload or an entry. The geometry must match
// the last paint, so it uses the row height and first row that PaintFiles() stored.
void TForm1::ImageFilesMouseDown(Qt::MouseButton b, Qt::KeyboardModifiers, int x, int y) {
    FilesListGeometry g;
    g.count = explorer.files.count();
    g.filesTop = explorer.filesTop;
    g.rowHeight = model.rowHeight;
    g.width = ImageFiles->width();
    g.height = ImageFiles->height();
    g.stripWidth = PanelTop->height();
    const FilesPress press = filesPressTarget(g, x, y);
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
    // Copied before selectEntry(), so the path stays valid whatever the selection does to the
    // list, and the actions below can still use it.
    const std::string path(explorer.files.entry(press.index).path);
    explorer.selectEntry(press.index);
    switch (filesPressAction(b, path)) {
        case FilesPress::Then::SelectFolderLink: {
            // Looks for a bookmark of the folder that holds the entry. Without one (k below 0) the
            // link list keeps its selection, and only the explorer's has moved.
            const int k = model.links.findByPath(pathparts::folderOf(path));
            if (k >= 0) {
                model.selectLink(k);
                syncFromModel();
            }
            return;
        }
        case FilesPress::Then::OpenViewer:
            OpenImageViewer(path);
            return;
        case FilesPress::Then::OpenLink:
            syncSearchToModel();
            model.openLink(path);
            syncFromModel();
            return;
        case FilesPress::Then::ShowDetails:
            ShowFileDetails();
            return;
        case FilesPress::Then::Nothing:
            return;
    }
}

void TForm1::ImageFilesMouseWheel(int delta) {
    explorer.filesTop = filesTopAfterWheel(explorer.filesTop, delta);
    PaintFiles();
    // Scrolling selects nothing, so the panels that the selectionChanged hook hides have to be
    // hidden here.
    PanelInfo->hide();
    PanelMessage->hide();
    PanelFilesBottom->hide();
}

void TForm1::ImageFilesDblClick() { OpenEntry(); }

void TForm1::PanelFilesCloseMouseDown(Qt::MouseButton, Qt::KeyboardModifiers, QPoint) {
    PanelFiles->hide();
}

// When goUp() returns false the captions are left as they are.
void TForm1::PanelFilesUpMouseDown(Qt::MouseButton, Qt::KeyboardModifiers, QPoint) {
    if (PanelFiles->isHidden()) return;
    if (explorer.goUp()) syncExplorer();
}

void TForm1::PanelSortSizeMouseDown(Qt::MouseButton, Qt::KeyboardModifiers, QPoint) {
    explorer.sortBySize();
    syncExplorer();
}

void TForm1::PanelSortTimeMouseDown(Qt::MouseButton, Qt::KeyboardModifiers, QPoint) {
    explorer.sortByTime();
    syncExplorer();
}

// Call it after the entry is selected: the selectionChanged hook fills the name box and path
// caption, and also hides this panel.
void TForm1::ShowFileDetails() {
    const std::string selected = explorer.filesSelected.empty() ? "/" : explorer.filesSelected;
    const std::string_view ext = pathparts::extensionOf(explorer.filesSelected);

    // Row heights follow the font as measured on the list's image. A font height of 20 gives 38 +
    // 48 + 38, so the panel is 124 high.
    const int h = QFontMetrics(mainFont_, &ImageFiles->image()).height();
    const int pathHeight = roundEven(1.9 * h), renameHeight = roundEven(2.4 * h),
              actionHeight = roundEven(1.9 * h);
    setDockHeight(PanelFilePath, pathHeight);
    setDockHeight(MemoRenameFile, renameHeight);
    MemoRenameFile->setFont(mainFont_);
    MemoRenameFile->setFontColor(model.settings.colorOtherFile);
    const int total = pathHeight + renameHeight + actionHeight;
    // Sits at the bottom of the explorer and stops one title bar height short of the list's right
    // edge, the same strip width the mouse handler uses.
    PanelFilesBottom->setGeometry(0, PanelFiles->height() - total,
                                  ImageFiles->width() - PanelTop->height(), total);
    // The caption is also the delete button's state, so setting it afresh disarms a confirmation
    // left from another entry.
    PanelFilesDel->setCaption(qs(model.links.translate("delete")));
    PanelFilesBottom->show();
    PanelFilesBottom->raise();

    // Typing replaces the name and keeps the extension.
    if (!MemoRenameFile->hasFocus()) MemoRenameFile->setFocus();
    // Lengths are counted in displayed characters, not bytes. A 9-character name with a
    // 4-character extension gets its first 5 selected; the lower bound of 0 covers a text shorter
    // than the extension.
    const qsizetype length = MemoRenameFile->text().size();
    MemoRenameFile->selectFirst(ext.empty() ? length
                                            : std::max<qsizetype>(0, length - displayText(ext).size()));

    const int64_t size = explorer.entrySize(selected);
    if (size == -1) {
        PanelMD->hide();
        PanelFilesToBookmarks->hide();
        PanelImgResize->hide();
        // Deleting a tree needs its size first.
        PanelFilesDel->hide();
        // The count runs on its own thread, so the caption starts from empty totals and the timer
        // fills it in.
        totalsJob->start(selected);
        PanelFilesAction->setCaption(qs(countingCaption({})));
        totalsRefresh->start();
    } else if (size >= 0) {
        PanelMD->show();
        PanelFilesToBookmarks->show();
        PanelFilesDel->show();
        PanelImgResize->setVisible(matchesExtension(ext, ImageExts));
        PanelFilesAction->setCaption(qs(fileSizeCaption(size)));
    }
    // An entry that vanished keeps what the panel showed before.
    layoutDocks(PanelFilesBottom);
}

// Reached both from the job's finished signal and from the refresh timer, so it asks the job for
// its state instead of assuming one.
void TForm1::showFolderTotals() {
    if (totalsJob->done()) {
        totalsRefresh->stop();
        const FolderTotals t = totalsJob->totals();
        PanelFilesAction->setCaption(qs(folderTotalsCaption(t)));
        // The delete button, hidden when the count began, returns only for a tree of at most
        // kDeletableTreeBytes; a tree of exactly that size still qualifies.
        PanelFilesDel->setVisible(t.bytes <= kDeletableTreeBytes);
        layoutDocks(PanelFilesAction);
    } else if (totalsJob->running()) {
        PanelFilesAction->setCaption(qs(countingCaption(totalsJob->totals())));
    } else {
        // Neither done nor running means no more totals will come, so polling ends and the caption
        // stays.
        totalsRefresh->stop();
    }
}
