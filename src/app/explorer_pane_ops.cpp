// The explorer pane's file operations and image export: their hooks, the keys and buttons
// that run them, and the progress line of a long job, which Esc stops.
#include "app/explorer_pane.h"
#include "base/file_types.h"
#include "base/message.h"
#include "base/path_parts.h"
#include "text/text.h"
#include "viewers/image_viewer.h"

using text::qs;

// Gives the file operations their way to the pane, the platform and the settings, and sets up the
// two timers that tell about slow work. The hooks capture this pane, so they must not be called
// once it is gone.
void ExplorerPane::wireFileOps() {
    FileOperations::Hooks& h = fileOps.hooks;
    h.loadFolder = [this](const std::string& folder, const std::string& select) {
        explorer.loadFolder(folder, select);
        syncExplorer();
    };
    h.selectEntry = [this](int i) { explorer.selectEntry(i); };
    // noticesOut_ is true only while Undo runs. An undo can be asked for with the explorer hidden,
    // where a banner over the file list would go unseen, so its notices then go to the window.
    h.notice = [this](const std::string& m) {
        if (noticesOut_ && isHidden())
            emit noticeForWindow(m);
        else
            notice(m);
    };
    h.messageBox = [this](const std::string& m) { env_.platform.messageBox(m); };
    h.ask = [this](const std::string& caption, const std::string& prompt, const std::string& t) {
        return env_.platform.inputText(caption, prompt, t);
    };
    // The pane holds no bookmarks itself; the window receives the signal and adds the file to its
    // link model.
    h.addFile = [this](const std::string& path) { emit fileToBookmark(path); };
    h.hideDetails = [this] { PanelFilesBottom->hide(); };
    h.now = [this] { return env_.platform.now(); };
    h.translate = [this](const std::string& key) { return env_.translate(key); };
    h.jobStarted = [this] { startFileProgress(); };
    h.jobFinished = [this] { stopFileProgress(); };
    h.trashOn = [this] { return env_.settings.deleteToTrashOn(); };
    // A signal brings no answer back, so the hook returns true once the line has been handed to
    // the window. revertLine below does the same.
    h.restoreLine = [this](const std::string& line) {
        emit linkRestoreWanted(line);
        return true;
    };
    h.revertLine = [this](const std::string& after, const std::string& before) {
        emit linkRevertWanted(after, before);
        return true;
    };

    TimerFileProgress = new QTimer(this);
    TimerFileProgress->setObjectName("TimerFileProgress");
    connect(TimerFileProgress, &QTimer::timeout, this, &ExplorerPane::TimerFileProgressTimer);

    // Fires once per export, 300 ms after it starts, so a quick export shows no message. The
    // export may have ended or the explorer been hidden by then, hence both tests in the handler.
    slowExport_ = new QTimer(this);
    slowExport_->setSingleShot(true);
    slowExport_->setInterval(300);
    connect(slowExport_, &QTimer::timeout, this, [this] {
        if (export_.writing() && !isHidden())
            notice(msg("writing", "Writing {file} (Esc stops)",
                       {{"file", std::string(pathparts::nameOf(export_.output()))}}));
    });
}

// Built afresh for each operation, so it shows the selection at that moment. The values go by
// position: folder, selected path, the directory field, index.
FilesView ExplorerPane::filesView() const {
    return {explorer.filesFolder, explorer.filesSelected, explorer.filesSelectedDir,
            explorer.filesIndex};
}

// A job quicker than 300 ms shows nothing at all.
void ExplorerPane::startFileProgress() {
    // Null means that the line has no place yet; the first tick chooses one.
    progressPanel_ = nullptr;
    // The interval is given again each time because the job before may have left it at 100 ms.
    TimerFileProgress->start(300);
}

// The line goes where the user looks: the details panel when it is open, else the explorer's
// tool strip. The caption it covers comes back when the job ends.
void ExplorerPane::TimerFileProgressTimer() {
    if (!fileOps.busy()) return;
    // Runs on the first tick only. Saving the caption again later would save the progress text
    // itself, and the choice of panel must stay the same so that the caption returns to where it
    // came from.
    if (!progressPanel_) {
        progressPanel_ = PanelFilesBottom->isHidden() ? PanelFilesTop : PanelFilesAction;
        progressCovered_ = progressPanel_->caption();
        // From here the line is renewed faster: a job of 450 ms shows it at about 300 ms and
        // renews it at about 400 ms.
        TimerFileProgress->setInterval(100);
    }
    progressPanel_->setCaption(qs(fileOps.progressText()));
}

// A job that ended before the first tick has no panel, so no caption is touched. Clearing the
// panel also tells LiveRefresh that it may write the file size into PanelFilesAction again.
void ExplorerPane::stopFileProgress() {
    TimerFileProgress->stop();
    if (progressPanel_) progressPanel_->setCaption(progressCovered_);
    progressPanel_ = nullptr;
}

// Asks for the stop only; the progress line is taken down by stopFileProgress through the
// jobFinished hook.
bool ExplorerPane::cancelFileJob() {
    if (!fileOps.busy()) return false;
    fileOps.cancel();
    return true;
}

void ExplorerPane::MemoRenameFileKeyDown(int key, Qt::KeyboardModifiers) {
    if (key != Qt::Key_Return && key != Qt::Key_Enter) return;
    fileOps.renameEntry(filesView(), text::str(MemoRenameFile->text()));
}

