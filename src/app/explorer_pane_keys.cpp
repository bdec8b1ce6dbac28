// The explorer's operations by key and its undo. Each calls the operation itself, never a
// button's handler.
#include "app/explorer_pane.h"
#include "base/message.h"
#include "base/path_parts.h"
#include "text/text.h"

using text::qs;

void ExplorerPane::RenameByPrompt() {
    if (isHidden()) return;
    fileOps.renameByPrompt(filesView());
}

bool ExplorerPane::permanentDeleteAllowed() {
    if (explorer.entryAt(explorer.filesSelected).kind != EntryKind::Folder) return true;
    // A tree is deleted for good only once counted, and only up to the size the button allows.
    return detailsShown() && totalsJob->done() && totalsJob->totals().bytes <= kDeletableTreeBytes;
}

void ExplorerPane::DeleteByKey(bool forGood) {
    if (isHidden() || fileOps.busy()) return;
    const FilesView v = filesView();
    // An empty list selects the listed folder itself; a key never deletes the folder it is in.
    if (v.selected.empty() || explorer.files.count() == 0) return;
    const std::string name(pathparts::nameOf(v.selected));
    if (!forGood && env_.settings.deleteToTrashOn()) {
        std::string why;
        if (fileOps.trashEntry(v, why) || why.empty()) return;
        notice(msg("cannot-trash-key-again",
                   "Cannot move to the trash: {reason}. Shift+Alt+W deletes for good.",
                   {{"reason", why}}));
        return;
    }
    // For good: the details panel's delete button is armed by the first press, as by a first
    // click, and the second press deletes. The panel shows what is about to go.
    const bool armed =
        detailsShown() && text::str(PanelFilesDel->caption()) == FileOperations::kArmed;
    if (!armed) {
        ShowFileDetails();
        PanelFilesDel->setCaption(qs(FileOperations::kArmed));
        notice(msg("press-again-to-delete", "Press the key again to delete {name} for good",
                   {{"name", name}}));
        return;
    }
    if (!permanentDeleteAllowed()) {
        notice(totalsJob->done() ? msg("too-large-to-delete", "Too large to delete for good here")
                                 : msg("still-counting", "The folder is still being counted"));
        return;
    }
    PanelFilesDel->setCaption(qs(fileOps.deleteEntry(v, FileOperations::kArmed)));
}

void ExplorerPane::NewFolder() {
    if (isHidden()) return;
    fileOps.newFolder(filesView());
}

void ExplorerPane::NewFile() {
    if (isHidden()) return;
    fileOps.newFile(filesView());
}

void ExplorerPane::Digest() {
    if (isHidden()) return;
    fileOps.digest(filesView());
}

void ExplorerPane::Bookmark() {
    if (isHidden() || fileOps.busy() || explorer.filesSelected.empty()) return;
    const std::string path = explorer.filesSelected;
    switch (explorer.entryAt(path).kind) {
        case EntryKind::File:
            fileOps.addToBookmarks(filesView());
            break;
        case EntryKind::Folder:
            emit folderToBookmark(path);
            break;
        default:
            return;
    }
    notice(msg("added-to-bookmarks", " Added to bookmarks: {name}",
               {{"name", std::string(pathparts::nameOf(path))}}));
}

void ExplorerPane::Undo() {
    // A refusal while the explorer is hidden shows on the link list instead.
    noticesOut_ = true;
    fileOps.undo();
    noticesOut_ = false;
}

void ExplorerPane::rememberLinkDeletion(const std::string& line) {
    UndoStep s;
    s.kind = UndoStep::Kind::LinkDeleted;
    s.line = line;
    fileOps.undoLog.record(std::move(s));
}

void ExplorerPane::rememberLinkEdit(const std::string& before, const std::string& after) {
    UndoStep s;
    s.kind = UndoStep::Kind::LinkEdited;
    s.line = before;
    s.edited = after;
    fileOps.undoLog.record(std::move(s));
}
