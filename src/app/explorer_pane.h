#pragma once

#include <QTimer>
#include <string>

#include "app/pane.h"
#include "explorer/explorer_model.h"
#include "explorer/file_operations.h"
#include "explorer/folder_totals.h"
#include "explorer/folder_watch.h"
#include "viewers/export_job.h"

class QMimeData;

// What a drag of the entry at path offers: its file:// address as text/uri-list, the bytes of
// the path percent-encoded, so a name that is not UTF-8 arrives as it is on the disk.
QMimeData* fileDragData(const std::string& path);

// The file explorer: the control PanelFiles and everything in it, the explorer's model, the
// file operations, the folder count of the details panel, the progress line of a long file
// job and the image export. Its long work runs off the GUI thread: the file operations and
// the export on job runners, the folder count on its own walk threads (folder_totals.h).
//
// It tells the window through its signals what the window must do elsewhere (bookmark a
// folder or a file, show an image, open or select a link); it reads the window only through
// the PaneEnv.
class ExplorerPane : public Panel {
    Q_OBJECT
public:
    // fs: the disk the explorer sees; tests pass one that can fail or hold a call.
    ExplorerPane(QWidget* parent, PaneEnv& env, FileSystem& fs);
    ~ExplorerPane() override;

    ExplorerModel explorer;
    // Rename, move, delete, bookmark, digest, new file and folder; long work on a worker.
    FileOperations fileOps;

    // --- controls, in tree order (PanelFiles is the pane itself) ---
    Panel* PanelFilesLL;
    Panel* PanelFilesInside;
    Panel* PanelFilesDir;
    Panel* PanelFilesClose;
    Panel* PanelFilesDirLB;
    Panel* PanelFilesTop;
    Panel* PanelFilesUp;
    Panel* PanelSortSize;
    Panel* PanelSortTime;
    Panel* PanelNewFolder;
    Panel* PanelNewFile;
    Panel* PanelFilesTopLB;
    ImageSurface* ImageFiles;
    Panel* PanelFilesBottom;
    Panel* PanelFilesBottomLT;
    Memo* MemoRenameFile;
    Panel* PanelFilePath;
    Panel* PanelFilesBottomLT2;
    Panel* PanelFilesBottomLB;
    Panel* PanelFilesAction;
    Panel* PanelMD;
    Panel* PanelFilesToBookmarks;
    Panel* PanelFilesDel;
    Panel* PanelImgResize;
    Panel* PanelFilesBottomLB2;

    // Counts the tree of the folder the details panel shows, off the GUI thread.
    FolderTotalsJob* totalsJob = nullptr;
    QTimer* totalsRefresh = nullptr;  // shows the running totals every 100 ms
    // Shows how far a long file job is, once it has run for 300 ms, then every 100 ms.
    QTimer* TimerFileProgress = nullptr;
    // The listed folder, watched for changes made by other programs.
    FolderWatch* folderWatch = nullptr;

    // The theme's sizes, colours and captions for the explorer.
    void applyTheme();

    // --- the list ---
    void PaintFiles();
    // Opens the explorer on a bookmark: a folder, or a file's folder with the file selected.
    void OpenFromLink(const FavRecord& link);
    void SearchFiles(const std::string& text);
    void SelectEntry(int index);
    // Enter and the double click: enter a folder, hand anything else to the desktop.
    void OpenEntry();
    void ReloadFolder();
    // The listed folder changed on the disk: bring the list up to date, keeping the
    // selection, the view and whatever is open. While hidden the explorer catches up when it
    // shows again.
    void LiveRefresh();
    void GoUp();
    // The details panel of the selected entry, with the rename box focused.
    void ShowFileDetails();
    bool detailsShown() const { return !PanelFilesBottom->isHidden(); }
    void closeDetails() { PanelFilesBottom->hide(); }
    // Mirror the explorer's captions into the controls.
    void syncExplorer();
    // A framed message over the file list, gone at the next repaint.
    void notice(const std::string& message);
    // The file list's rows and names, for screen readers.
    void describeForScreenReaders();
    void nameForScreenReaders();

    // --- file operations ---
    void MoveEntry();
    // Alt+Y: the selected entry copied into a folder the user names.
    void CopyEntry();
    // The explorer's selection as the file operations read it.
    FilesView filesView() const;
    void TimerFileProgressTimer();
    // Esc while a file job runs: it stops and nothing else happens. False when none runs.
    bool cancelFileJob();

