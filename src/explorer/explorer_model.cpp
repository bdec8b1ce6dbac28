#include "explorer/explorer_model.h"

#include <unistd.h>

#include <cmath>

#include "base/path_parts.h"
#include "explorer/own_temp_files.h"
#include "text/text.h"

using namespace pathparts;

namespace {

// The prefix every entry path of a folder starts with: the folder and one separator.
std::string prefixOf(std::string_view folder) {
    std::string p(folder);
    if (p.empty() || p.back() != '/') p += '/';
    return p;
}

// Straight into the list: one arena append per entry. A temporary file of ours left behind
// by a killed export or move is removed instead of listed (only a hidden name of our own
// pattern costs a look more).
class ListSink : public FolderSink {
public:
    ListSink(const std::string& prefix, FilesList& list, FileSystem& fs, int64_t now)
        : prefix_(prefix), list_(list), fs_(fs), now_(now) {}
    void entry(std::string_view name, const EntryStat& st) override {
        if (name[0] == '.' && !st.isFolder &&
            removeIfStaleTemp(fs_, prefix_, name, now_, static_cast<uint32_t>(::geteuid())))
            return;
        list_.append(prefix_, name, st.isFolder ? EntryKind::Folder : EntryKind::File, st.size,
                     st.mtime);
    }

private:
    const std::string& prefix_;
    FilesList& list_;
    FileSystem& fs_;
    int64_t now_;
};

// Only the names that contain the upper-cased pattern, compared upper-cased.
class SearchSink : public FolderSink {
public:
    SearchSink(const std::string& prefix, std::string_view upperPattern, std::string& scratch,
               FilesList& list)
        : prefix_(prefix), pattern_(upperPattern), scratch_(scratch), list_(list) {}
    void entry(std::string_view name, const EntryStat& st) override {
        scratch_.clear();
        text::appendUpper(name, scratch_);
        if (std::string_view(scratch_).find(pattern_) == std::string_view::npos) return;
        list_.append(prefix_, name, st.isFolder ? EntryKind::Folder : EntryKind::File, st.size,
                     st.mtime);
    }

private:
    const std::string& prefix_;
    std::string_view pattern_;
    std::string& scratch_;
    FilesList& list_;
};

std::string itemsCaption(int n, int64_t ms, const char* what) {
    return "   " + std::to_string(n) + " items   /   " + std::to_string(ms) + " ms to " + what +
           "   ";
}

}  // namespace

void ExplorerModel::loadFolder(const std::string& folderArg, const std::string& selectArg) {
    // Either may be one of our own fields, which change on the way.
    const std::string folder = folderArg;
    const std::string select = selectArg;
    const int64_t t0 = hooks.tickMs();

    files.clear();
    showsSearch_ = false;
    const std::string prefix = prefixOf(folder);
    ListSink sink(prefix, files, fs, hooks.nowSeconds());
    fs.readFolder(prefix, sink, Follow::Links);  // unreadable: an empty listing

    // Folders first; a group too large to sort keeps the directory's order.
    const int folders = files.partitionFolders();
    const int fileCount = files.count() - folders;
    const NameOrder order = hooks.nameOrder();
    if (folders < kSortedFolders) files.sortByName(0, folders, order);
    if (fileCount < kSortedFiles) files.sortByName(folders, files.count(), order);

    int s = 0;
    if (!select.empty()) s = std::max(0, files.indexOf(select));
    filesFolder = std::string(withoutTrailingSeparator(folder));
    dirCaption = filesFolder;
    selectEntry(s);
    if (isFolder(folder)) hooks.addFolder(folder);
    topCaption = itemsCaption(files.count(), hooks.tickMs() - t0, "load");
}

void ExplorerModel::selectEntry(int i) {
    if (files.empty()) {
        filesSelected = filesFolder;
        filesSelectedDir = std::string(folderWithSeparator(filesFolder));
        renameText = std::string(nameOf(filesFolder));
        pathCaption = filesSelected;
        filesIndex = -1;
    } else {
        const int count = files.count();
        if (i > count - 1)
            i = 0;
        else if (i < 0)
            i = count - 1;
        const FilesEntry e = files.entry(i);
        filesSelected = std::string(e.path);
        filesSelectedDir = std::string(folderWithSeparator(e.path));
        renameText = std::string(nameOf(e.path));
        pathCaption = filesSelected;
        filesIndex = i;
        // nearbyint rounds halves to even; the painter clamps filesTop afterwards.
        const int r = int(std::nearbyint(visibleRows * 0.9));
        if (i > filesTop + r || i < filesTop) filesTop = i - 8;
    }
    hooks.showExplorer();
    hooks.paint();
    hooks.selectionChanged();
}

void ExplorerModel::searchFiles(std::string_view pattern) {
    const LinkList* links = hooks.links();
    if (!links || links->size() <= 10) return;
    const int64_t t0 = hooks.tickMs();
    const std::string upperPattern = text::toUpper(pattern);

    files.clear();
    showsSearch_ = true;
    for (int i = 0; i < links->size(); ++i) {
        const std::string_view line = links->line(i);
        if (fieldOf(line, 1) != ".dir") continue;
        const std::string folder(fieldOf(line, 0));
        if (!isFolder(folder)) continue;
        const std::string prefix = prefixOf(folder);
        SearchSink sink(prefix, upperPattern, upperName_, files);
        fs.readFolder(prefix, sink, Follow::Links);
    }
    // Results from many folders are of little use in the order the directories gave them;
    // with numbers read as numbers they come by folder, then by name.
    if (hooks.nameOrder() == NameOrder::Natural) files.sortByName(0, -1, NameOrder::Natural);
    selectEntry(0);
    topCaption = itemsCaption(files.count(), hooks.tickMs() - t0, "find");
}

void ExplorerModel::openFromLink(const FavRecord& link) {
    if (link.tag != ".dir") {
        hooks.hideExplorer();
        return;
    }
    switch (entryKind(link.path)) {
        case EntryKind::Folder:
            loadFolder(link.path, filesSelected);
            break;
        case EntryKind::File:
            loadFolder(std::string(folderOf(link.path)), link.path);
            break;
        case EntryKind::Missing:
            break;
    }
}

void ExplorerModel::sortWith(void (FilesList::*sort)()) {
    if (files.count() < 2) return;
    if (filesIndex != 0) {
        // Back to the listing of filesFolder first, so a search result gives way to it.
        reload();
        (files.*sort)();
        selectEntry(std::max(0, files.indexOf(filesSelected)));
        return;
    }
    (files.*sort)();
    selectEntry(0);
}

void ExplorerModel::sortBySize() { sortWith(&FilesList::sortBySize); }

void ExplorerModel::sortByTime() { sortWith(&FilesList::sortByTime); }

bool ExplorerModel::goUp() {
    const std::string up =
        filesSelected == filesFolder ? filesFolder : std::string(folderOf(filesSelected));
    const std::string parent(folderOf(up));
    // "" is the root, which the disk knows as "/".
    if (!isFolder(parent.empty() ? std::string("/") : parent)) return false;
    loadFolder(parent, up);
    return true;
}

ExplorerModel::Activation ExplorerModel::activateSelected() {
    switch (entryKind(filesSelected.empty() ? std::string("/") : filesSelected)) {
        case EntryKind::Folder:
            loadFolder(filesSelected, {});
            return Activation::Entered;
        case EntryKind::File:
            return Activation::OpenDocument;
        case EntryKind::Missing:
            break;
    }
    return Activation::Nothing;
}

QString displayText(std::string_view bytes) { return text::qs(bytes); }
