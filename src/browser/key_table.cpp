/*
 * Decides what a key press means in the window's present state and builds the help text from the
 * same rows. A press goes through dispatchKey, which walks kTable and asks each matching row's
 * condition about the PanelState; the resulting KeyCommand goes to CommandHandlers::run, which
 * calls the handler registered for it. Row order carries meaning twice: it settles which command
 * wins a shared key, and it is the order of the help lines. topPopup ranks the open panels, and
 * the help's scrolling keys depend on that ranking.
 */
#include "browser/key_table.h"

#include <QKeySequence>
#include <Qt>
#include <algorithm>
#include <cassert>
#include <iterator>

namespace {

using C = Command;
constexpr Mod kAlt = Mod::Alt;
constexpr Mod kAny = Mod::Any;
constexpr HelpSwitch kTransferKeys = HelpSwitch::TransferKeys;

// The conditions of the rows, each named for when its row applies.
bool editing(const PanelState& s) { return s.info || s.filesBottom; }
// Clicked into, the text viewer searches with Esc, Enter and F3 and edits its search box with
// Backspace, Left, Right, Home and End; Up and Down still move the explorer behind it.
bool textOwnsKeys(const PanelState& s) {
    return s.textViewer && s.textViewerFocused && s.textViewerKeys && !s.imageViewer;
}
// Clicked into, the text is the user's to select and copy: Ctrl is left to its Ctrl+C, Ctrl+A
// and Ctrl+End there, and Esc or the close button close it (and Ctrl alone on release, where
// the text takes the focus on open).
bool textOwnsCtrl(const PanelState& s) {
    // Does not ask for textViewerKeys, unlike textOwnsKeys, so Ctrl is left to the focused text
    // even with that setting off.
    return s.textViewer && s.textViewerFocused && !s.imageViewer;
}
// Makes Ctrl a toggle. Its row stands after the textOwnsCtrl row and before the OpenViewer row:
// Ctrl closes an open viewer, and opens one from the explorer only when none is open.
bool viewerOpen(const PanelState& s) { return s.imageViewer || s.textViewer; }
// This condition and noFiles are exact opposites and share out F2 and F5. With the explorer open
// F2 means FileDetails, without it WebSearchBox number 2, whatever the order of those rows.
bool files(const PanelState& s) { return s.files; }
bool noFiles(const PanelState& s) { return !s.files; }
// An empty result list shows no link, so no command may act on the one selected before.
bool linkShown(const PanelState& s) { return !s.resultEmpty; }
// Deleting a link needs the edit panel open and the tag box focused, so Alt+Q does nothing from
// the plain list.
bool tagEditing(const PanelState& s) { return s.memoTagFocused && s.info && !s.resultEmpty; }
// Shares out Enter with explorerKeys: one needs the explorer closed, the other open, so they
// cannot both hold. While something is being edited neither does, and Enter is left to the focused
// box.
bool onLinkList(const PanelState& s) { return !editing(s) && !s.files && !s.resultEmpty; }
bool explorerKeys(const PanelState& s) { return !editing(s) && s.files; }
// Left and Right are kept from the explorer while a box is edited or the image viewer is open,
// since both use these keys themselves.
bool arrowsFree(const PanelState& s) { return !editing(s) && !s.imageViewer; }
bool hideExplorer(const PanelState& s) { return arrowsFree(s) && s.files; }
bool openFromLink(const PanelState& s) { return arrowsFree(s) && s.selectedIsDir; }
bool imageKeys(const PanelState& s) { return !editing(s) && s.imageViewer; }
// Does not test for the explorer or the image viewer, so it holds behind them too. Up and Down
// reach the right list only because the imageKeys and explorerKeys rows stand before the rowKeys
// rows in the table.
bool rowKeys(const PanelState& s) { return !editing(s) && !s.resultEmpty; }
// The explorer's operations act on the list the user sees: not behind a viewer.
bool listShown(const PanelState& s) { return s.files && !s.imageViewer && !s.textViewer; }
// The image viewer shows the selected entry; the text viewer need not (Up and Down move the
// list behind it).
bool openWith(const PanelState& s) { return s.files && s.openWithOn && !s.textViewer; }
// With the image viewer open the table leaves Alt+U alone; the help lists it among the keys of
// that viewer.
bool notImageViewer(const PanelState& s) { return !s.imageViewer; }
bool importExportOn(const PanelState& s) { return s.importExportOn; }
bool ownLinesHidden(const PanelState& s) { return s.ownLinesHidden; }
bool helpKeyOn(const PanelState& s) { return s.helpKey; }
// The help on top of everything takes the page keys, unless it has the focus itself.
bool helpScrolls(const PanelState& s) {
    // Message is the last panel topPopup looks at, so any other open panel keeps these keys from
    // the help. That is why the help's Home and End rows can stand before the explorer's: with the
    // explorer open the top panel is not Message, and Home goes on to FirstEntry.
    return s.helpKey && !s.helpFocused && topPopup(s) == Popup::Message;
}

// A row for the help only. Its key is 0, which dispatchKey skips, so its Command::None does not
// block a key as it does in a row with a real one.
constexpr CommandRow line(const char* key, const char* english, HelpSwitch shown = {}) {
    return {C::None, 0, kAny, nullptr, 0, {key, english, shown}};
}
// The text is a space and not null, because helpLines leaves out rows whose English text is null.
// The null message key keeps the space from being translated.
constexpr CommandRow blank() { return {C::None, 0, kAny, nullptr, 0, {nullptr, " "}}; }

// Moving a row to tidy the help can change what a key does. Rows that block a key must stay before
// the rows they block: the focused text viewer's Escape row comes before CloseTopPopup, and its F3
// row before the web search. Where several keys share one help line, the first row carries it and
// the others have none, as with F1 to F4. A row's condition governs its key and its HelpSwitch
// governs its help line, so a new optional key needs both.
const CommandRow kTable[] = {
    // Keys taken before any command: the focused text viewer's own.
    {C::None, Qt::Key_Escape, kAny, textOwnsKeys},
    {C::None, Qt::Key_Return, kAny, textOwnsKeys},
    {C::None, Qt::Key_Enter, kAny, textOwnsKeys},
    {C::None, Qt::Key_F3, kAny, textOwnsKeys},
    {C::None, Qt::Key_Backspace, kAny, textOwnsKeys},
    {C::None, Qt::Key_Left, kAny, textOwnsKeys},
    {C::None, Qt::Key_Right, kAny, textOwnsKeys},
    {C::None, Qt::Key_Home, kAny, textOwnsKeys},
    {C::None, Qt::Key_End, kAny, textOwnsKeys},

    line("help-clipboard",
         "Hyperlinks from your clipboard will be added to bookmarks automatically."),
    line("help-clipboard-later", "You can tag or delete them later."),
    blank(),
    line("help-hot-corner",
         "\"Hot Corner\" is the top center of your screen. Not really a corner."),
    line("help-hot-corner-restore",
         "Move your mouse to the top center to quickly restore the program."),
    line("help-hot-corner-disable", "You can disable it in settings."),
    blank(),
    line("help-bookmarks-keys", "BOOKMARKS HOTKEYS:"),
    {C::WebSearchBox,
     Qt::Key_F1,
     kAny,
     nullptr,
     1,
     {"help-web-search-box", "F1-F4 = Internet search from the search box"}},
    {C::WebSearchBox, Qt::Key_F2, kAny, noFiles, 2},
    {C::WebSearchBox, Qt::Key_F3, kAny, nullptr, 3},
    {C::WebSearchBox, Qt::Key_F4, kAny, nullptr, 4},
    {C::WebSearchClipboard,
     Qt::Key_1,
     kAlt,
     nullptr,
     1,
     {"help-web-search-clipboard", "Alt+1..4 = Internet search from your clipboard"}},
    {C::WebSearchClipboard, Qt::Key_2, kAlt, nullptr, 2},
    {C::WebSearchClipboard, Qt::Key_3, kAlt, nullptr, 3},
    {C::WebSearchClipboard, Qt::Key_4, kAlt, nullptr, 4},
    line("help-search-engines", "You can modify your search engines in settings"),
    {C::FolderView, Qt::Key_F5, kAny, noFiles, 0, {"help-folder-view", "F5 = show only folders"}},
    {C::SettingsView, Qt::Key_F6, kAny, nullptr, 0, {"help-settings-view", "F6 = show settings"}},
    {C::TranslationView,
     Qt::Key_V,
     kAlt,
     ownLinesHidden,
     0,
     {"help-translation-view",
      "Alt+V or a right click on Settings = show display texts (translations)",
      HelpSwitch::TranslationsKey}},
    {C::EditLink, Qt::Key_E, kAlt, linkShown, 0, {"help-edit-link", "Alt+E = edit link"}},
    {C::DeleteLink,
     Qt::Key_Q,
     kAlt,
     tagEditing,
     0,
     {"help-delete-link", "Alt+Q = delete link (only while editing)"}},
    {C::AddFolder,
     Qt::Key_D,
     kAlt,
     nullptr,
     0,
     {"help-add-folder", "Alt+D = add folder to bookmarks"}},
    {C::AddFile, Qt::Key_F, kAlt, nullptr, 0, {"help-add-file", "Alt+F = add file to bookmarks"}},
    {C::AddNote, Qt::Key_T, kAlt, nullptr, 0, {"help-add-note", "Alt+T = add text (.text)"}},
    {C::OpenAndRemove,
     Qt::Key_X,
     kAlt,
     linkShown,
     0,
     {"help-open-and-remove", "Alt+X = open link and remove it from the bookmarks"}},
    {C::ResetCount,
     Qt::Key_C,
     kAlt,
     linkShown,
     0,
     {"help-reset-count", "Alt+C = reset link counter"}},
    {C::PopularTags,
     Qt::Key_P,
     kAlt,
     nullptr,
     0,
     {"help-popular-tags", "Alt+P = show the most popular tags"}},
    {C::CloseTopPopup,
     Qt::Key_Escape,
     kAny,
     nullptr,
     0,
     {"help-close-popup", "ESC = start searching / close popup windows"}},
    {C::OpenSelectedRow,
     Qt::Key_Return,
     kAny,
     onLinkList,
     0,
     {"help-open-link", "ENTER = open selected link"}},
    {C::OpenSelectedRow, Qt::Key_Enter, kAny, onLinkList},
    line("help-rename-link", "ENTER (while editing) = rename link / tag"),
    line("help-wheel-link", "Mouse wheel click = open selected link"),
    {C::ResizeToggle, Qt::Key_F11, kAny, nullptr, 0, {"help-resize", "F11 = resize window"}},
    {C::ToggleHelp,
     Qt::Key_F12,
     kAny,
     helpKeyOn,
     0,
     {"help-toggle-help", "F12 = show / hide this help; PageUp / PageDown / Home / End scroll it",
      HelpSwitch::HelpKey}},
    {C::HelpPageUp, Qt::Key_PageUp, kAny, helpScrolls},
    {C::HelpPageDown, Qt::Key_PageDown, kAny, helpScrolls},
    {C::HelpTop, Qt::Key_Home, kAny, helpScrolls},
    {C::HelpEnd, Qt::Key_End, kAny, helpScrolls},
    {C::ImportBookmarks,
     Qt::Key_I,
     kAlt,
     importExportOn,
     0,
     {"help-import", "Alt+I = import bookmarks (a browser's bookmark file or profile)",
      kTransferKeys}},
    {C::ExportBookmarks,
     Qt::Key_O,
     kAlt,
     importExportOn,
     0,
     {"help-export", "Alt+O = export bookmarks to a file browsers import", kTransferKeys}},
    line("help-drop", "Drop a link, a file, a folder or a bookmark file onto the window to add it",
         kTransferKeys),
    blank(),
    line("help-search-suffixes", "SEARCH SUFFIXES:"),
    line("help-file-search", "-f = File search. Example: filename-f"),
    blank(),
    line("help-explorer-keys", "FILE EXPLORER HOTKEYS:"),
    {C::FileDetails,
     Qt::Key_F2,
     kAny,
     files,
     0,
     {"help-file-details", "F2 = rename file / folder"}},
    {C::ReloadFolder, Qt::Key_F5, kAny, files, 0, {"help-reload-folder", "F5 = reload folder"}},
    {C::ExportJpeg,
     Qt::Key_J,
     kAlt,
     nullptr,
     0,
     {"help-export-jpeg", "Alt+J = resize and save image as JPG (size %, quality 10-100)"}},
    {C::ExportPng,
     Qt::Key_K,
     kAlt,
     nullptr,
     0,
     {"help-export-png", "Alt+K = resize and save image as PNG (size %)"}},
    {C::MoveEntry, Qt::Key_Z, kAlt, files, 0, {"help-move-entry", "Alt+Z = move file"}},
    {C::OpenWith,
     Qt::Key_F7,
     kAny,
     openWith,
     1,
     {"help-open-with",
      "F7-F10 = open the selected file / folder with the program of the settings Open-With-1..4",
      HelpSwitch::OpenWithKeys}},
    {C::OpenWith, Qt::Key_F8, kAny, openWith, 2},
    {C::OpenWith, Qt::Key_F9, kAny, openWith, 3},
    {C::OpenWith, Qt::Key_F10, kAny, openWith, 4},
    {C::RenameEntry,
     Qt::Key_R,
     kAlt,
     listShown,
     0,
     {"help-rename-entry", "Alt+R = rename file / folder"}},
    // Shift+Alt+W deletes for good: the window reads Shift.
    {C::DeleteEntry,
     Qt::Key_W,
     kAlt,
     listShown,
     0,
     {"help-delete-entry",
      "Alt+W = move to the trash (if on in settings); Shift+Alt+W = delete for good (press "
      "twice)"}},
    {C::NewFolder, Qt::Key_N, kAlt, listShown, 0, {"help-new-folder", "Alt+N = new folder"}},
    {C::NewFile, Qt::Key_A, kAlt, listShown, 0, {"help-new-file", "Alt+A = new file"}},
    {C::DigestEntry,
     Qt::Key_H,
     kAlt,
     listShown,
     0,
     {"help-digest", "Alt+H = MD5 digest of the file"}},
    {C::BookmarkEntry,
     Qt::Key_B,
     kAlt,
     listShown,
     0,
     {"help-bookmark-entry", "Alt+B = add file / folder to bookmarks"}},
    {C::Undo,
     Qt::Key_U,
     kAlt,
     notImageViewer,
     0,
     {"help-undo", "Alt+U = undo the last file operation, link deletion or link edit"}},
    {C::CreateMenuEntry,
     Qt::Key_L,
     kAlt,
     nullptr,
     0,
     {"help-menu-entry",
      "Alt+L = add this program to the desktop's menu (murrowen --remove-menu-entry removes "
      "it)"}},
    {C::CopyEntry,
     Qt::Key_Y,
     kAlt,
     listShown,
     0,
     {"help-copy-entry", "Alt+Y = copy file / folder into another folder"}},
    {C::HideExplorer,
     Qt::Key_Left,
     kAny,
     hideExplorer,
     0,
     {"help-arrows",
      "Left and Right arrows = show / hide the file explorer (when a folder is selected)"}},
    {C::OpenFromLink, Qt::Key_Right, kAny, openFromLink},
    {C::ExplorerUp, Qt::Key_Backspace, kAny, explorerKeys},
    {C::FirstEntry, Qt::Key_Home, kAny, explorerKeys},
    {C::LastEntry, Qt::Key_End, kAny, explorerKeys},
    {C::None, Qt::Key_Control, kAny, textOwnsCtrl},
    {C::CloseTopPopup, Qt::Key_Control, kAny, viewerOpen},
    {C::OpenViewer,
     Qt::Key_Control,
     kAny,
     explorerKeys,
     0,
     {"help-open-viewer", "Ctrl = open image viewer (when an image is selected)"}},
    {C::OpenEntry,
     Qt::Key_Return,
     kAny,
     explorerKeys,
     0,
     {"help-open-entry", "ENTER = open selected file / folder"}},
    {C::OpenEntry, Qt::Key_Enter, kAny, explorerKeys},
    line("help-rename-entry-box", "ENTER (while editing) = rename file / folder"),
    line("help-wheel-entry", "Mouse wheel click = open selected file / open image viewer"),
    blank(),
    line("help-image-viewer-keys", "IMAGE VIEWER HOTKEYS:"),
    line("help-image-click", "Click on the left / right side of the image = previous / next image"),
    // Up and Down step the image viewer, else the explorer, else the link list.
    {C::PreviousImage,
     Qt::Key_Up,
     kAny,
     imageKeys,
     0,
     {"help-step-image", "UP / DOWN keys = previous / next image"}},
    {C::NextImage, Qt::Key_Down, kAny, imageKeys},
    {C::PreviousEntry, Qt::Key_Up, kAny, explorerKeys},
    {C::NextEntry, Qt::Key_Down, kAny, explorerKeys},
    {C::PreviousRow, Qt::Key_Up, kAny, rowKeys},
    {C::NextRow, Qt::Key_Down, kAny, rowKeys},
    line("help-random-image-click", "Right mouse button = show random image"),
    {C::RandomImage,
     Qt::Key_M,
     kAlt,
     nullptr,
     0,
     {"help-random-image", "Alt+M = show random image"}},
    line("help-wheel-image", "Mouse wheel click = close image viewer"),
    // The viewers read these keys themselves.
    line("help-zoom",
         "Z = fit / 1:1 around the mouse pointer; + / - = zoom in / out; Ctrl+wheel = zoom (if on "
         "in settings)"),
    line("help-pan", "Drag, Left / Right, W / A / S / D = move the zoomed image"),
    line("help-turn", "R / L = turn right / left; Alt+S = save the turn into the JPEG file"),
    line("help-animation",
         "Space = pause / play an animation (GIF, WebP); . (period) = its next frame"),
    line("help-delete-image",
         "Delete = move to the trash (if on in settings; else press twice to delete for good); "
         "Alt+U = undo"),
    blank(),
    line("help-text-viewer-keys", "TEXT VIEWER HOTKEYS (with the focus in the text):"),
    line("help-text-search",
         "/ or Ctrl+F = search (in the box: Ctrl+I = any case, Ctrl+R = regular expression)"),
    line("help-text-matches",
         "n, ENTER, F3 = next match; N, Shift+ENTER, Shift+F3 = previous match"),
    line("help-text-match-list", "l = list of matching lines (ENTER or click shows the line)"),
    line("help-text-go-to", "g / G = start / end of the file; : or Ctrl+G = go to line number"),
    line("help-text-follow", "F = follow the end of a growing file"),
    line("help-text-escape", "ESC = stop the search / clear the marks / close the text viewer"),
    blank(),
    line("help-warranty", "Murrowen comes with no warranty; use it at your own risk."),
};

// Looks only at the help switches and not at the PanelState. The caller fills both, and they must
// agree: transferKeys shows the help for Alt+I, while importExportOn makes the key work.
bool shown(HelpSwitch w, const HelpSwitches& on) {
    switch (w) {
        case HelpSwitch::Always:
            return true;
        case HelpSwitch::TransferKeys:
            return on.transferKeys;
        case HelpSwitch::OpenWithKeys:
            return on.openWithKeys;
        case HelpSwitch::TranslationsKey:
            return on.translationsKey;
        case HelpSwitch::HelpKey:
            return on.helpKey;
    }
    // Reached only by a value without a case above, whose line is then hidden. The switch has no
    // default, so a compiler that checks enum switches can point out a missing case.
    return false;
}

}  // namespace

