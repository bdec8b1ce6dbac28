// The image viewer's keys that reach past it: deleting the picture on show goes through the
// explorer's file operations, so the trash, the undo log and the refusals are the explorer's.
#include "app/form1.h"
#include "base/message.h"
#include "base/path_parts.h"
#include "explorer/file_operations.h"
#include "viewers/image_viewer.h"

void TForm1::DeleteShownImage() {
    ExplorerPane& files = *PanelFiles;
    ImageViewerPane& viewer = *PanelImageViewer;
    const FilesView v = files.filesView();
    if (v.selected.empty() || files.explorer.files.count() == 0 || files.fileOps.busy()) return;
    const std::string name(pathparts::nameOf(v.selected));
    const int index = v.index;
    if (model.settings.deleteToTrashOn()) {
        std::string why;
        if (!files.fileOps.trashEntry(v, why)) {
            if (!why.empty())
                viewer.showNotice(msg("viewer-cannot-trash",
                                      "Cannot move to the trash: {reason}. Close the viewer to "
                                      "delete it for good.",
                                      {{"reason", why}}));
            return;
        }
    } else {
        // For good only at the second press on the same picture, as the explorer's button.
        if (!viewer.armDelete(v.selected)) {
            viewer.showNotice(msg("viewer-press-again-to-delete",
                                  "Press Delete again to delete {name} for good",
                                  {{"name", name}}));
            return;
        }
        files.fileOps.deleteEntry(v, FileOperations::kArmed);
        if (files.explorer.entryKind(v.selected) != EntryKind::Missing) return;
    }
    // The picture after it, else the viewer has nothing left to show.
    if (!viewer.showFirstImageFrom(index)) CloseTopPopup();
}

void TForm1::UndoInViewer() {
    ExplorerPane& files = *PanelFiles;
    const std::string before = files.explorer.filesSelected;
    files.Undo();
    // A picture brought back is selected again: show it.
    const std::string& now = files.explorer.filesSelected;
    if (now != before && isImagePath(now)) PanelImageViewer->OpenImageViewer(now);
}
