#include "browser/key_table.h"

#include <Qt>
#include <algorithm>
#include <iterator>

namespace {

KeyCommand cmd(Command c, int n = 0) { return {c, n}; }
const KeyCommand kNothing{};

}  // namespace

KeyCommand dispatchKey(int key, bool alt, const PanelState& s) {
    // The help on top of everything takes the page keys, unless it has the focus itself.
    const bool helpScrolls = s.helpKey && !s.helpFocused && topPopup(s) == Popup::Message;
    const bool editing = s.info || s.filesBottom;
    // An empty result list shows no link, so no command may act on the one selected before.
    const bool noLinkShown = s.resultEmpty;
    // Clicked into, the text viewer searches with these keys and edits its search box with
    // them; Up and Down still move the explorer behind it.
    if (s.textViewer && s.textViewerFocused && s.textViewerKeys && !s.imageViewer) {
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
            if (editing) return kNothing;
            return s.files ? cmd(Command::ExplorerUp) : kNothing;
        case Qt::Key_Down:
        case Qt::Key_Up: {
            if (editing) return kNothing;
            const bool down = key == Qt::Key_Down;
            if (s.imageViewer) return cmd(down ? Command::NextImage : Command::PreviousImage);
            if (s.files) return cmd(down ? Command::NextEntry : Command::PreviousEntry);
            if (s.resultEmpty) return kNothing;
            return cmd(down ? Command::NextRow : Command::PreviousRow);
        }
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (editing) return kNothing;
            if (s.files) return cmd(Command::OpenEntry);
            return noLinkShown ? kNothing : cmd(Command::OpenSelectedRow);
        case Qt::Key_Home:
        case Qt::Key_End:
            if (helpScrolls) return cmd(key == Qt::Key_Home ? Command::HelpTop : Command::HelpEnd);
            if (editing || !s.files) return kNothing;
            return cmd(key == Qt::Key_Home ? Command::FirstEntry : Command::LastEntry);
        case Qt::Key_F1:
            return cmd(Command::WebSearchBox, 1);
        case Qt::Key_F2:
            return s.files ? cmd(Command::FileDetails) : cmd(Command::WebSearchBox, 2);
        case Qt::Key_F3:
            return cmd(Command::WebSearchBox, 3);
        case Qt::Key_F4:
            return cmd(Command::WebSearchBox, 4);
        case Qt::Key_F5:
            return cmd(s.files ? Command::ReloadFolder : Command::FolderView);
        case Qt::Key_F6:
            return cmd(Command::SettingsView);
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
            if (!helpScrolls) return kNothing;
            return cmd(key == Qt::Key_PageUp ? Command::HelpPageUp : Command::HelpPageDown);
        case Qt::Key_Control:
            // Clicked into, the text is the user's to select and copy: Ctrl is left to its
            // Ctrl+C, Ctrl+A and Ctrl+End there, and Esc or the close button close it (and
            // Ctrl alone on release, where the text takes the focus on open).
            if (s.textViewer && s.textViewerFocused && !s.imageViewer) return kNothing;
            if (s.imageViewer || s.textViewer) return cmd(Command::CloseTopPopup);
            if (editing || !s.files) return kNothing;
            return cmd(Command::OpenViewer);
        default:
            break;
    }
    if (!alt) return kNothing;
    // The explorer's operations act on the list the user sees: not behind a viewer.
    const bool listShown = s.files && !s.imageViewer && !s.textViewer;
    auto onList = [listShown](Command c) { return listShown ? cmd(c) : kNothing; };
    switch (key) {
        case Qt::Key_1:
        case Qt::Key_2:
        case Qt::Key_3:
        case Qt::Key_4:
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
            return s.files ? cmd(Command::MoveEntry) : kNothing;
        case Qt::Key_T:
            return cmd(Command::AddNote);
        case Qt::Key_E:
            return noLinkShown ? kNothing : cmd(Command::EditLink);
        case Qt::Key_Q:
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
    static const int kQuiet[] = {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape,    Qt::Key_Left,
                                 Qt::Key_Up,     Qt::Key_Right, Qt::Key_Down,      Qt::Key_Control,
                                 Qt::Key_Alt,    Qt::Key_Shift, Qt::Key_Backspace, Qt::Key_Home,
                                 Qt::Key_End,    Qt::Key_Space};
    if (alt || explorerOpen) return false;
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12) return false;
    return std::find(std::begin(kQuiet), std::end(kQuiet), key) == std::end(kQuiet);
}
