// Every operation that creates, changes, removes or opens a link line. Each one builds a
// complete five-field line, stores it and runs the commit chain (saveLinks).
#include <QString>
#include <new>
#include <stdexcept>

#include "base/message.h"
#include "browser/browser_model.h"
#include "links/field_text.h"
#include "settings/settings_editor.h"
#include "text/text.h"

namespace {

std::string withoutTrailingSeparator(std::string s) {
    if (!s.empty() && s.back() == '/') s.pop_back();
    return s;
}

// Everything before the last separator; the root stays the root.
std::string folderPart(const std::string& s) {
    const size_t slash = s.rfind('/');
    if (slash == std::string::npos) return {};
    if (slash == 0) return "/";
    return s.substr(0, slash);
}

std::string_view lastComponent(std::string_view s) {
    const size_t slash = s.rfind('/');
    return slash == std::string_view::npos ? s : s.substr(slash + 1);
}

// Replaces every occurrence of from, ignoring case; an empty from or to switches it off.
void applyRedirect(QString& text, const std::string& from, const std::string& to) {
    if (from.empty() || to.empty()) return;
    text.replace(text::qs(from), text::qs(to), Qt::CaseInsensitive);
}

}  // namespace

bool BrowserModel::isWebAddress(std::string_view t) {
    if (t.find('^') != std::string_view::npos) return false;
    // The whole text is upper-cased: a few letters (such as the long s) upper-case to ASCII.
    const std::string head = text::toUpper(t);
    return head.starts_with("HTTP://") || head.starts_with("HTTPS://") ||
           head.starts_with("FTP://");
}

bool BrowserModel::refuseUnstorable(std::string_view t) {
    const std::string reason = fieldtext::unstorableReason(t);
    if (reason.empty()) return false;
    hooks.notice(reason);
    return true;
}

void BrowserModel::replaceLine(int i, FavRecord r) {
    r.dateM = now();
    links.replace(i, joinRecord(r));
    saveLinks();
}

// Path and Tag come from the editor's boxes: only their first line is meant.
bool BrowserModel::setTypedField(int i, const std::string& typed, std::string FavRecord::*field) {
    if (!links.valid(i)) return false;
    const std::string_view value = fieldtext::firstLine(typed);
    if (refuseUnstorable(value)) return false;
    FavRecord r = links.readLink(i);
    if (field == &FavRecord::tag && isSettingsOrTranslation(r.tag) && !sameKey(r.tag, value)) {
        hooks.notice(msg("settings-key-kept", "The key of a settings or translation line stays"));
        return false;
    }
    const std::string before(links.line(i));
    r.*field = std::string(value);
    r.dateM = now();
    const std::string after = joinRecord(r);
    links.replace(i, after);
    saveLinks();
    hooks.lineEdited(before, after);
    return true;
}

bool BrowserModel::setPath(int i, const std::string& path) {
    return setTypedField(i, path, &FavRecord::path);
}

bool BrowserModel::setTag(int i, const std::string& tag) {
    return setTypedField(i, tag, &FavRecord::tag);
}

bool BrowserModel::revertEdit(const std::string& after, const std::string& before) {
    const int i = linkIndexOfLine(after);
    if (i < 0) return false;
    links.replace(i, before);
    saveLinks();
    return true;
}

bool BrowserModel::setCount(int i, const std::string& count) {
    if (!links.valid(i)) return false;
    if (refuseUnstorable(count)) return false;
    FavRecord r = links.readLink(i);
    r.count = count;
    replaceLine(i, std::move(r));
    return true;
}

void BrowserModel::countOpen(int i) {
    if (!links.valid(i)) return;
    FavRecord r = links.readLink(i);
    r.count = std::to_string(countValue(r.count) + 1);
    replaceLine(i, std::move(r));
}

bool BrowserModel::addItem(const std::string& path, const std::string& tag) {
    if (refuseUnstorable(path) || refuseUnstorable(tag)) return false;
    const std::string stamp = now();
    links.append(joinRecord({path, tag, "0", stamp, stamp}));
    saveLinks();
    return true;
}

