// TEMPORARY: the table against a copy of the dispatch before it became data, over every key
// and every state of the panels.
#include <gtest/gtest.h>

#include <Qt>
#include <algorithm>
#include <iterator>

#include "browser/key_table.h"

namespace old_dispatch {

KeyCommand cmd(Command c, int n = 0) { return {c, n}; }
const KeyCommand kNothing{};

// The decision runs in three stages and the first return wins: keys left to a focused text viewer,
// then keys that mean the same with or without Alt, then the letters and digits that need Alt.
// Inside a case the order of the ifs is the priority of the panels, so swapping two of them
// changes the answer when both panels are open. The table is held to equal results, so a change of
// behaviour here needs the same change there.
KeyCommand oldDispatchKey(int key, bool alt, const PanelState& s) {
    // The help on top of everything takes the page keys, unless it has the focus itself.
    const bool helpScrolls = s.helpKey && !s.helpFocused && topPopup(s) == Popup::Message;
    // With the editor or the file details open, the keys that move through a list or open its
    // entries return nothing. The function keys and the Alt commands other than Alt+Q do not look
    // at this, so Alt+R with files and info both set still gives RenameEntry.
    const bool editing = s.info || s.filesBottom;
    // An empty result list shows no link, so no command may act on the one selected before.
    const bool noLinkShown = s.resultEmpty;
    // Clicked into, the text viewer searches with these keys and edits its search box with
    // them; Up and Down still move the explorer behind it.
    if (s.textViewer && s.textViewerFocused && s.textViewerKeys && !s.imageViewer) {
        // Returning nothing leaves the key to the focused text. The default only breaks, so any
        // other key goes on to the general switch: F1 still searches the web and Down still gives
        // NextEntry while the explorer is open. Ctrl is not in this list because its own case
        // below handles the focused text, even with textViewerKeys off.
        switch (key) {
            case Qt::Key_Escape:
            case Qt::Key_Return:
            case Qt::Key_Enter:
            case Qt::Key_F3:
            case Qt::Key_Backspace:
            case Qt::Key_Left:
            case Qt::Key_Right:
            case Qt::Key_Home:
            case Qt::Key_End:
                return kNothing;
            default:
                break;
        }
    }
    // alt is not looked at in this switch, so Alt+Enter acts as Enter and Alt+F1 as F1. A key that
    // has a case here never reaches the Alt switch further down.
    switch (key) {
        case Qt::Key_Escape:
            return cmd(Command::CloseTopPopup);
        case Qt::Key_Right:
            if (editing || s.imageViewer) return kNothing;
            return s.selectedIsDir ? cmd(Command::OpenFromLink) : kNothing;
        case Qt::Key_Left:
            if (editing || s.imageViewer) return kNothing;
            return s.files ? cmd(Command::HideExplorer) : kNothing;
        case Qt::Key_Backspace:
            // Unlike the Left and Right cases, this one does not ask about the image viewer: with
            // files and imageViewer both set, Backspace still gives ExplorerUp.
            if (editing) return kNothing;
            return s.files ? cmd(Command::ExplorerUp) : kNothing;
        case Qt::Key_Down:
        case Qt::Key_Up: {
            if (editing) return kNothing;
            const bool down = key == Qt::Key_Down;
            // The image viewer has to be asked before the explorer, as both flags can be set at
            // once. With files and imageViewer set, Down gives NextImage; tested the other way
            // round it would give NextEntry.
            if (s.imageViewer) return cmd(down ? Command::NextImage : Command::PreviousImage);
            if (s.files) return cmd(down ? Command::NextEntry : Command::PreviousEntry);
            // An empty result list matters only once the explorer is ruled out, since the explorer
            // moves through entries of its own.
            if (s.resultEmpty) return kNothing;
            return cmd(down ? Command::NextRow : Command::PreviousRow);
        }
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (editing) return kNothing;
            // The explorer comes before the check for a shown link: with files and resultEmpty
            // both set, Enter still opens the entry.
            if (s.files) return cmd(Command::OpenEntry);
            return noLinkShown ? kNothing : cmd(Command::OpenSelectedRow);
        case Qt::Key_Home:
        case Qt::Key_End:
            // The help takes these keys only while it is the top popup. With message and files
            // both set, topPopup gives Files, helpScrolls is false, and Home falls through to
            // FirstEntry.
            if (helpScrolls) return cmd(key == Qt::Key_Home ? Command::HelpTop : Command::HelpEnd);
            if (editing || !s.files) return kNothing;
            return cmd(key == Qt::Key_Home ? Command::FirstEntry : Command::LastEntry);
        case Qt::Key_F1:
            return cmd(Command::WebSearchBox, 1);
        case Qt::Key_F2:
            // F2 is the one web search key that changes meaning in the explorer, where it opens
            // the file details. F1, F3 and F4 keep their search there.
            return s.files ? cmd(Command::FileDetails) : cmd(Command::WebSearchBox, 2);
        case Qt::Key_F3:
            return cmd(Command::WebSearchBox, 3);
        case Qt::Key_F4:
            return cmd(Command::WebSearchBox, 4);
        case Qt::Key_F5:
            return cmd(s.files ? Command::ReloadFolder : Command::FolderView);
        case Qt::Key_F6:
            return cmd(Command::SettingsView);
        // The four key codes are consecutive, so the distance from F7 plus one is the number of
        // the program: F7 gives 1, F9 gives 3 and F10 gives 4. An open image viewer does not stop
        // these keys, while an open text viewer does.
        case Qt::Key_F7:
        case Qt::Key_F8:
        case Qt::Key_F9:
        case Qt::Key_F10:
            // The image viewer shows the selected entry; the text viewer need not (Up and
            // Down move the list behind it).
            return s.files && s.openWithOn && !s.textViewer
                       ? cmd(Command::OpenWith, key - Qt::Key_F7 + 1)
                       : kNothing;
        case Qt::Key_F11:
            return cmd(Command::ResizeToggle);
        case Qt::Key_F12:
            return s.helpKey ? cmd(Command::ToggleHelp) : kNothing;
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            // Without a help panel to scroll, the page keys give no command, also in the explorer.
            if (!helpScrolls) return kNothing;
            return cmd(key == Qt::Key_PageUp ? Command::HelpPageUp : Command::HelpPageDown);
        case Qt::Key_Control:
            // Clicked into, the text is the user's to select and copy: Ctrl is left to its
            // Ctrl+C, Ctrl+A and Ctrl+End there, and Esc or the close button close it (and
            // Ctrl alone on release, where the text takes the focus on open).
            if (s.textViewer && s.textViewerFocused && !s.imageViewer) return kNothing;
            // Closing comes before the check of editing, so Ctrl closes a viewer even while the
            // editor is open. Only with no viewer open does Ctrl mean opening one, and then it
            // needs the explorer and no editing.
            if (s.imageViewer || s.textViewer) return cmd(Command::CloseTopPopup);
            if (editing || !s.files) return kNothing;
            return cmd(Command::OpenViewer);
        default:
            break;
    }
    // Everything below needs Alt. A plain letter or digit ends here without a command, so D alone
    // does nothing while Alt+D gives AddFolder.
    if (!alt) return kNothing;
    // The explorer's operations act on the list the user sees: not behind a viewer.
    const bool listShown = s.files && !s.imageViewer && !s.textViewer;
    // Wraps the shared condition for the explorer commands, so that each case below names just its
    // command. Neither editing nor an empty result list counts here.
    auto onList = [listShown](Command c) { return listShown ? cmd(c) : kNothing; };
    switch (key) {
        case Qt::Key_1:
        case Qt::Key_2:
        case Qt::Key_3:
        case Qt::Key_4:
            // The digit keys have consecutive codes, so subtracting Key_0 yields the number on the
            // key: Alt+3 gives {WebSearchClipboard, 3}.
            return cmd(Command::WebSearchClipboard, key - Qt::Key_0);
        case Qt::Key_D:
            return cmd(Command::AddFolder);
        case Qt::Key_F:
            return cmd(Command::AddFile);
        case Qt::Key_C:
            return noLinkShown ? kNothing : cmd(Command::ResetCount);
        case Qt::Key_X:
            return noLinkShown ? kNothing : cmd(Command::OpenAndRemove);
        case Qt::Key_Z:
            // Moving asks only for the explorer and does not go through onList, so Alt+Z also
            // answers while a viewer covers the list.
            return s.files ? cmd(Command::MoveEntry) : kNothing;
        case Qt::Key_T:
            return cmd(Command::AddNote);
        case Qt::Key_E:
            return noLinkShown ? kNothing : cmd(Command::EditLink);
        case Qt::Key_Q:
            // All three conditions are needed for a deletion: the tag field has the focus, the
            // editor is open, and the result list still shows a link. A focus flag left set after
            // the editor has closed is not enough.
            return s.memoTagFocused && s.info && !noLinkShown ? cmd(Command::DeleteLink) : kNothing;
        case Qt::Key_J:
            return cmd(Command::ExportJpeg);
        case Qt::Key_K:
            return cmd(Command::ExportPng);
        case Qt::Key_P:
            return cmd(Command::PopularTags);
        case Qt::Key_M:
            return cmd(Command::RandomImage);
        case Qt::Key_I:
            return s.importExportOn ? cmd(Command::ImportBookmarks) : kNothing;
        case Qt::Key_O:
            return s.importExportOn ? cmd(Command::ExportBookmarks) : kNothing;
        case Qt::Key_U:
            return s.imageViewer ? kNothing : cmd(Command::Undo);
        case Qt::Key_L:
            return cmd(Command::CreateMenuEntry);
        case Qt::Key_V:
            return s.ownLinesHidden ? cmd(Command::TranslationView) : kNothing;
        case Qt::Key_R:
            return onList(Command::RenameEntry);
        case Qt::Key_W:
            return onList(Command::DeleteEntry);
        case Qt::Key_N:
            return onList(Command::NewFolder);
        case Qt::Key_A:
            return onList(Command::NewFile);
        case Qt::Key_H:
            return onList(Command::DigestEntry);
        case Qt::Key_B:
            return onList(Command::BookmarkEntry);
        // On the list the user sees, not behind a viewer.
        case Qt::Key_Y:
            return s.files && !s.imageViewer && !s.textViewer ? cmd(Command::CopyEntry) : kNothing;
        default:
            return kNothing;
    }
}
}  // namespace old_dispatch

