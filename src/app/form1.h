#pragma once

#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/bookmark_transfer.h"
#include "app/browser_parts.h"
#include "app/explorer_pane.h"
#include "app/image_viewer_pane.h"
#include "app/link_file_watch.h"
#include "app/pane.h"
#include "app/platform.h"
#include "app/text_viewer_pane.h"
#include "app/theme.h"
#include "app/widgets.h"
#include "browser/browser_model.h"
#include "browser/clipboard_capture.h"
#include "browser/key_table.h"
#include "io/file_job.h"
#include "settings/settings_editor.h"

// The one main window. It owns the link browser and the chrome, builds their controls, runs
// the start sequence and the timers, and turns events into model calls followed by
// syncFromModel(). The explorer, the image viewer and the text viewer are panes that own
// their own controls, models and jobs; the window wires their signals and never touches
// their controls.
class TForm1;

// A pane the first frame does not show: built right after that frame, or on first use if
// something reaches for it sooner (a key pressed at once, a test). Reads as the pane's pointer.
template <class T>
class PaneOnDemand {
public:
    explicit PaneOnDemand(TForm1* owner) : owner_(owner) {}
    PaneOnDemand(const PaneOnDemand&) = delete;
    PaneOnDemand& operator=(const PaneOnDemand&) = delete;
    T* get() const;
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    operator T*() const { return get(); }
    // Null until built: for checks that must not build it.
    T* ifBuilt() const { return pane_; }

private:
    friend class TForm1;
    TForm1* owner_;
    T* pane_ = nullptr;
};

class TForm1 : public QWidget {
    Q_OBJECT
public:
    // fs: the disk the explorer sees; tests pass one that can fail or hold a call.
    TForm1(Platform& platform, std::string linkFilePath, FileSystem& fs = systemFileSystem());
    ~TForm1() override;

    Platform& platform;
    BrowserModel model;
    ThemeSizes theme;                 // units and sizes of the last theme run
    bool inBackground = false;        // the application was seen inactive
    std::optional<QPoint> dragStart;  // title bar drag origin within PanelTop, while dragging

    // --- controls, in tree order ---
    PaneOnDemand<ImageViewerPane> PanelImageViewer{this};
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
    SortHeader* PanelSortMenu;
    ImageSurface* ImageSearch;
    Memo* MemoPopular;
    PaneOnDemand<LinkEditor> PanelInfo{this};
    PaneOnDemand<HelpPanel> PanelMessage{this};
    PaneOnDemand<TextViewerPane> PanelTextViewer{this};
    QPushButton* ButtonTheme;
    PaneOnDemand<ExplorerPane> PanelFiles{this};

    QTimer* TimerStart;
    QTimer* TimerClip;
    QTimer* TimerResize;

    // --- life cycle ---
    // The explorer, the viewers, the link editor and the help panel, in the state the start
    // sequence has left them in; once.
    void buildPanes();
    bool panesBuilt() const { return PanelFiles.ifBuilt() != nullptr; }
    void FormCreate();
    void FormClose();
    void TimerStartTimer();
    // Every key press in the window comes here first; the focused control still gets it.
    void FormKeyDown(int key, Qt::KeyboardModifiers mods);
    // Key releases matter only to Ctrl over the image viewer.
    void FormKeyUp(int key, Qt::KeyboardModifiers mods);

    // --- chrome and housekeeping ---
    void ApplyWindowSize(float factor);
    void ButtonThemeClick();
    void TimerResizeTimer();
    void TimerClipTimer();
    // The clipboard changed: its text is captured at once when the setting asks for it.
    void ClipboardChange();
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

    // --- search and views ---
    void MemoSearchKeyUp(int key, Qt::KeyboardModifiers mods);
    void showFolderView();
    void showNoteView();
    void showSettingsView();
    void showTranslationView();
    // Full work area, or back to the size the settings give.
    void toggleWindowSize();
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
    // Names, roles and the rows of the list, for screen readers.
    void describeForScreenReaders();
    // The accessible names, in the language of the translation lines.
    void nameForScreenReaders();
    QFont mainFont() const { return mainFont_; }

    // --- wiring between the panes ---
    void OpenFromLink();
    // Ctrl on an explorer entry: an image in the image viewer, a text in the text viewer.
    void OpenViewer();
    // The text viewer comes in front of the explorer, and goes behind it again.
    void OpenTextViewer(const std::string& path);
    void CloseTextViewer();
    void ExpandWindowForViewer();

    // --- keyboard commands ---
    void CloseTopPopup();
    // A whole number typed into a prompt prefilled with def, clamped to min..max; a
    // cancelled prompt gives def.
    std::string AskNumber(int def, int min, int max);
    void WebSearch(int n, const std::string& query);
    PanelState panelState() const;
    // Every command's handler, registered at the first key.
    const CommandHandlers& commandHandlers();

