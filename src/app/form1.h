#pragma once

#include <QFileSystemWatcher>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <optional>
#include <string>

#include "app/platform.h"
#include "app/text_view_box.h"
#include "app/theme.h"
#include "app/widgets.h"
#include "browser/browser_model.h"
#include "browser/key_table.h"
#include "explorer/explorer_model.h"
#include "explorer/file_operations.h"
#include "explorer/folder_totals.h"

// The one main window. It builds the named control tree, owns the models, runs the start
// sequence and the timers, and turns events into model calls followed by syncFromModel().
class TForm1 : public QWidget {
    Q_OBJECT
public:
    // fs: the disk the explorer sees; tests pass one that can fail or hold a call.
    TForm1(Platform& platform, std::string linkFilePath, FileSystem& fs = systemFileSystem());
    ~TForm1() override;

    static constexpr const char* kProductTitle = "Murrowen 2022.05.27 (May)";

    Platform& platform;
    BrowserModel model;
    ExplorerModel explorer;
    // Rename, move, delete, bookmark, digest, new file and folder; long work on a worker.
    FileOperations fileOps;
    ThemeSizes theme;  // units and sizes of the last theme run
    int Tag = 0;       // background flag: 1 while the application was seen inactive
    QPoint dragStart;  // title bar drag origin within PanelTop

    // --- controls, in tree order ---
    Panel* PanelImageViewer;
    ImageSurface* ImageViewer;
    Panel* PanelLinks;
    Panel* PanelTop;
    Panel* PanelShowDirs;
    Panel* PanelShowSettings;
    Panel* PanelClose;
    Panel* PanelResize;
    Panel* PanelMinimize;
    Panel* PanelAbout;
    Panel* PanelTopLB;
    Panel* PanelMain;
    Panel* PanelBottom;
    Panel* PanelLists;
    Panel* PanelTopSearch;
    Panel* PanelTopSearchLB;
    Panel* PanelSearch;
    Panel* PanelSearchLT;
    Memo* MemoSearch;
    Panel* PanelSearchLB;
    Panel* PanelSortMenu;
    Panel* PanelCompareFavPath;
    Panel* PanelCompareLine1;
    Panel* PanelCompareFavTag;
    Panel* PanelCompareLine2;
    Panel* PanelCompareFavCount;
    Panel* PanelCompareLine3;
    Panel* PanelCompareFavDateA;
    Panel* PanelCompareLine4;
    Panel* PanelCompareFavDateM;
    Panel* PanelF6;
    Panel* PanelSortMenuLB;
    ImageSurface* ImageSearch;
    Memo* MemoPopular;
    Panel* PanelInfo;
    Panel* PanelInfoLT;
    Memo* MemoTag;
    Panel* PanelEmpty1;
    Memo* MemoPath;
    Panel* PanelEmpty2;
    Panel* PanelDelLine;
    Panel* PanelInfoLB;
    Panel* PanelMessage;
    Panel* PanelMessageBottom;
    Panel* PanelSite;
    Panel* PanelSiteLB;
    Panel* PanelEmpty3;
    Memo* MemoMessage;
    Panel* PanelTextViewer;
    Panel* PanelTextViewerTop;
    Panel* PanelTextClose;
    Panel* PanelTextViewerLeft;
    TextViewBox* MemoTextViewer;
    QPushButton* ButtonTheme;
    Panel* PanelFiles;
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

    QTimer* TimerStart;
    QTimer* TimerClip;
    QTimer* TimerResize;

    // --- life cycle ---
    void FormCreate();
    void FormClose();
    void TimerStartTimer();
    // Every key press in the window comes here first; the focused control still gets it.
    void FormKeyDown(int key, Qt::KeyboardModifiers mods);

    // --- chrome and housekeeping ---
    void ApplyWindowSize(float factor);
    void ButtonThemeClick();
    void TimerResizeTimer();
    void TimerClipTimer();
    void ShowTrayNotice(const std::string& text);
    void PanelTopMouseDown(Qt::MouseButton b, Qt::KeyboardModifiers m, QPoint pos);
    void PanelTopMouseMove(Qt::MouseButtons b, Qt::KeyboardModifiers m, QPoint pos);
    void PanelTopMouseUp(Qt::MouseButton b, Qt::KeyboardModifiers m, QPoint pos);
    void PanelCloseMouseDown(Qt::MouseButton b, Qt::KeyboardModifiers m, QPoint pos);
    void PanelResizeMouseDown(Qt::MouseButton b, Qt::KeyboardModifiers m, QPoint pos);
    void PanelMinimizeClick();
    void PanelShowSettingsMouseEnter();
    void PanelShowSettingsMouseLeave();
    // The folder of the program and its links.txt, shown in the file manager.
    void OpenProgramFolder();
    bool stayOnTop() const;
    void setStayOnTop(bool on);

