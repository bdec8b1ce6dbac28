/*
 * Turns bookmarks kept by browsers into ImportedBookmark values handed one at a time to a
 * callback, and lists the profile files such bookmarks can come from. Both readers treat a false
 * from the callback as a request to stop, not as a failure, so a caller that must tell the two
 * apart has to remember the stop itself. The JSON reader recurses through the parsed tree with one
 * shared stack of folder names. The database reader first loads the rows of a private copy, then
 * works out tags and folder paths in memory. The profile search looks at names and file types
 * without opening the files.
 */
#include "transfer/browser_profiles.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>
#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>

#include "base/message.h"
#include "transfer/link_tag.h"

namespace fs = std::filesystem;

namespace {

// Microseconds since 1601-01-01 (as text) to seconds since 1970.
int64_t chromiumTime(const QJsonValue& v) {
    // A missing, non-text or non-numeric value converts to 0, and so comes out as 0, the same as
    // no date.
    const int64_t us = v.toString().toLongLong();
    if (us <= 0) return 0;
    // For example "13000000000000000" is 13,000,000,000 s since 1601, less 11,644,473,600 gives
    // 1,355,526,400. A result before 1970 is turned into 0 below.
    const int64_t s = us / 1'000'000 - 11'644'473'600;
    return s > 0 ? s : 0;
}

// name: what the folder is called, when not by its own "name".
bool walkChromium(const QJsonObject& node, std::vector<std::string>& folders,
                  const std::function<bool(ImportedBookmark&)>& onLink,
                  std::optional<std::string> name = std::nullopt) {
    // Depth-first walk in file order. False means onLink asked to stop, and it passes up through
    // every level at once; folders then keeps the names not yet popped, so the caller must not go
    // on using it.
    const QString type = node.value("type").toString();
    if (type == "url") {
        ImportedBookmark b;
        b.address = node.value("url").toString().toStdString();
        b.title = node.value("name").toString().toStdString();
        b.folders = folders;
        b.added = chromiumTime(node.value("date_added"));
        b.visited = chromiumTime(node.value("date_last_used"));
        b.modified = chromiumTime(node.value("date_modified"));
        return onLink(b);
    }
    // A node of an unknown type, or with none, is skipped and the walk goes on.
    if (type != "folder") return true;
    // The given name serves this node alone: the recursive call below passes none, so nested
    // folders go by their own names. The push here and the pop after the children keep the stack
    // equal to the path of the node being read.
    folders.push_back(name ? std::move(*name) : node.value("name").toString().toStdString());
    for (const QJsonValue& c : node.value("children").toArray())
        if (!walkChromium(c.toObject(), folders, onLink)) return false;
    folders.pop_back();
    return true;
}

// Uses the error_code form, so a failed copy comes back as false instead of an exception.
bool copyFile(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
    return !ec;
}

}  // namespace

bool readChromiumBookmarks(std::string_view json,
                           const std::function<bool(ImportedBookmark&)>& onLink) {
    QJsonParseError err;
    const QJsonDocument doc =
        QJsonDocument::fromJson(QByteArray(json.data(), static_cast<qsizetype>(json.size())), &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject()) return false;
    const QJsonValue roots = doc.object().value("roots");
    if (!roots.isObject()) return false;
    std::vector<std::string> folders;
    // The usual order of the roots first, then any a newer browser adds.
    QStringList names = {"bookmark_bar", "other", "synced"};
    // Keys already in the list are left out, so no root is read twice.
    for (const QString& k : roots.toObject().keys())
        if (!names.contains(k)) names << k;
    for (const QString& k : names) {
        const QJsonValue r = roots.toObject().value(k);
        // A usual root may be absent, and an entry under "roots" need not be a folder object; both
        // are passed over.
        if (!r.isObject()) continue;
        // The bar goes by a name an export marks as the toolbar again, whatever its language.
        std::optional<std::string> name;
        if (k == "bookmark_bar" &&
            !linktag::isToolbarFolder(r.toObject().value("name").toString().toStdString()))
            name = linktag::kBookmarkBarFolder;
        if (!walkChromium(r.toObject(), folders, onLink, name)) break;
    }
    // Also reached after onLink stopped the walk: the text was a bookmarks file all the same.
    return true;
}