    // --- the operations by key (explorer_pane_keys.cpp) ---
    void RenameByPrompt();  // Alt+R
    // Alt+W: to the trash when that is on; forGood (Shift+Alt+W, or the trash off) arms the
    // details panel's delete button on the first press and deletes on the second.
    void DeleteByKey(bool forGood);
    void NewFolder();  // Alt+N
    void NewFile();    // Alt+A
    void Digest();     // Alt+H
    void Bookmark();   // Alt+B: the selected file or folder
    // Alt+U: takes back the latest file operation or link deletion of this session.
    void Undo();
    // A link the user deleted, so Undo can put it back.
    void rememberLinkDeletion(const std::string& line);
    // A link's Path or Tag the user changed, so Undo can turn it back.
    void rememberLinkEdit(const std::string& before, const std::string& after);
    // Whether the selected entry may be deleted for good here (a folder needs its size).
    bool permanentDeleteAllowed();
    // --- open with (F7..F10) ---
    // Whether links.txt holds any of the "Open with" lines: without them the keys do nothing.
    bool openWithOn() const;
    // Starts the program of template n (1 to 4) on the selected entry.
    void OpenWith(int n);

    // Quarter turns the image viewer gives a picture; exports write the picture turned so.
    std::function<int(const std::string&)> viewTurns = [](const std::string&) { return 0; };
    // --- image export (Alt+J and the resize button, Alt+K) ---
    void exportImage(ExportFormat format);
    // Stops an export under way; true when there was one.
    bool cancelExport();
    // Waits for the export under way and shows its outcome, as the event loop would; tests.
    void finishExport();

    // --- handlers ---
    void ImageFilesMouseDown(Qt::MouseButton b, Qt::KeyboardModifiers m, int x, int y);
    void ImageFilesMouseWheel(int delta);
    // A move with the left button held, far enough from where it went down on an entry,
    // drags that entry out as a file.
    void ImageFilesMouseMove(Qt::MouseButtons buttons, QPoint pos);
    void ImageFilesDblClick();
    void PanelFilesCloseMouseDown(Qt::MouseButton b, Qt::KeyboardModifiers m, QPoint pos);
    void PanelFilesUpMouseDown(Qt::MouseButton b, Qt::KeyboardModifiers m, QPoint pos);
    void PanelSortSizeMouseDown(Qt::MouseButton b, Qt::KeyboardModifiers m, QPoint pos);
    void PanelSortTimeMouseDown(Qt::MouseButton b, Qt::KeyboardModifiers m, QPoint pos);
    void MemoRenameFileKeyDown(int key, Qt::KeyboardModifiers mods);
    void MemoRenameFileKeyUp(int key, Qt::KeyboardModifiers mods);
    void PanelMDMouseDown(Qt::MouseButton b, Qt::KeyboardModifiers m, QPoint pos);
    void PanelFilesToBookmarksMouseDown(Qt::MouseButton b, Qt::KeyboardModifiers m, QPoint pos);
    void PanelFilesDelMouseDown(Qt::MouseButton b, Qt::KeyboardModifiers m, QPoint pos);
    void PanelNewFolderMouseDown(Qt::MouseButton b, Qt::KeyboardModifiers m, QPoint pos);
    void PanelNewFileMouseDown(Qt::MouseButton b, Qt::KeyboardModifiers m, QPoint pos);
    void PanelImgResizeMouseDown(Qt::MouseButton b, Qt::KeyboardModifiers m, QPoint pos);

signals:
    // A listed folder (and its ancestors) to bookmark.
    void folderToBookmark(const std::string& folder);
    // A file to bookmark, from the details panel.
    void fileToBookmark(const std::string& path);
    // The middle button on an image entry.
    void imageWanted(const std::string& path);
    // The middle button on an entry that is no image: open it as a link, counted.
    void linkWanted(const std::string& path);
    // The left button on an entry: the bookmark of its folder, when there is one, is selected.
    void folderLinkWanted(const std::string& folder);
    // The user acted in the explorer: the link editor and the help panel give way.
    void userActed();
    // The file list was painted; both lists share one row height and row count.
    void rowsPainted(int rowHeight, int visibleRows);
    // Undo reached a deleted link: the window puts its line back.
    void linkRestoreWanted(const std::string& line);
    // Undo reached an edited link: the window turns its line back.
    void linkRevertWanted(const std::string& after, const std::string& before);
    // A notice while the explorer is hidden (an undo's refusal), for the link list.
    void noticeForWindow(const std::string& message);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildControls();
    void connectHandlers();
    void wireModel();
    void wireFileOps();
    void showFolderTotals();
    void startFileProgress();
    void stopFileProgress();
    void exportFinished(const std::string& source, const ExportResult& r);

    PaneEnv& env_;
    int dragIndex_ = -1;  // the entry the left button went down on, until it moves away
    QPoint dragFrom_;
    ExportJob export_;
    QTimer* slowExport_ = nullptr;    // tells after a moment that a copy is being written
    Panel* progressPanel_ = nullptr;  // where the progress line of a file job shows
    QString progressCovered_;         // the caption it covers until the job ends
    bool noticesOut_ = false;         // an undo runs: notices of a hidden explorer go out
};