// The span refers to the static table, so it stays valid while the program runs and nothing is
// copied.
std::span<const CommandRow> commandTable() { return kTable; }

// Each condition is asked only after key and Alt have matched. F2 with the explorer open passes
// over the WebSearchBox row, whose noFiles fails, and gives {FileDetails, 0}; with it closed the
// result is {WebSearchBox, 2}. Alt+F1 gives {WebSearchBox, 1} because that row accepts any
// modifier, while E without Alt matches no row.
KeyCommand dispatchKey(std::span<const CommandRow> table, int key, bool alt, const PanelState& s) {
    for (const CommandRow& r : table)
        if (r.key != 0 && r.key == key && (r.mod == kAny || alt) && (!r.when || r.when(s)))
            return {r.command, r.number};
    // Equal to what a blocking row returns, {None, 0}, so the caller cannot tell a blocked key
    // from an unknown one.
    return {};
}

// Uses the window's own table; the overload above takes any rows, so it can be tried on a small
// table.
KeyCommand dispatchKey(int key, bool alt, const PanelState& s) {
    return dispatchKey(kTable, key, alt, s);
}

// The conditions of the rows are not asked, so the text is the same whichever panels are open and
// changes only with the switches and the translation.
std::vector<std::string> helpLines(std::span<const CommandRow> table, const HelpSwitches& on,
                                   Translate translate) {
    std::vector<std::string> lines;
    for (const CommandRow& r : table) {
        if (!r.help.english || !shown(r.help.shown, on)) continue;
        // The English text goes along with the key, so translate has something to fall back on. No
        // help line has arguments to fill in, hence the empty list.
        lines.push_back(r.help.key ? translate(r.help.key, r.help.english, {}) : r.help.english);
    }
    return lines;
}

