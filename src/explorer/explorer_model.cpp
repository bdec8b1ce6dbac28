#include "explorer/explorer_model.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "base/path_parts.h"
#include "io/own_temp_files.h"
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

    hooks.listing(std::string(withoutTrailingSeparator(folder)));
    listInto(folder);
    showsSearch_ = false;
    order_ = Order::Name;

    int s = 0;
    if (!select.empty()) s = std::max(0, files.indexOf(select));
    filesFolder = std::string(withoutTrailingSeparator(folder));
    dirCaption = filesFolder;
    selectEntry(s);
    if (isFolder(folder)) hooks.addFolder(folder);
    topCaption = itemsCaption(files.count(), hooks.tickMs() - t0, "load");
}

void ExplorerModel::listInto(const std::string& folder) {
    files.clear();
    const std::string prefix = prefixOf(folder);
    ListSink sink(prefix, files, fs, hooks.nowSeconds());
    fs.readFolder(prefix, sink, Follow::Links);  // unreadable: an empty listing

    // Folders first; a group too large to sort keeps the directory's order.
    const int folders = files.partitionFolders();
    const int fileCount = files.count() - folders;
    const NameOrder order = hooks.nameOrder();
    if (folders < kSortedFolders) files.sortByName(0, folders, order);
    if (fileCount < kSortedFiles) files.sortByName(folders, files.count(), order);
}

bool ExplorerModel::applyChanges(const std::vector<std::string>& names) {
    if (names.empty()) return false;
    const std::string prefix = prefixOf(filesFolder);
    // What each changed name is now: a listing would leave out what cannot be stat'ed (gone,
    // or a link to nothing), and so does this.
    struct Now {
        EntryStat st;
        bool exists = false;
        bool seen = false;  // found in the list
    };
    std::unordered_map<std::string_view, Now> now;
    now.reserve(names.size());
    for (const std::string& name : names) {
        Now& n = now[name];
        n.exists = fs.stat(prefix + name, n.st, Follow::Links) == 0;
    }
    bool changed = false;
    std::vector<int> gone;
    for (int i = 0; i < files.count(); ++i) {
        const auto it = now.find(files.name(i));
        if (it == now.end()) continue;
        Now& n = it->second;
        n.seen = true;
        if (!n.exists) {
            gone.push_back(i);
            continue;
        }
        const FilesEntry e = files.entry(i);
        const EntryKind kind = n.st.isFolder ? EntryKind::Folder : EntryKind::File;
        const int64_t size = n.st.isFolder ? 0 : n.st.size;
        if (e.kind == kind && e.size == size && e.time == n.st.mtime) continue;
        files.setStat(i, kind, n.st.size, n.st.mtime);
        changed = true;
    }
    if (!gone.empty()) {
        files.remove(gone);
        changed = true;
    }
    // New names go after the rest; restoreOrder puts them in their place.
    for (const std::string& name : names) {
        Now& n = now[name];
        if (n.seen || !n.exists) continue;
        n.seen = true;
        files.append(prefix, name, n.st.isFolder ? EntryKind::Folder : EntryKind::File, n.st.size,
                     n.st.mtime);
        changed = true;
    }
    if (changed) restoreOrder();
    return changed;
}

void ExplorerModel::restoreOrder() {
    switch (order_) {
        case Order::Name: {
            // As a listing sorts: a group too large to sort keeps its order, new entries last.
            const int folders = files.partitionFolders();
            const int fileCount = files.count() - folders;
            const NameOrder order = hooks.nameOrder();
            if (folders < kSortedFolders) files.sortByName(0, folders, order);
            if (fileCount < kSortedFiles) files.sortByName(folders, files.count(), order);
            break;
        }
        // Stable, so entries of equal size or time do not trade places at every change.
        case Order::Size:
            files.sortBySize(true);
            break;
        case Order::Time:
            files.sortByTime(true);
            break;
    }
}

ExplorerModel::Refresh ExplorerModel::refreshListing(const FolderChanges& changes) {
    if (showsSearch_ || changes.empty()) return Refresh::Nothing;
    const std::string folder = filesFolder;
    if (!isFolder(folder.empty() ? std::string("/") : folder)) {
        std::string up(folderOf(folder));
        while (!up.empty() && !isFolder(up)) up = std::string(folderOf(up));
        loadFolder(up, {});
        return Refresh::FolderGone;
    }
    const int64_t t0 = hooks.tickMs();
    const std::string selected = filesSelected;
    const int index = filesIndex;
    bool changed;
    // Most entries changed: one listing costs less than a look at each.
    if (changes.all || changes.gone || changes.names.size() > size_t(files.count()) / 2 + 100) {
        // Another folder of the same name (the old one went away) is watched afresh.
        if (changes.gone) hooks.listing(folder);
        std::swap(files, previous_);
        listInto(folder);
        if (order_ != Order::Name) restoreOrder();
        changed = !files.sameEntries(previous_);
    } else {
        changed = applyChanges(changes.names);
    }
    // Nothing to show (our own change, listed already): no repaint, so a banner about it stays.
    if (!changed) return Refresh::Nothing;
    int s = files.indexOf(selected);
    if (s < 0) s = std::clamp(index, 0, std::max(0, files.count() - 1));
    setSelection(s, false);  // the view stays where the user left it
    hooks.paint();
    topCaption = itemsCaption(files.count(), hooks.tickMs() - t0, "load");
    return filesSelected == selected ? Refresh::Kept : Refresh::SelectionGone;
}

void ExplorerModel::selectEntry(int i) {
    setSelection(i);
    hooks.showExplorer();
    hooks.paint();
    hooks.selectionChanged();
}

void ExplorerModel::setSelection(int i, bool scroll) {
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
        if (scroll && (i > filesTop + r || i < filesTop)) filesTop = i - 8;
    }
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

void ExplorerModel::sortWith(Order by) {
    if (files.count() < 2) return;
    auto sort = [&] {
        if (by == Order::Size)
            files.sortBySize();
        else
            files.sortByTime();
        order_ = by;
    };
    if (filesIndex != 0) {
        // Back to the listing of filesFolder first, so a search result gives way to it.
        reload();
        sort();
        selectEntry(std::max(0, files.indexOf(filesSelected)));
        return;
    }
    sort();
    selectEntry(0);
}

void ExplorerModel::sortBySize() { sortWith(Order::Size); }

void ExplorerModel::sortByTime() { sortWith(Order::Time); }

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