// Compares both dispatchers over 100 key codes, Alt up and down, and every combination of 17
// flags: 100 * 2 * 131072 = 26214400 comparisons. Anything slow added to the inner loop is paid
// for that many times.
TEST(TableMatchesOldDispatch, EveryKeyEveryState) {
    std::vector<int> keys;
    // The loops walk ranges of key codes, not lists of names, so codes between the named keys are
    // tried too. F13 is included as a function key without a case of its own, for which both sides
    // must agree on nothing.
    for (int k = Qt::Key_Escape; k <= Qt::Key_PageDown; ++k) keys.push_back(k);
    for (int k = Qt::Key_F1; k <= Qt::Key_F13; ++k) keys.push_back(k);
    for (int k = Qt::Key_Shift; k <= Qt::Key_Alt; ++k) keys.push_back(k);
    for (int k = Qt::Key_Space; k <= Qt::Key_Z; ++k) keys.push_back(k);
    // Pointers to members let the loop below set any flag by its index. The position in this list
    // is also the bit number in a failure message, and a flag left out of the list would keep its
    // default in every state tried.
    bool PanelState::*flags[] = {
        &PanelState::popular,        &PanelState::textViewer,    &PanelState::textViewerFocused,
        &PanelState::textViewerKeys, &PanelState::imageViewer,   &PanelState::filesBottom,
        &PanelState::files,          &PanelState::info,          &PanelState::message,
        &PanelState::memoTagFocused, &PanelState::selectedIsDir, &PanelState::resultEmpty,
        &PanelState::importExportOn, &PanelState::openWithOn,    &PanelState::ownLinesHidden,
        &PanelState::helpKey,        &PanelState::helpFocused};
    const int n = sizeof flags / sizeof flags[0];
    long checked = 0, differ = 0;
    for (long bits = 0; bits < (1L << n); ++bits) {
        PanelState s;
        // Bit i of the counter becomes flags[i]. For bits = 5, binary 101, popular and
        // textViewerFocused are set and the other fifteen flags are clear.
        for (int i = 0; i < n; ++i) s.*flags[i] = (bits >> i) & 1;
        for (int k : keys)
            for (bool alt : {false, true}) {
                ++checked;
                const KeyCommand want = old_dispatch::oldDispatchKey(k, alt, s);
                const KeyCommand got = dispatchKey(k, alt, s);
                // differ++ runs only on a mismatch, so it counts each one, while the message is
                // limited to the first 20. One wrong rule can differ in thousands of states and
                // would otherwise flood the output. Key and state print in hex: state 40 is bit 6,
                // files alone.
                if (got != want && differ++ < 20)
                    ADD_FAILURE() << std::hex << "key " << k << " alt " << alt << " state " << bits
                                  << std::dec << ": " << int(got.command) << "/" << got.number
                                  << " want " << int(want.command) << "/" << want.number;
            }
    }
    EXPECT_EQ(differ, 0) << "of " << checked;
}