std::string readFirefoxPlaces(const std::string& path,
                              const std::function<bool(ImportedBookmark&)>& onLink) {
    // Lives until the function returns, when its destructor deletes the folder with the copies in
    // it; by then the connection below is closed and removed.
    QTemporaryDir tmp;
    if (!tmp.isValid())
        return msg("no-private-folder", "Cannot make a private folder for the copy");
    const fs::path copy = fs::path(tmp.path().toStdString()) / "places.sqlite";
    if (!copyFile(path, copy)) return msg("cannot-copy", "Cannot copy {path}", {{"path", path}});
    std::error_code ec;
    // SQLite finds the log by the database's name plus "-wal", so the copy's log must be named
    // after the copy.
    if (fs::exists(path + "-wal", ec)) copyFile(path + "-wal", copy.string() + "-wal");

    // Qt keeps connections in a registry by name, and adding a name in use replaces that
    // connection; a fresh UUID keeps separate reads apart.
    const QString conn = "places-" + QUuid::createUuid().toString(QUuid::WithoutBraces);
    std::string error;
    {
        // db and the query live in this inner block because removeDatabase, after it, needs every
        // object using the connection to be gone.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", conn);
        db.setDatabaseName(QString::fromStdString(copy.string()));
        if (!db.open()) {
            error = msg("cannot-open-copy", "Cannot open the copy of {path}: {reason}",
                        {{"path", path}, {"reason", db.lastError().text().toStdString()}});
        } else {
            struct Row {
                int64_t parent = 0;
                int type = 0;
                std::string title, guid, url;
                int64_t fk = 0, added = 0, modified = 0, visited = 0;
            };
            // Looked up by id while climbing to parents; order keeps the sequence of the query,
            // which a map sorted by id would lose.
            std::map<int64_t, Row> rows;
            QSqlQuery q(db);
            // The LEFT JOIN keeps folders, which have no place row; their url reads as empty.
            // Siblings come in their position order.
            if (!q.exec("SELECT b.id, b.parent, b.type, b.title, b.fk, b.guid, b.dateAdded, "
                        "b.lastModified, p.url, p.last_visit_date FROM moz_bookmarks b "
                        "LEFT JOIN moz_places p ON b.fk = p.id ORDER BY b.parent, b.position")) {
                error = msg("holds-no-bookmarks", "{path} holds no bookmarks: {reason}",
                            {{"path", path}, {"reason", q.lastError().text().toStdString()}});
            }
            std::vector<int64_t> order;
            // After a failed query nothing is read, so the passes below run over an empty list and
            // the error is returned.
            while (error.empty() && q.next()) {
                Row r;
                const int64_t id = q.value(0).toLongLong();
                r.parent = q.value(1).toLongLong();
                r.type = q.value(2).toInt();
                r.title = q.value(3).toString().toStdString();
                r.fk = q.value(4).toLongLong();
                r.guid = q.value(5).toString().toStdString();
                // Microseconds since 1970 to seconds: 1,700,000,000,123,456 becomes 1,700,000,000.
                // A null reads as 0.
                r.added = q.value(6).toLongLong() / 1'000'000;
                r.modified = q.value(7).toLongLong() / 1'000'000;
                r.url = q.value(8).toString().toStdString();
                r.visited = q.value(9).toLongLong() / 1'000'000;
                rows.emplace(id, std::move(r));
                order.push_back(id);
            }
            auto guidOf = [&](int64_t id) -> std::string {
                const auto it = rows.find(id);
                return it == rows.end() ? std::string() : it->second.guid;
            };
            // Tags: a bookmark row inside a folder inside the tags root names its place.
            std::unordered_map<int64_t, std::vector<std::string>> tagsOf;
            // A pass of its own, since a tag's row may come after the bookmark it belongs to. The
            // two are matched by fk, the place they share: a row with fk 42 in the tag folder
            // "news" gives "news" to each bookmark of place 42.
            for (const int64_t id : order) {
                const Row& r = rows[id];
                if (r.type != 1) continue;
                const auto folder = rows.find(r.parent);
                if (folder != rows.end() && guidOf(folder->second.parent) == "tags________")
                    tagsOf[r.fk].push_back(folder->second.title);
            }
            for (const int64_t id : order) {
                const Row& r = rows[id];
                if (r.type != 1) continue;
                ImportedBookmark b;
                bool inTags = false;
                // A damaged database may hold folders that are each other's parents: a folder
                // met twice on the way up ends the path.
                std::vector<int64_t> met;
                // Climbs from the innermost folder outwards, inserting at the front: for "Rust"
                // inside "Dev" on the toolbar the path grows from Rust to Dev, Rust and then
                // toolbar, Dev, Rust. At most 64 levels are climbed; folders further out are left
                // off.
                for (int64_t p = r.parent, depth = 0; p != 0 && depth < 64; ++depth) {
                    if (std::find(met.begin(), met.end(), p) != met.end()) break;
                    met.push_back(p);
                    const auto it = rows.find(p);
                    if (it == rows.end()) break;
                    const std::string& g = it->second.guid;
                    if (g == "tags________") inTags = true;
                    // Both end the path without adding a name, so a bookmark directly in the menu
                    // has no folder.
                    if (g == "root________" || g == "menu________") break;
                    if (g == "toolbar_____")
                        b.folders.insert(b.folders.begin(), linktag::kToolbarFolder);
                    else if (g == "unfiled_____")
                        b.folders.insert(b.folders.begin(), "Other Bookmarks");
                    else if (g == "mobile______")
                        b.folders.insert(b.folders.begin(), "Mobile Bookmarks");
                    else if (g != "tags________")
                        b.folders.insert(b.folders.begin(), it->second.title);
                    p = it->second.parent;
                }
                // Rows under the tags root served the pass above; handed on, they would appear as
                // extra bookmarks.
                if (inTags) continue;
                b.address = r.url;
                b.title = r.title;
                b.added = r.added;
                b.modified = r.modified;
                b.visited = r.visited;
                if (const auto t = tagsOf.find(r.fk); t != tagsOf.end()) b.tags = t->second;
                // A stop leaves error empty, so the result is the same as after a full read.
                if (!onLink(b)) break;
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(conn);
    return error;
}

std::vector<BrowserProfile> findBrowserProfiles(const std::string& home) {
    std::vector<BrowserProfile> out;
    std::error_code ec;
    auto scan = [&](const std::string& label, const fs::path& dir, const char* file) {
        std::vector<BrowserProfile> found;
        // A folder that is absent or cannot be read sets ec and gives no profiles, without an
        // exception; ec is cleared afterwards so the next scan starts fresh.
        for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
            // Kept apart from ec, so an entry that cannot be examined is skipped without ending
            // the scan.
            std::error_code e2;
            if (!it->is_directory(e2)) continue;
            const fs::path f = it->path() / file;
            if (fs::is_regular_file(f, e2))
                found.push_back({label + ": " + it->path().filename().string(), f.string()});
        }
        ec.clear();
        // Directory order is unspecified. Sorting found, not out, keeps the browsers in the order
        // of the scan calls below.
        std::sort(found.begin(), found.end(), [](const BrowserProfile& a, const BrowserProfile& b) {
            return a.label < b.label;
        });
        out.insert(out.end(), found.begin(), found.end());
    };
    const fs::path h(home);
    scan("Firefox", h / ".mozilla/firefox", "places.sqlite");
    scan("Firefox (snap)", h / "snap/firefox/common/.mozilla/firefox", "places.sqlite");
    scan("Firefox (flatpak)", h / ".var/app/org.mozilla.firefox/.mozilla/firefox", "places.sqlite");
    scan("LibreWolf", h / ".librewolf", "places.sqlite");
    scan("Waterfox", h / ".waterfox", "places.sqlite");
    scan("Chromium", h / ".config/chromium", "Bookmarks");
    scan("Chrome", h / ".config/google-chrome", "Bookmarks");
    scan("Brave", h / ".config/BraveSoftware/Brave-Browser", "Bookmarks");
    scan("Vivaldi", h / ".config/vivaldi", "Bookmarks");
    scan("Edge", h / ".config/microsoft-edge", "Bookmarks");
    return out;
}