    // --- help panel ---
    void PanelAboutMouseDown(Qt::MouseButton b, Qt::KeyboardModifiers m, QPoint pos);
    void PanelSiteMouseDown(Qt::MouseButton b, Qt::KeyboardModifiers m, QPoint pos);
    static const char* const kHelpLines[50];

    // --- search and views ---
    void MemoSearchKeyUp(int key, Qt::KeyboardModifiers mods);
    void PanelShowDirsMouseDown(Qt::MouseButton b, Qt::KeyboardModifiers m, QPoint pos);
    void PanelShowSettingsMouseDown(Qt::MouseButton b, Qt::KeyboardModifiers m, QPoint pos);
    void PanelF6MouseDown(Qt::MouseButton b, Qt::KeyboardModifiers m, QPoint pos);
    void PanelTopSearchMouseDown(Qt::MouseButton b, Qt::KeyboardModifiers m, QPoint pos);
    void PanelCompareFavPathMouseDown(Qt::MouseButton b, Qt::KeyboardModifiers m, QPoint pos);
    void PanelCompareFavTagMouseDown(Qt::MouseButton b, Qt::KeyboardModifiers m, QPoint pos);
    void PanelCompareFavCountMouseDown(Qt::MouseButton b, Qt::KeyboardModifiers m, QPoint pos);
    void PanelCompareFavDateAMouseDown(Qt::MouseButton b, Qt::KeyboardModifiers m, QPoint pos);
    void PanelCompareFavDateMMouseDown(Qt::MouseButton b, Qt::KeyboardModifiers m, QPoint pos);

    // --- painting ---
    void PaintLinkList();
    void NoticeBanner(ImageSurface* image, const std::string& message);
    QFont mainFont() const { return mainFont_; }

    // --- the explorer ---
    void PaintFiles();
    void OpenFromLink();
    void SearchFiles(const std::string& text);
    void SelectEntry(int index);
    // Enter and the double click: enter a folder, hand anything else to the desktop.
    void OpenEntry();
    void ReloadFolder();
    void ShowFileDetails();
    void ImageFilesMouseDown(Qt::MouseButton b, Qt::KeyboardModifiers m, int x, int y);
    void ImageFilesMouseWheel(int delta);
    void ImageFilesDblClick();
    void PanelFilesCloseMouseDown(Qt::MouseButton b, Qt::KeyboardModifiers m, QPoint pos);
    void PanelFilesUpMouseDown(Qt::MouseButton b, Qt::KeyboardModifiers m, QPoint pos);
    void PanelSortSizeMouseDown(Qt::MouseButton b, Qt::KeyboardModifiers m, QPoint pos);
    void PanelSortTimeMouseDown(Qt::MouseButton b, Qt::KeyboardModifiers m, QPoint pos);
    // Mirror the explorer's captions into the controls.
    void syncExplorer();
    // Counts the tree of the folder the details panel shows, off the GUI thread.
    FolderTotalsJob* totalsJob = nullptr;
    QTimer* totalsRefresh = nullptr;  // shows the running totals every 100 ms

    // --- file operations ---
    void MoveEntry();
    void MemoRenameFileKeyDown(int key, Qt::KeyboardModifiers mods);
    void MemoRenameFileKeyUp(int key, Qt::KeyboardModifiers mods);
    void PanelMDMouseDown(Qt::MouseButton b, Qt::KeyboardModifiers m, QPoint pos);
    void PanelFilesToBookmarksMouseDown(Qt::MouseButton b, Qt::KeyboardModifiers m, QPoint pos);
    void PanelFilesDelMouseDown(Qt::MouseButton b, Qt::KeyboardModifiers m, QPoint pos);
    void PanelNewFolderMouseDown(Qt::MouseButton b, Qt::KeyboardModifiers m, QPoint pos);
    void PanelNewFileMouseDown(Qt::MouseButton b, Qt::KeyboardModifiers m, QPoint pos);
    // The explorer's selection as the file operations read it.
    FilesView filesView() const;
    // Shows how far a long file job is, once it has run for 300 ms, then every 100 ms.
    QTimer* TimerFileProgress = nullptr;
    void TimerFileProgressTimer();