// The names set by hand come first because Qt's differ: it tells Return from Enter and writes PgUp
// and PgDown. These returns do not look at mod, so Return with Mod::Alt is still "Enter".
std::string keyName(int key, Mod mod) {
    if (key == Qt::Key_Return || key == Qt::Key_Enter) return "Enter";
    if (key == Qt::Key_Control) return "Ctrl";
    if (key == Qt::Key_PageUp) return "PageUp";
    if (key == Qt::Key_PageDown) return "PageDown";
    // Qt keeps the modifiers in bits above the key code, so both fit one int: Key_E with
    // AltModifier reads "Alt+E". PortableText keeps the name the same in every language and on
    // every platform.
    const int chord = key | (mod == Mod::Alt ? int(Qt::AltModifier) : 0);
    return QKeySequence(chord).toString(QKeySequence::PortableText).toStdString();
}

void CommandHandlers::on(Command c, Handler h) {
    // The call stands outside the assert, because with NDEBUG the assert and all within it vanish
    // and no handler would be registered. emplace does not replace an entry, so in such a build
    // the first handler stays and a second one is dropped.
    const bool added = handlers_.emplace(c, std::move(h)).second;
    assert(added && "a command has one handler");
    (void)added;
}

// A command without a handler is no error, so a press that gave Command::None simply returns false
// unless a handler was registered for None. Shift is not part of the table and comes in
// separately: Shift+Alt+W arrives as {DeleteEntry, 0} with shift true, and the handler tells the
// two kinds of deletion apart.
bool CommandHandlers::run(const KeyCommand& k, bool shift) const {
    const auto it = handlers_.find(k.command);
    if (it == handlers_.end()) return false;
    it->second({k.number, shift});
    return true;
}

