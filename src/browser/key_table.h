#pragma once

#include <functional>
#include <initializer_list>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/message.h"

// The window's keys as data: one table of commands, each row a key, whether it needs Alt, the
// panels it applies to and the command it means, with the help line that describes it. The key
// dispatch and the help panel both read this table, so a key is written in one place.
//
// A key press walks the rows in table order: the first row that names the key (and Alt, where
// the row needs it) and whose condition holds decides. A row of Command::None takes the key and
// does nothing, blocking the rows after it. No row matching means nothing happens. The focused
// control still receives every key afterwards.
struct PanelState {
    bool popular = false;            // MemoPopular
    bool textViewer = false;         // PanelTextViewer
    bool textViewerFocused = false;  // MemoTextViewer (or its search box) has the keyboard focus
    // The setting that gives the focused text viewer its own search and editing keys.
    bool textViewerKeys = false;
    bool imageViewer = false;  // PanelImageViewer
    bool filesBottom = false;  // PanelFilesBottom
    bool files = false;        // PanelFiles
    bool info = false;         // PanelInfo
    bool message = false;      // PanelMessage
    bool memoTagFocused = false;
    bool selectedIsDir = false;   // Tag of SelectedLink is exactly ".dir"
    bool resultEmpty = false;     // no link shows: no command may act on the selected one
    bool importExportOn = false;  // the settings line that switches import and export on
    bool openWithOn = false;      // links.txt holds "Open with" lines
    // The list hides the settings and translation lines; the translations have a key then.
    bool ownLinesHidden = false;
    // The setting that gives the help a key, and its page keys while it is on top.
    bool helpKey = false;
    bool helpFocused = false;  // MemoMessage has the keyboard focus: it scrolls itself
};

// A command of the window. Its keys are the rows of the command table that name it.
enum class Command {
    None,
    CloseTopPopup,
    OpenFromLink,  // a ".dir" link in the explorer
    HideExplorer,
    ExplorerUp,
    NextImage,
    PreviousImage,
    NextEntry,
    PreviousEntry,
    NextRow,
    PreviousRow,
    OpenEntry,
    OpenSelectedRow,
    FirstEntry,
    LastEntry,
    WebSearchBox,        // the search box's text to the engine of the row's number
    WebSearchClipboard,  // the clipboard's text to the engine of the row's number
    FileDetails,
    ReloadFolder,
    FolderView,
    SettingsView,
    ResizeToggle,
    AddFolder,
    AddFile,
    ResetCount,
    OpenAndRemove,
    MoveEntry,
    AddNote,
    EditLink,
    DeleteLink,
    ExportJpeg,
    ExportPng,
    PopularTags,  // after CloseTopPopup
    RandomImage,
    OpenViewer,
    ImportBookmarks,
    ExportBookmarks,
    Undo,  // the last file operation, link deletion or link edit
    CreateMenuEntry,
    RenameEntry,
    DeleteEntry,  // to the trash, or for good with Shift
    NewFolder,
    NewFile,
    DigestEntry,
    BookmarkEntry,
    OpenWith,  // the program of the "Open with" line of the row's number
    CopyEntry,
    TranslationView,
    ToggleHelp,
    HelpPageUp,
    HelpPageDown,
    HelpTop,
    HelpEnd,
};

struct KeyCommand {
    Command command = Command::None;
    int number = 0;
    bool operator==(const KeyCommand&) const = default;
};

// Rows without Alt ignore every modifier (Alt+F1 is F1); Alt rows need Alt, whatever else is
// held.
enum class Mod : unsigned char { Any, Alt };

// Which switch of links.txt shows a help line; the others show always.
enum class HelpSwitch : unsigned char {
    Always,
    TransferKeys,
    OpenWithKeys,
    TranslationsKey,
    HelpKey
};

struct HelpSwitches {
    bool transferKeys = false;     // import and export are switched on
    bool openWithKeys = false;     // links.txt has "Open with" lines
    bool translationsKey = false;  // the list hides the program's own lines
    bool helpKey = false;          // F12 is given to the help
};

// A help line: the message key of its translation and its English text. Without a key the text
// shows as it is (the blank lines).
struct HelpText {
    constexpr HelpText(const char* k = nullptr, const char* e = nullptr,
                       HelpSwitch s = HelpSwitch::Always)
        : key(k), english(e), shown(s) {}
    const char* key;
    const char* english;
    HelpSwitch shown;
};

using When = bool (*)(const PanelState&);

struct CommandRow {
    constexpr CommandRow(Command c, int k, Mod m = Mod::Any, When w = nullptr, int n = 0,
                         HelpText h = {})
        : command(c), key(k), mod(m), when(w), number(n), help(h) {}
    Command command;  // None: takes the key and does nothing (or a help line without a key)
    int key;          // a Qt::Key; 0 for a help line that names no key of the window
    Mod mod;
    When when;      // nullptr: always
    int number;     // handed to the command: which search engine or program
    HelpText help;  // the help line shown where this row stands; none: not in the help
};

// The window's one table, in the help's order.
std::span<const CommandRow> commandTable();

// key is a Qt::Key value; only Alt of the modifiers matters.
KeyCommand dispatchKey(std::span<const CommandRow> table, int key, bool alt, const PanelState& s);
KeyCommand dispatchKey(int key, bool alt, const PanelState& s);

// The help panel's lines: the help of each row in table order, where its switch is on,
// through translate (msg in the program).
using Translate = std::string (*)(std::string_view key, std::string_view english,
                                  std::initializer_list<MessageArg> args);
std::vector<std::string> helpLines(std::span<const CommandRow> table, const HelpSwitches& on,
                                   Translate translate);

// The name a key goes by in the help and the README ("Alt+E", "F5", "Enter", "PageUp").
std::string keyName(int key, Mod mod);

// What a command's handler gets of the key press that ran it.
struct KeyPress {
    int number = 0;      // the row's number (F1..F4, F7..F10)
    bool shift = false;  // Shift was held (Shift+Alt+W deletes for good)
};

// Each command's handler, registered by the part of the window that owns the command.
class CommandHandlers {
public:
    using Handler = std::function<void(const KeyPress&)>;
    // One handler per command: a command registered twice is a mistake of the caller.
    void on(Command c, Handler h);
    bool has(Command c) const { return handlers_.count(c) != 0; }
    bool empty() const { return handlers_.empty(); }
    // Runs the handler of k's command; false when it has none.
    bool run(const KeyCommand& k, bool shift) const;

private:
    std::map<Command, Handler> handlers_;
};

// What Esc closes first, one layer per press.
enum class Popup { Popular, TextViewer, ImageViewer, FilesBottom, Files, Info, Message, None };
Popup topPopup(const PanelState& s);

// Whether releasing key in the search box runs the search: not for Enter, Esc, the arrows,
// Ctrl, Alt, Shift, Backspace, Home, End, Space or F1..F12, not while Alt is held and not
// while the explorer is open (it takes the box over for its file search).
bool releaseStartsSearch(int key, bool alt, bool explorerOpen);