    // --- viewer entry points (the viewers fill them) ---
    void NextImage();
    void PreviousImage();
    void RandomImage();
    void OpenViewer();
    // The middle button on an image entry: enlarge the window, show the viewer on path.
    void OpenImageViewer(const std::string& path);
    void ExportPng();

    // --- text viewer ---
    // Shows path over the whole window, read-only; the focus stays where it was.
    void OpenTextViewer(const std::string& path);
    // Empties the viewer, freeing the file and its index, and hides it.
    void CloseTextViewer();
    void PanelTextCloseMouseDown(Qt::MouseButton b, Qt::KeyboardModifiers m, QPoint pos);
    void PanelImgResizeMouseDown(Qt::MouseButton b, Qt::KeyboardModifiers m, QPoint pos);

    // --- image viewer and export ---
    // Shows path fitted into width x height; the picture is decoded off this thread and
    // painted when it arrives (at once when it was decoded ahead).
    void ShowImage(const std::string& path, int width, int height);
    void ExpandWindowForViewer();
    void ImageViewerMouseDown(Qt::MouseButton b, Qt::KeyboardModifiers m, int x, int y);
    void ImageViewerMouseWheel(int delta);
    // Waits for the picture on its way and the export under way and shows their outcome, as
    // the event loop would on its own; for tests.
    void finishImageWork();
    // Stops an export under way; true when there was one.
    bool cancelExport();
    // The viewer closed: no picture is wanted any more.
    void finishImageViewer();

    // --- keyboard commands ---
    void CloseTopPopup();
    // A whole number typed into a prompt prefilled with def, clamped to min..max; a
    // cancelled prompt gives def.
    std::string AskNumber(int def, int min, int max);
    void WebSearch(int n, const std::string& query);
    PanelState panelState() const;

    // --- link list mouse and the link editor ---
    void ImageSearchMouseDown(Qt::MouseButton b, Qt::KeyboardModifiers m, int x, int y);
    void ImageSearchMouseWheel(int delta);
    void MemoTagKeyDown(int key, Qt::KeyboardModifiers mods);
    void MemoPathKeyDown(int key, Qt::KeyboardModifiers mods);
    void MemoSearchMouseEnter();
    void MemoTagMouseEnter();
    void PanelDelLineMouseDown(Qt::MouseButton b, Qt::KeyboardModifiers m, QPoint pos);
    // Shows the link editor at top (within PanelMain) with the caret at the end of box.
    void ShowLinkEditor(int top, Memo* box);
    // DeleteSelected; the editor closes unless there was nothing to delete.
    void DeleteSelectedLink();

    // --- popular tags ---
    void PopularTags();
    void MemoPopularClick();

    // --- settings editing (left click on a settings row) ---
    void EditSetting();

    // --- links.txt written by others ---
    // Watching starts with the start sequence; a change waits until the disk settles.
    void watchLinkFile();
    // Takes in what another writer saved, unless the user is busy in the link editor or a
    // dialog (then it tries again a little later).
    void LinkFileChanged();
    QTimer* linkFileSettle = nullptr;

    // Mirror the model's texts into the controls.
    void syncFromModel();
    // The search box is the truth for the search text; the model reads it from here.
    void syncSearchToModel();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void buildControls();
    void connectHandlers();
    void wireModel();
    void wireExplorer();
    void connectExplorer();
    void wireViewers();
    void stepImages(int direction);
    void showArrivedImage();
    void startExport(bool jpeg, int percent, int quality);
    void exportFinished();
    void showFolderTotals();
    void wireFileOps();
    void startFileProgress();
    void stopFileProgress();
    void hover(Panel* p);
    void sortBy(const char* key);
    void setWindowColor(Rgb c);
    // A clipboard tick can run while a dialog waits and select another link; the answer
    // still belongs to the link that was selected when the dialog opened. selectedLine()
    // remembers it, linkAfterDialog() finds it again (-1 when it is gone).
    std::optional<std::string> selectedLine() const;
    int linkAfterDialog(const std::optional<std::string>& line) const;

    struct ImageWork;  // the viewer's decoder thread and the export under way
    std::shared_ptr<ImageWork> images_;
    QFileSystemWatcher* linkFileWatcher_ = nullptr;
    QFont mainFont_;
    Panel* progressPanel_ = nullptr;  // where the progress line of a file job shows
    QString progressCovered_;         // the caption it covers until the job ends
    bool forwardingKey_ = false;
    bool stayOnTop_ = false;  // the window style: normal, or above all others
    bool started_ = false;
};
