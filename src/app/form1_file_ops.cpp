// The file operations' window side: their hooks, the keys and buttons that run them, and the
// progress line of a long job, which Esc stops.
#include "app/form1.h"
#include "text/text.h"

using text::qs;

void TForm1::wireFileOps() {
    FileOperations::Hooks& h = fileOps.hooks;
    h.loadFolder = [this](const std::string& folder, const std::string& select) {
        explorer.loadFolder(folder, select);
        syncExplorer();
    };
    h.selectEntry = [this](int i) { explorer.selectEntry(i); };
    h.notice = [this](const std::string& m) { NoticeBanner(ImageFiles, m); };
    h.messageBox = [this](const std::string& m) { platform.messageBox(m); };
    h.ask = [this](const std::string& caption, const std::string& prompt, const std::string& t) {
        return platform.inputText(caption, prompt, t);
    };
    h.addFile = [this](const std::string& path) {
        syncSearchToModel();
        model.addFile(path);
        syncFromModel();
    };
    h.hideDetails = [this] { PanelFilesBottom->hide(); };
    h.now = [this] { return platform.now(); };
    h.translate = [this](const std::string& key) { return model.links.translate(key); };
    h.jobStarted = [this] { startFileProgress(); };
    h.jobFinished = [this] { stopFileProgress(); };

    TimerFileProgress = new QTimer(this);
    TimerFileProgress->setObjectName("TimerFileProgress");
    connect(TimerFileProgress, &QTimer::timeout, this, &TForm1::TimerFileProgressTimer);
    connect(MemoRenameFile, &Memo::keyUp, this, &TForm1::MemoRenameFileKeyUp);
}

FilesView TForm1::filesView() const {
    return {explorer.filesFolder, explorer.filesSelected, explorer.filesSelectedDir,
            explorer.filesIndex};
}

// A job quicker than 300 ms shows nothing at all.
void TForm1::startFileProgress() {
    progressPanel_ = nullptr;
    TimerFileProgress->start(300);
}

// The line goes where the user looks: the details panel when it is open, else the explorer's
// tool strip. The caption it covers comes back when the job ends.
void TForm1::TimerFileProgressTimer() {
    if (!fileOps.busy()) return;
    if (!progressPanel_) {
        progressPanel_ = PanelFilesBottom->isHidden() ? PanelFilesTop : PanelFilesAction;
        progressCovered_ = progressPanel_->caption();
        TimerFileProgress->setInterval(100);
    }
    progressPanel_->setCaption(qs(fileOps.progressText()));
}

void TForm1::stopFileProgress() {
    TimerFileProgress->stop();
    if (progressPanel_) progressPanel_->setCaption(progressCovered_);
    progressPanel_ = nullptr;
}

void TForm1::MemoRenameFileKeyDown(int key, Qt::KeyboardModifiers) {
    if (key != Qt::Key_Return && key != Qt::Key_Enter) return;
    fileOps.renameEntry(filesView(), text::str(MemoRenameFile->text()));
}

// A second colour as soon as the typed name differs from the entry's.
void TForm1::MemoRenameFileKeyUp(int, Qt::KeyboardModifiers) {
    const bool same = fileOps.renameUnchanged(filesView(), text::str(MemoRenameFile->text()));
    MemoRenameFile->setFontColor(same ? model.settings.colorOtherFile
                                      : model.settings.colorDocument);
    MemoRenameFile->setFont(mainFont_);
}

void TForm1::MoveEntry() {
    if (PanelFiles->isHidden()) return;
    fileOps.moveEntry(filesView());
}

// The caption is the button's state: "You sure?" arms it.
void TForm1::PanelFilesDelMouseDown(Qt::MouseButton, Qt::KeyboardModifiers, QPoint) {
    const std::string caption =
        fileOps.deleteEntry(filesView(), text::str(PanelFilesDel->caption()));
    PanelFilesDel->setCaption(qs(caption));
}

void TForm1::PanelFilesToBookmarksMouseDown(Qt::MouseButton, Qt::KeyboardModifiers, QPoint) {
    fileOps.addToBookmarks(filesView());
}

void TForm1::PanelMDMouseDown(Qt::MouseButton, Qt::KeyboardModifiers, QPoint) {
    fileOps.digest(filesView());
}

void TForm1::PanelNewFileMouseDown(Qt::MouseButton, Qt::KeyboardModifiers, QPoint) {
    fileOps.newFile(filesView());
}

void TForm1::PanelNewFolderMouseDown(Qt::MouseButton, Qt::KeyboardModifiers, QPoint) {
    fileOps.newFolder(filesView());
}