namespace old_help {
// The comparison is by exact text and order. A line of a single space is a blank line, and
// neighbouring literals without a comma between them form one line, as with the zoom keys.
const char* const kOldHelpLines[] = {
    "Hyperlinks from your clipboard will be added to bookmarks automatically.",
    "You can tag or delete them later.",
    " ",
    "\"Hot Corner\" is the top center of your screen. Not really a corner.",
    "Move your mouse to the top center to quickly restore the program.",
    "You can disable it in settings.",
    " ",
    "BOOKMARKS HOTKEYS:",
    "F1-F4 = Internet search from the search box",
    "Alt+1..4 = Internet search from your clipboard",
    "You can modify your search engines in settings",
    "F5 = show only folders",
    "F6 = show settings",
    "Alt+E = edit link",
    "Alt+Q = delete link (only while editing)",
    "Alt+D = add folder to bookmarks",
    "Alt+F = add file to bookmarks",
    "Alt+T = add text (.text)",
    "Alt+X = open link and remove it from the bookmarks",
    "Alt+C = reset link counter",
    "Alt+P = show the most popular tags",
    "ESC = start searching / close popup windows",
    "ENTER = open selected link",
    "ENTER (while editing) = rename link / tag",
    "Mouse wheel click = open selected link",
    "F11 = resize window",
    " ",
    "SEARCH SUFFIXES:",
    "-f = File search. Example: filename-f",
    " ",
    "FILE EXPLORER HOTKEYS:",
    "F2 = rename file / folder",
    "F5 = reload folder",
    "Alt+J = resize and save image as JPG (size %, quality 10-100)",
    "Alt+K = resize and save image as PNG (size %)",
    "Alt+Z = move file",
    "Alt+R = rename file / folder",
    "Alt+W = move to the trash (if on in settings); Shift+Alt+W = delete for good (press twice)",
    "Alt+N = new folder",
    "Alt+A = new file",
    "Alt+H = MD5 digest of the file",
    "Alt+B = add file / folder to bookmarks",
    "Alt+U = undo the last file operation, link deletion or link edit",
    "Alt+L = add this program to the desktop's menu (murrowen --remove-menu-entry removes it)",
    "Alt+Y = copy file / folder into another folder",
    "Left and Right arrows = show / hide the file explorer (when a folder is selected)",
    "Ctrl = open image viewer (when an image is selected)",
    "ENTER = open selected file / folder",
    "ENTER (while editing) = rename file / folder",
    "Mouse wheel click = open selected file / open image viewer",
    " ",
    "IMAGE VIEWER HOTKEYS:",
    "Click on the left / right side of the image = previous / next image",
    "UP / DOWN keys = previous / next image",
    "Right mouse button = show random image",
    "Alt+M = show random image",
    "Mouse wheel click = close image viewer",
    "Z = fit / 1:1 around the mouse pointer; + / - = zoom in / out; Ctrl+wheel = zoom (if on in "
    "settings)",
    "Drag, Left / Right, W / A / S / D = move the zoomed image",
    "R / L = turn right / left; Alt+S = save the turn into the JPEG file",
    "Space = pause / play an animation (GIF, WebP); . (period) = its next frame",
    "Delete = move to the trash (if on in settings; else press twice to delete for good); Alt+U = "
    "undo",
    " ",
    "TEXT VIEWER HOTKEYS (after a click into the text):",
    "/ or Ctrl+F = search (in the box: Ctrl+I = any case, Ctrl+R = regular expression)",
    "n, ENTER, F3 = next match; N, Shift+ENTER, Shift+F3 = previous match",
    "l = list of matching lines (ENTER or click shows the line)",
    "g / G = start / end of the file; : or Ctrl+G = go to line number",
    "F = follow the end of a growing file",
    "ESC = stop the search / clear the marks / close the text viewer",
    " ",
    "Murrowen comes with no warranty; use it at your own risk.",
};
const char* const kTransfer[3] = {
    "Alt+I = import bookmarks (a browser's bookmark file or profile)",
    "Alt+O = export bookmarks to a file browsers import",
    "Drop a link, a file, a folder or a bookmark file onto the window to add it",
};
std::vector<std::string> oldHelp(bool transferKeys, bool openWithKeys, bool translationsKey,
                                 bool helpKey) {
    // Works on a fresh copy, as each combination of switches inserts different lines.
    std::vector<std::string> lines(std::begin(kOldHelpLines), std::end(kOldHelpLines));
    auto after = [&](const char* l) {
        auto it = std::find(lines.begin(), lines.end(), l);
        return it == lines.end() ? lines.end() : it + 1;
    };
    // This has to run first because 26 is an index into the unchanged list, where it is the blank
    // line after F11. With the translations line already inserted, index 26 would be the F11 line
    // itself and the three lines would land above it. Adding i keeps them in their own order.
    if (transferKeys)
        for (int i = 0; i < 3; ++i) lines.insert(lines.begin() + 26 + i, kTransfer[i]);
    if (openWithKeys)
        lines.insert(after("Alt+Z = move file"),
                     "F7-F10 = open the selected file / folder with the program of the settings "
                     "Open-With-1..4");
    if (translationsKey)
        lines.insert(after("F6 = show settings"),
                     "Alt+V or a right click on Settings = show display texts (translations)");
    // Inserted after the transfer lines, yet directly below F11, so it ends up above them: F11,
    // F12, Alt+I, Alt+O, Drop.
    if (helpKey)
        lines.insert(after("F11 = resize window"),
                     "F12 = show / hide this help; PageUp / PageDown / Home / End scroll it");
    return lines;
}
// Has the signature helpLines expects of a translation but returns the English text untouched, so
// loaded translations cannot influence the comparison.
std::string english(std::string_view, std::string_view e, std::initializer_list<MessageArg>) {
    return std::string(e);
}
}  // namespace old_help

TEST(TableMatchesOldHelp, EverySwitch) {
    // Four switches give 16 combinations, one bit each. For bits = 5, transferKeys and
    // translationsKey are on; the number is printed on failure to tell which combination differs.
    for (int bits = 0; bits < 16; ++bits) {
        HelpSwitches on;
        on.transferKeys = bits & 1;
        on.openWithKeys = bits & 2;
        on.translationsKey = bits & 4;
        on.helpKey = bits & 8;
        EXPECT_EQ(
            helpLines(commandTable(), on, old_help::english),
            old_help::oldHelp(on.transferKeys, on.openWithKeys, on.translationsKey, on.helpKey))
            << bits;
    }
}