// The order of the tests is the order of closing. With files, filesBottom and textViewer all set,
// successive calls name TextViewer, then FilesBottom, then Files, provided each named panel is
// closed in between. A new panel needs its place here, and helpScrolls counts on Message being
// last.
Popup topPopup(const PanelState& s) {
    if (s.popular) return Popup::Popular;
    if (s.textViewer) return Popup::TextViewer;
    if (s.imageViewer) return Popup::ImageViewer;
    if (s.filesBottom) return Popup::FilesBottom;
    if (s.files) return Popup::Files;
    if (s.info) return Popup::Info;
    if (s.message) return Popup::Message;
    return Popup::None;
}

bool releaseStartsSearch(int key, bool alt, bool explorerOpen) {
    // Alt is listed although alt is tested below, since the flag may already be off when the Alt
    // key itself is released. A key not listed, such as a letter or Delete, starts the search.
    static const int kQuiet[] = {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape,    Qt::Key_Left,
                                 Qt::Key_Up,     Qt::Key_Right, Qt::Key_Down,      Qt::Key_Control,
                                 Qt::Key_Alt,    Qt::Key_Shift, Qt::Key_Backspace, Qt::Key_Home,
                                 Qt::Key_End,    Qt::Key_Space};
    if (alt || explorerOpen) return false;
    // Qt numbers the function keys in sequence, so one range covers F1 to F12.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12) return false;
    return std::find(std::begin(kQuiet), std::end(kQuiet), key) == std::end(kQuiet);
}