void BrowserModel::addLines(std::vector<std::string>& lines) {
    if (lines.empty()) return;
    links.appendLines(lines);
    saveLinks();
}

void BrowserModel::addLines(LineBatch& lines) {
    if (lines.empty()) return;
    links.appendBatch(lines);
    saveLinks();
}

bool BrowserModel::addWebLink(const std::string& url) { return addItem(url, "tag1"); }

bool BrowserModel::addNote(std::string_view searchBoxText) {
    const bool fits = !searchBoxText.empty() && searchBoxText.size() < 150;
    return addItem(fieldtext::noteText(fits ? searchBoxText : "new line"), ".text");
}

void BrowserModel::removeMissingFolders() {
    bool removed = false;
    for (int i = links.size() - 1; i >= 0; --i) {
        if (fieldOf(links.line(i), 1) != ".dir") continue;
        const std::string path(fieldOf(links.line(i), 0));
        if (hooks.isFolder(path) || hooks.isFile(path)) continue;
        links.remove(i);
        removed = true;
    }
    if (removed) saveLinks();
}

bool BrowserModel::addFolder(std::string path) {
    // Ancestors are prefixes of the path, so checking the path covers them all.
    if (refuseUnstorable(path)) return false;
    removeMissingFolders();
    std::string d = withoutTrailingSeparator(path);
    if (d.size() > 1 && links.findByPath(d) == -1) addItem(d, ".dir");
    while (d.size() > 1) {
        d = withoutTrailingSeparator(folderPart(d));
        if (d.size() > 1 && links.findByPath(d) == -1) addItem(d, ".dir");
        if (lastComponent(d).empty()) break;
    }
    return true;
}

bool BrowserModel::addFile(std::string path) {
    if (refuseUnstorable(path)) return false;
    const std::string f = withoutTrailingSeparator(path);
    if (f.size() > 1 && links.findByPath(f) == -1) addItem(f, ".dir");
    return addFolder(folderPart(f));
}

BrowserModel::DeleteResult BrowserModel::deleteSelected() {
    if (!links.valid(selectedLink)) return DeleteResult::Nothing;
    if (fieldOf(links.line(selectedLink), 1).starts_with('-')) {
        hooks.notice(msg("undeletable-settings-line", "Undeletable settings line"));
        return DeleteResult::Refused;
    }
    const std::string line(links.line(selectedLink));
    links.remove(selectedLink);
    saveLinks();
    hooks.lineDeleted(line);
    return DeleteResult::Deleted;
}

std::string BrowserModel::redirected(const std::string& t) const {
    QString out = text::qs(t);
    applyRedirect(out, settings.redirect1From, settings.redirect1To);
    applyRedirect(out, settings.redirect2From, settings.redirect2To);
    return text::str(out);
}

bool BrowserModel::openWithoutCount(const std::string& t) {
    if (t.size() < 2) return false;
    const std::string target = redirected(t);
    // The scheme test looks at the text as stored, before any redirect.
    if (isWebAddress(t)) {
        // A rule may rewrite the address into anything, even an option for the opener.
        if (!isWebAddress(target)) {
            hooks.notice(redirectNotice());
            return false;
        }
        hooks.openUrl(target);
        return true;
    }
    if (hooks.isFolder(target) || hooks.isFile(target)) {
        hooks.openDocument(target);
        return true;
    }
    return false;
}

void BrowserModel::openLink(const std::string& t) {
    // Opening fails silently: a desktop that cannot open something says so itself.
    try {
        if (openWithoutCount(t)) countOpen(selectedLink);
    } catch (const std::runtime_error&) {  // the desktop hand-over refused, system errors too
    } catch (const std::bad_alloc&) {
    }
}

std::optional<BrowserModel::DeleteResult> BrowserModel::openAndRemove() {
    const std::string path = selectedRecord().path;
    if (!isWebAddress(path)) return std::nullopt;
    const DeleteResult deleted = deleteSelected();
    try {
        openWithoutCount(path);
    } catch (const std::runtime_error&) {
    } catch (const std::bad_alloc&) {
    }
    return deleted;
}
