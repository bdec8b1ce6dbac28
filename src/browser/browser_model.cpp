#include "browser/browser_model.h"

#include <QFileInfo>
#include <algorithm>
#include <cmath>

#include "links/field_text.h"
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

namespace {

// The rows of the hits (ascending positions) without those of the own lines (ascending
// too): one step through both.
BigVector<LinkList::Slot> linkRows(const LinkList& links, const std::vector<int>& hits,
                                   const std::vector<OwnLine>& own) {
    BigVector<LinkList::Slot> rows(hits.size());
    size_t n = 0;
    auto skip = own.begin();
    for (const int p : hits) {
        while (skip != own.end() && skip->position < p) ++skip;
        if (skip != own.end() && skip->position == p) continue;
        rows[n++] = links.slotAt(p);
    }
    rows.resize(n);
    return rows;
}

// Every line but the own ones, in list order: the stretches between them copied whole.
BigVector<LinkList::Slot> allLinkRows(const LinkList& links, const std::vector<OwnLine>& own) {
    const BigVector<LinkList::Slot>& order = links.slotOrder();
    BigVector<LinkList::Slot> rows(order.size() - own.size());
    auto to = rows.begin();
    auto from = order.begin();
    for (const OwnLine& o : own) {
        to = std::copy(from, order.begin() + o.position, to);
        from = order.begin() + o.position + 1;
    }
    std::copy(from, order.end(), to);
    return rows;
}

}  // namespace

bool BrowserModel::hiddenBy(const std::vector<OwnLine>& own) const {
    // The last such line decides, as for every setting; a case-sensitive "yes" switches it on.
    static const std::string key = text::toUpper(keys::kHideOwnLines);
    std::string scratch;
    for (auto it = own.rbegin(); it != own.rend(); ++it) {
        if (it->kind != OwnKind::Settings) continue;
        const LinkList::Slot s = links.slotAt(it->position);
        if (links.upperField(s, 1, scratch) == key) return fieldOf(links.slotText(s), 0) == "yes";
    }
    return false;
}

bool BrowserModel::ownLinesHidden() const { return hiddenBy(links.ownLines()); }

int BrowserModel::listedTotal() const {
    const std::vector<OwnLine> own = links.ownLines();
    return hiddenBy(own) ? links.size() - static_cast<int>(own.size()) : links.size();
}

std::string BrowserModel::leftOutNotice(std::string_view tag) const {
    const std::optional<OwnKind> kind =
        LinkList::ownKindOfTag(text::toUpper(fieldtext::firstLine(tag)));
    if (!kind || !ownLinesHidden()) return {};
    if (*kind == OwnKind::Settings) {
        if (scope_ == Scope::Settings) return {};
        return msg("left-out-settings", "A settings line now: F6 lists it");
    }
    if (scope_ == Scope::Translations) return {};
    return msg("left-out-translation", "A translation line now: Alt+V lists it");
}

void BrowserModel::searchLinks(std::string_view textIn) {
    const std::string trimmed(text::trimControl(textIn));
    searchText = trimmed;
    if (trimmed.empty() || trimmed == "Search") {
        const std::vector<OwnLine> own = links.ownLines();
        if (hiddenBy(own))
            results.assign(links, allLinkRows(links, own));
        else
            results.assign(links, links.slotOrder());
        scope_ = Scope::Links;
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
    const std::vector<OwnLine> own = links.ownLines();
    const bool hide = hiddenBy(own);
    Scope scope = Scope::Links;
    if (hide && needle.starts_with("-SETTINGS"))
        scope = Scope::Settings;
    else if (hide && needle.starts_with("-TRANSLATION"))
        scope = Scope::Translations;
    BigVector<LinkList::Slot> rows;
    if (scope != Scope::Links) {
        // A few hundred lines at most: each is upper-cased and looked through.
        const OwnKind kind = scope == Scope::Settings ? OwnKind::Settings : OwnKind::Translation;
        for (const OwnLine& o : own)
            if (o.kind == kind && links.upperLine(o.position).find(needle) != std::string::npos)
                rows.push_back(links.slotAt(o.position));
    } else {
        const std::vector<int> hits = links.indexesContaining(needle);
        if (hide) {
            rows = linkRows(links, hits, own);
        } else {
            rows.resize(hits.size());
            for (size_t k = 0; k < hits.size(); ++k) rows[k] = links.slotAt(hits[k]);
        }
    }
    scope_ = scope;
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

void BrowserModel::showTranslationView() {
    showView(SortKey::Tag, "-translation");
    selectRow(0);
}

std::string BrowserModel::now() const { return text::timestamp(hooks.now()); }