    // --- link list mouse and the link editor ---
    void ImageSearchMouseDown(Qt::MouseButton b, Qt::KeyboardModifiers m, int x, int y);
    void ImageSearchMouseWheel(int delta);
    void MemoTagKeyDown(int key, Qt::KeyboardModifiers mods);
    void MemoPathKeyDown(int key, Qt::KeyboardModifiers mods);
    void MemoSearchMouseEnter();
    void MemoTagMouseEnter();
    void PanelDelLineMouseDown(Qt::MouseButton b, Qt::KeyboardModifiers m, QPoint pos);
    // Shows the link editor at top (within PanelMain) with the caret at the end of box.
    void ShowLinkEditor(int top, Memo* box) { PanelInfo->showAt(top, box); }
    // DeleteSelected; the editor closes unless there was nothing to delete.
    void DeleteSelectedLink();
    // Undo of a link deletion: the line as it was, unless an equal line is there again.
    void RestoreLink(const std::string& line);
    // Undo of a Path or Tag edit: the line as it was, unless the edited line has changed
    // since. A settings or translation line takes effect again at once.
    void RevertLinkEdit(const std::string& after, const std::string& before);
    // Alt+E: the link editor; on a settings row with an editor of its own (with
    // -settings-Alt-E-Edits-Settings) that editor instead.
    void EditLinkByKey();

    // --- popular tags ---
    void PopularTags();
    void MemoPopularClick();
    // The popular tags box by key: Enter or Space takes the caret's line as a click would.
    void MemoPopularKeyDown(int key, Qt::KeyboardModifiers mods);

    // --- settings editing (left click on a settings row) ---
    void EditSetting();
    // The number prompt of a settings row with -settings-Number-Prompt-Details: the value to
    // write, or nothing; notice gets what to tell the user.
    std::optional<std::string> AskSettingNumber(const SettingsEditorRow& row, const FavRecord& r,
                                                std::string& notice);

    // --- links.txt written by others ---
    // Watching starts with the start sequence; a change waits until the disk settles.
    void watchLinkFile();
    std::unique_ptr<LinkFileWatch> linkFileWatch;
    // Takes in what another writer saved, unless the user is busy in the link editor or a
    // dialog (then the watch tries again a little later).
    void LinkFileChanged();

    // --- bookmarks in and out (bookmark_transfer.h) ---
    std::unique_ptr<BookmarkTransfer> transfer;
    // A second launch's words: none brings this window to the front, --add and --import run
    // here; done gets the exit code and the line to print.
    void HandOver(const std::vector<std::string>& words,
                  std::function<void(int, const std::string&)> done);

    // Mirror the model's texts into the controls.
    void syncFromModel();
    // The search box is the truth for the search text; the model reads it from here.
    void syncSearchToModel();
    // A change to the link store: the model reads the search box, change runs, and the
    // outcome is mirrored into the controls.
    template <class F>
    void changeLinks(F&& change) {
        syncSearchToModel();
        change();
        syncFromModel();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    struct PanelRow;
    // Reads the clipboard and applies what look (a tick, or a change) decided of it.
    void takeClipTick(ClipTick (*look)(BrowserModel&, std::string_view, bool));
    static const PanelRow kPanels[];
    void buildControls();
    void connectHandlers();
    // Tab stops on every button of the link browser and the explorer, when the settings say.
    void applyTabStops();
    // A focused button or the focused popular tags box takes its own keys, which the window's
    // key table then does not see.
    bool focusedControlTakes(QWidget* focused, int key, Qt::KeyboardModifiers mods) const;
    // The focused popular tags box marks the line Enter would take.
    void markPopularLine();
    void connectPaneHandlers();
    // The link editor's boxes from the model.
    void syncEditorFromModel();
    void wireModel();
    void wirePanes();
    // The theme, one step per part of the window.
    void applyChromeTheme();
    void applySearchTheme();
    void applyPaneThemes();
    void hover(Panel* p);
    void sortBy(SortKey key);
    void setWindowColor(Rgb c);
    // A clipboard tick can run while a dialog waits and select another link; the answer
    // still belongs to the link that was selected when the dialog opened. selectedLine()
    // remembers it, linkAfterDialog() finds it again (-1 when it is gone).
    std::optional<std::string> selectedLine() const;
    int linkAfterDialog(const std::optional<std::string>& line) const;

    FileSystem& fs_;                // the explorer's disk
    PaneEnv env_;                   // what the panes read of the window
    bool themed_ = false;           // the theme has run: a pane built later takes it at once
    bool panesAfterPaint_ = false;  // started: the list's next paint sends for the panes
    QFont mainFont_;
    bool forwardingKey_ = false;
    bool keyTaken_ = false;  // the key just previewed was the image viewer's own
    CommandHandlers commands_;
    void registerBrowserCommands(CommandHandlers& c);
    void registerExplorerCommands(CommandHandlers& c);
    void registerViewerCommands(CommandHandlers& c);
    bool imageViewerKey(int key, Qt::KeyboardModifiers mods);
    // Delete over the image viewer: to the trash (or for good at a second press), then the
    // next picture. Alt+U over it: the undo, showing a picture brought back.
    void DeleteShownImage();
    void UndoInViewer();
    // Tab in a box of the link editor moves to its other box; true when it did.
    bool linkEditorTab(int key, Memo* from, Memo* to);
    bool stayOnTop_ = false;  // the window style: normal, or above all others
    bool started_ = false;
};

template <class T>
T* PaneOnDemand<T>::get() const {
    if (!pane_) owner_->buildPanes();
    return pane_;
}
