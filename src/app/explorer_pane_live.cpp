// The listed folder kept current: changes made by other programs show without F5.
#include <QShowEvent>
#include <QTimer>

#include "app/explorer_pane.h"
#include "explorer/size_text.h"
#include "text/text.h"

void ExplorerPane::LiveRefresh() {
    if (!folderWatch->pending()) return;
    // Switched off in the settings view since the folder was listed.
    if (!env_.settings.liveFoldersOn()) {
        folderWatch->unwatch();
        return;
    }
    // Search results, or a folder left meanwhile: not the listing these changes are about.
    // They wait; listing the folder again starts afresh anyway.
    if (!explorer.listsFolder(folderWatch->folder())) return;
    if (isHidden()) return;  // caught up in showEvent
    const int64_t t0 = explorer.hooks.tickMs();
    // A press that may still become a drag holds on to its entry, wherever that moves.
    const std::string pressed =
        explorer.files.valid(dragIndex_) ? std::string(explorer.files.entry(dragIndex_).path) : "";
    const ExplorerModel::Refresh r = explorer.refreshListing(folderWatch->takeChanges());
    if (!pressed.empty()) dragIndex_ = explorer.files.indexOf(pressed);
    switch (r) {
        case ExplorerModel::Refresh::Nothing:
            break;
        case ExplorerModel::Refresh::FolderGone:
            syncExplorer();  // listed as usual: the hooks did the rest
            break;
        case ExplorerModel::Refresh::SelectionGone:
            // The entry the details panel was about went away with it.
            MemoRenameFile->setText(displayText(explorer.renameText));
            PanelFilePath->setCaption(displayText(explorer.pathCaption));
            closeDetails();
            syncExplorer();
            break;
        case ExplorerModel::Refresh::Kept:
            syncExplorer();
            // The size of the file the details panel shows may have changed; a progress line
            // over it, or a folder count, stays.
            if (detailsShown() && progressPanel_ != PanelFilesAction) {
                const EntryInfo e = explorer.entryAt(explorer.filesSelected);
                if (e.kind == EntryKind::File)
                    PanelFilesAction->setCaption(text::qs(fileSizeCaption(e.size)));
            }
            break;
    }
    // A folder that takes long to look at is looked at less often, so the window stays free.
    const int64_t took = explorer.hooks.tickMs() - t0;
    folderWatch->setDelay(FolderWatch::delayAfter(took));
}

void ExplorerPane::showEvent(QShowEvent* event) {
    Panel::showEvent(event);
    // Not from inside the show: that may be a listing half done.
    if (folderWatch->pending()) QTimer::singleShot(0, this, [this] { LiveRefresh(); });
}