// A second colour as soon as the typed name differs from the entry's.
void ExplorerPane::MemoRenameFileKeyUp(int, Qt::KeyboardModifiers) {
    const bool same = fileOps.renameUnchanged(filesView(), text::str(MemoRenameFile->text()));
    MemoRenameFile->setFontColor(same ? env_.settings.colorOtherFile : env_.settings.colorDocument);
    MemoRenameFile->setFont(env_.font);
}

void ExplorerPane::MoveEntry() {
    if (isHidden()) return;
    fileOps.moveEntry(filesView());
}

void ExplorerPane::CopyEntry() {
    if (isHidden()) return;
    fileOps.copyEntry(filesView());
}

// The caption is the button's state: "You sure?" arms it.
void ExplorerPane::PanelFilesDelMouseDown(Qt::MouseButton, Qt::KeyboardModifiers, QPoint) {
    // deleteEntry gets the present caption and returns the next one, so the handler keeps no state
    // of its own. The permission is worked out anew on each click: a folder count that finishes
    // between two clicks counts for the second.
    const std::string caption = fileOps.deleteEntry(
        filesView(), text::str(PanelFilesDel->caption()), permanentDeleteAllowed());
    PanelFilesDel->setCaption(qs(caption));
}

void ExplorerPane::PanelFilesToBookmarksMouseDown(Qt::MouseButton, Qt::KeyboardModifiers, QPoint) {
    fileOps.addToBookmarks(filesView());
}

void ExplorerPane::PanelMDMouseDown(Qt::MouseButton, Qt::KeyboardModifiers, QPoint) {
    fileOps.digest(filesView());
}

void ExplorerPane::PanelNewFileMouseDown(Qt::MouseButton, Qt::KeyboardModifiers, QPoint) {
    fileOps.newFile(filesView());
}

void ExplorerPane::PanelNewFolderMouseDown(Qt::MouseButton, Qt::KeyboardModifiers, QPoint) {
    fileOps.newFolder(filesView());
}

// --- image export ------------------------------------------------------------------------

void ExplorerPane::PanelImgResizeMouseDown(Qt::MouseButton, Qt::KeyboardModifiers, QPoint) {
    exportImage(ExportFormat::Jpeg);
}

// Asks for the size, and for JPEG the quality, then leaves the writing to export_, which reports
// to exportFinished. Without an answer nothing changes and the details panel stays open.
void ExplorerPane::exportImage(ExportFormat format) {
    if (isHidden() || !isImagePath(explorer.filesSelected)) return;
    const bool jpeg = format == ExportFormat::Jpeg;
    const std::optional<std::string> answer = env_.platform.inputText(
        explorer.filesSelected,
        jpeg ? msg("jpeg-prompt", "Image size in %, image quality. Comma-separated.")
             : msg("png-prompt", "Image size in %"),
        jpeg ? kJpegDefault : kPngDefault);
    if (!answer) return;
    const ExportAnswer a = jpeg ? parseJpegAnswer(*answer) : parsePngAnswer(*answer);
    if (a.kind == ExportAnswer::Kind::OutOfRange) notice(msg("error", "Error!"));
    if (a.kind == ExportAnswer::Kind::Ok) {
        // PNG has no quality, so 0 is passed. The quarter turns are read here, at the start;
        // turning the picture in the viewer later does not change this copy.
        export_.start(
            explorer.filesSelected, format, a.percent, jpeg ? a.quality : 0,
            [this](const std::string& source, const ExportResult& r) { exportFinished(source, r); },
            viewTurns(explorer.filesSelected));
        // Starting a running timer begins its 300 ms again, so the wait counts from the latest
        // export.
        slowExport_->start();
    }
    // The resize button sits in the details panel, which makes way for the outcome.
    if (jpeg) PanelFilesBottom->hide();
}

void ExplorerPane::exportFinished(const std::string& source, const ExportResult& r) {
    // Another export may still have its outcome to come; the timer then keeps running for that
    // one.
    if (!export_.unreported()) slowExport_->stop();
    switch (r.status) {
        case ExportResult::Status::Written: {
            // The copy shows up at once, the selection kept, but only in a list of that
            // folder still on show: the user may have gone elsewhere meanwhile.
            const std::string folder(pathparts::folderOf(source));
            // For a source /pics/a.png the list must show /pics. Otherwise loading the folder
            // would pull the user back from where they have gone.
            if (isHidden() || !explorer.listsFolder(folder)) return;
            explorer.loadFolder(folder, explorer.filesSelected);
            syncExplorer();
            return;
        }
        case ExportResult::Status::Failed:
            // The repaint must come before the notice, since a notice lasts only until the list is
            // painted again.
            PaintFiles();
            notice(r.reason);
            return;
        case ExportResult::Status::Cancelled:
            // Painting the list clears a "Writing" notice that may still lie over it.
            PaintFiles();
            return;
        case ExportResult::Status::NoSource:
            return;
    }
}

bool ExplorerPane::cancelExport() {
    if (!export_.cancel()) return false;
    // Without this the timer would still fire for an export that has been stopped.
    slowExport_->stop();
    return true;
}

void ExplorerPane::finishExport() { export_.finishNow(); }
