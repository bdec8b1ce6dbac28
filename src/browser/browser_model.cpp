#include "browser/browser_model.h"

#include <QFileInfo>
#include <cmath>

#include "links/link_file.h"
#include "links/message_translations.h"
#include "text/text.h"

BrowserModel::BrowserModel() {
    hooks.isFolder = [](const std::string& p) { return QFileInfo(text::qs(p)).isDir(); };
    hooks.isFile = [](const std::string& p) { return QFileInfo(text::qs(p)).isFile(); };
}

bool BrowserModel::loadLinks() {
    // Saves killed half-way leave their temporary files behind; a minute is far longer than
    // any save in flight takes.
    removeStaleTempFiles(linkFilePath, hooks.now().toSecsSinceEpoch());
    const LoadResult::Status status = linkFile.load(linkFilePath, links, lastError);
    // Messages speak the language of the file just read, and only of that one.
    useMessageTranslations(links);
    if (status != LoadResult::Loaded) return status == LoadResult::Missing;
    // The rows named lines of the old arena, which the new content replaced.
    results.clear();
    sortLinks();
    return true;
}

bool BrowserModel::saveLinks() {
    bool saved = true;
    if (!links.empty()) {
        const LinkFileSync::Outcome o = linkFile.save(linkFilePath, links);
        // Another writer's lines came in: the rows named lines of the list that was replaced.
        if (o.merged) results.clear();
        if (!o.error.empty()) {
            saved = false;
            lastError = o.error;
            hooks.saveFailed(o.error);
        }
    }
    // A change that could not be written still shows: it lives on in memory.
    memoPath.clear();
    memoTag.clear();
    // The order differs from the last sort's only by the changed lines (a merge replaced the
    // list, which then sorts whole).
    resort(false);
    return saved;
}

bool BrowserModel::takeInOutsideChanges() {
    bool changed = false;
    const LinkFileSync::Outcome o = linkFile.takeIn(linkFilePath, links, changed);
    if (!o.error.empty()) {
        lastError = o.error;
        hooks.saveFailed(o.error);
    }
    if (!changed) return false;
    useMessageTranslations(links);
    results.clear();
    sortLinks();
    return true;
}

void BrowserModel::sortLinks() { resort(true); }

void BrowserModel::resort(bool whole) {
    if (!sortKey) sortKey = SortKey::DateA;
    const SortKey key = *sortKey;
    std::string remembered;
    const bool byPath = key == SortKey::Path;
    if (byPath && links.valid(selectedLink)) remembered = links.line(selectedLink);
    if (whole)
        ::sortLinks(links, key, hooks.random());
    else
        placeChangedLines(links, key, hooks.random());
    searchLinks(searchText);
    selectRow(byPath ? rowOfLine(remembered) : 0);
    labels = sortLabels(links, key);
}

void BrowserModel::searchLinks(std::string_view textIn) {
    const std::string trimmed(text::trimControl(textIn));
    searchText = trimmed;
    if (trimmed.empty() || trimmed == "Search") {
        results.assign(links, links.slotOrder());
        selectRow(selectedRow);
        return;
    }
    if (trimmed.size() < 3 || links.size() <= 5) return;
    if (trimmed.ends_with("-f")) {
        std::string_view rest = std::string_view(trimmed).substr(0, trimmed.size() - 2);
        // A space before the "-f" goes with it.
        if (!rest.empty() && rest.back() == ' ') rest.remove_suffix(1);
        hooks.fileSearch(std::string(rest));
        return;
    }
    const std::string needle = text::toUpper(trimmed);
    const std::vector<int> hits = links.indexesContaining(needle);
    BigVector<LinkList::Slot> rows(hits.size());
    for (size_t k = 0; k < hits.size(); ++k) rows[k] = links.slotAt(hits[k]);
    results.assign(links, std::move(rows));
    if (!results.empty())
        selectRow(0);
    else
        hooks.paint();
    countCaption =
        "[ESC] [X] " + links.translate("items-found") + ": " + std::to_string(results.size());
}

void BrowserModel::selectRow(int row) {
    if (results.empty()) return;
    const int last = resultCount() - 1;
    if (row > last)
        row = 0;
    else if (row < 0)
        row = last;
    selectedRow = row;
    const int margin = static_cast<int>(std::nearbyint(visibleRows * 0.85));
    if (topRow + margin < row || row < topRow) topRow = row - 8;
    // The row's line, or the later of two equal lines; a line no longer in the list gives -1.
    selectLink(links.lastIndexOfSlot(results.slot(row)));
    hooks.paint();
}

void BrowserModel::selectLink(int index) {
    if (index > links.size() - 1 || index < 0) index = links.size() - 1;
    selectedLink = index;
    const FavRecord r = links.readLink(index);
    memoPath = r.path;
    memoTag = r.tag;
}

FavRecord BrowserModel::readRow(int row) const {
    if (row < 0 || row >= resultCount()) return {};
    return splitLine(results[row]);
}

int BrowserModel::rowOfLine(std::string_view line) const { return results.lastRowOf(line); }

int BrowserModel::linkIndexOfLine(std::string_view line) const { return links.lastIndexOf(line); }

int BrowserModel::folderStartRow() const {
    int firstDir = -1;
    for (int r = 0; r < resultCount(); ++r) {
        const std::string_view row = results[r];
        if (fieldOf(row, 1) != ".dir") continue;
        if (firstDir < 0) firstDir = r;
        std::string_view path = fieldOf(row, 0);
        const size_t slash = path.rfind('/');
        const std::string_view last =
            slash == std::string_view::npos ? path : path.substr(slash + 1);
        if (text::toUpper(last) == "DOWNLOADS") return r;
    }
    return firstDir;
}

void BrowserModel::showView(SortKey key, const char* marker) {
    sortKey = key;
    sortLinks();
    searchText = marker;
    searchLinks(searchText);
}

void BrowserModel::showFolderView() {
    showView(SortKey::Path, ".dir");
    selectRow(folderStartRow());
}

void BrowserModel::showNoteView() {
    showView(SortKey::Tag, ".text");
    selectRow(0);
}

void BrowserModel::showSettingsView() {
    showView(SortKey::Tag, "-settings");
    selectRow(0);
}

std::string BrowserModel::now() const { return text::timestamp(hooks.now()); }
