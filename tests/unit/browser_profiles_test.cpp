#include "transfer/browser_profiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <fstream>
#include <string>
#include <vector>

#include "gui_app.h"
#include "temp_folder.h"
#include "transfer/bookmark_source.h"

namespace {

// The reader's return value goes to ok, apart from the list, so a test can tell refused input from
// a file without bookmarks.
std::vector<ImportedBookmark> readAllChromium(const std::string& json, bool* ok = nullptr) {
    std::vector<ImportedBookmark> out;
    const bool r = readChromiumBookmarks(json, [&](ImportedBookmark& b) {
        out.push_back(b);
        return true;
    });
    if (ok) *ok = r;
    return out;
}

TEST(ChromiumBookmarks, ReadsFoldersTitlesAndDates) {
    // 13244400000000000 microseconds after 1601 is 1599926400 seconds after 1970.
    const std::string json = R"({
      "checksum": "0123", "version": 1,
      "roots": {
        "other": {"type": "folder", "name": "Other bookmarks", "children": [
          {"type": "url", "name": "Other one", "url": "https://other.example/"}]},
        "bookmark_bar": {"type": "folder", "name": "Bookmarks bar", "children": [
          {"type": "url", "name": "Rust & co", "url": "https://rust.example/",
           "date_added": "13244400000000000", "date_last_used": "13244400060000000"},
          {"type": "folder", "name": "Dev", "children": [
            {"type": "url", "name": "Deep", "url": "https://deep.example/"}]}]},
        "synced": {"type": "folder", "name": "Mobile bookmarks", "children": []}
      }})";
    bool ok = false;
    const std::vector<ImportedBookmark> b = readAllChromium(json, &ok);
    EXPECT_TRUE(ok);
    // The bookmarks bar comes first although "other" stands before it in the JSON, and the empty
    // "synced" folder adds nothing.
    ASSERT_EQ(b.size(), 3u);
    EXPECT_EQ(b[0].address, "https://rust.example/");
    EXPECT_EQ(b[0].title, "Rust & co");
    EXPECT_EQ(b[0].folders, std::vector<std::string>{"Bookmarks bar"});
    EXPECT_EQ(b[0].added, 1599926400);
    EXPECT_EQ(b[0].visited, 1599926460);
    // Folder names run from the outermost inwards, starting with the root's own name.
    EXPECT_EQ(b[1].folders, (std::vector<std::string>{"Bookmarks bar", "Dev"}));
    EXPECT_EQ(b[2].folders, std::vector<std::string>{"Other bookmarks"});
    // A bookmark without date_added gets 0.
    EXPECT_EQ(b[2].added, 0);
}

// The bar by a name of another language goes by the one an export marks as the toolbar;
// other roots keep theirs.
TEST(ChromiumBookmarks, TheBarGoesByANameAnExportKnows) {
    const std::string json = R"({"roots": {
        "bookmark_bar": {"type": "folder", "name": "Lesezeichenleiste", "children": [
          {"type": "url", "name": "Bar", "url": "https://bar.example/"}]},
        "other": {"type": "folder", "name": "Weitere Lesezeichen", "children": [
          {"type": "url", "name": "Other", "url": "https://other.example/"}]}}})";
    const std::vector<ImportedBookmark> b = readAllChromium(json);
    ASSERT_EQ(b.size(), 2u);
    EXPECT_EQ(b[0].folders, std::vector<std::string>{"Bookmarks bar"});
    EXPECT_EQ(b[1].folders, std::vector<std::string>{"Weitere Lesezeichen"});
}

TEST(ChromiumBookmarks, RefusesOtherJson) {
    // In turn: no roots, an array at the top, roots of the wrong type, broken syntax and empty
    // text.
    for (const char* s : {"{}", "[1,2]", "{\"roots\": 5}", "{not json", ""}) {
        // Starts as true, so the check below passes only if the reader's false was stored.
        bool ok = true;
        EXPECT_TRUE(readAllChromium(s, &ok).empty()) << s;
        EXPECT_FALSE(ok) << s;
    }
}

// A JSON file is a tree: the walk cannot go round. Nested past what the JSON reader takes, the
// file is refused; as deep as it takes, every link is read with its whole path.
TEST(ChromiumBookmarks, DeepNestsEndOrAreRefused) {
    auto nested = [](int depth) {
        std::string open, close;
        for (int i = 0; i < depth; ++i) {
            open += R"({"type":"folder","name":"f","children":[{"type":"url","name":"t",)"
                    R"("url":"https://x/"},)";
            close += "]}";
        }
        return R"({"roots":{"bookmark_bar":)" + open +
               R"({"type":"folder","name":"end","children":[]})" + close + "}}";
    };
    bool ok = false;
    const std::vector<ImportedBookmark> read = readAllChromium(nested(300), &ok);
    EXPECT_TRUE(ok);
    ASSERT_EQ(read.size(), 300u);
    EXPECT_EQ(read.back().folders.size(), 300u);
    ok = true;
    EXPECT_TRUE(readAllChromium(nested(5000), &ok).empty());
    EXPECT_FALSE(ok);
}

// A small places.sqlite as Firefox lays it out: the roots by their fixed guids, a folder in
// the toolbar, a tag folder, and a smart bookmark.
void makePlaces(const std::string& path, const std::vector<const char*>& more = {}) {
    ensureGuiApplication();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "fixture");
        db.setDatabaseName(QString::fromStdString(path));
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        for (
            const char* sql : {
                "CREATE TABLE moz_places (id INTEGER PRIMARY KEY, url LONGVARCHAR, title "
                "LONGVARCHAR, last_visit_date INTEGER)",
                "CREATE TABLE moz_bookmarks (id INTEGER PRIMARY KEY, type INTEGER, fk INTEGER, "
                "parent INTEGER, position INTEGER, title LONGVARCHAR, dateAdded INTEGER, "
                "lastModified INTEGER, guid TEXT)",
                "INSERT INTO moz_places VALUES (100, 'https://rust.example/', 'x', "
                "1600000300000000)",
                "INSERT INTO moz_places VALUES (101, 'https://menu.example/', 'x', NULL)",
                "INSERT INTO moz_places VALUES (102, 'place:sort=8', 'x', NULL)",
                "INSERT INTO moz_places VALUES (103, 'https://unfiled.example/', 'x', NULL)",
                "INSERT INTO moz_bookmarks VALUES (1, 2, NULL, 0, 0, '', 0, 0, 'root________')",
                "INSERT INTO moz_bookmarks VALUES (2, 2, NULL, 1, 0, 'menu', 0, 0, 'menu________')",
                "INSERT INTO moz_bookmarks VALUES (3, 2, NULL, 1, 1, 'toolbar', 0, 0, "
                "'toolbar_____')",
                "INSERT INTO moz_bookmarks VALUES (4, 2, NULL, 1, 2, 'tags', 0, 0, 'tags________')",
                "INSERT INTO moz_bookmarks VALUES (5, 2, NULL, 1, 3, 'unfiled', 0, 0, "
                "'unfiled_____')",
                "INSERT INTO moz_bookmarks VALUES (10, 2, NULL, 3, 0, 'Dev', 0, 0, 'folderguid01')",
                "INSERT INTO moz_bookmarks VALUES (20, 1, 100, 10, 0, 'Rust', 1600000000000000, "
                "1600000100000000, 'bookmark0001')",
                "INSERT INTO moz_bookmarks VALUES (21, 1, 101, 2, 0, 'In the menu', 0, 0, "
                "'bookmark0002')",
                "INSERT INTO moz_bookmarks VALUES (22, 1, 102, 2, 1, 'Recent', 0, 0, "
                "'bookmark0003')",
                "INSERT INTO moz_bookmarks VALUES (23, 1, 103, 5, 0, 'Unfiled one', 0, 0, "
                "'bookmark0004')",
                "INSERT INTO moz_bookmarks VALUES (30, 2, NULL, 4, 0, 'lang', 0, 0, "
                "'tagfolder001')",
                "INSERT INTO moz_bookmarks VALUES (31, 1, 100, 30, 0, NULL, 0, 0, 'tagentry0001')",
            })
            ASSERT_TRUE(q.exec(sql)) << sql;
        for (const char* sql : more) ASSERT_TRUE(q.exec(sql)) << sql;
        db.close();
    }
    QSqlDatabase::removeDatabase("fixture");
}

TEST(FirefoxPlaces, ReadsBookmarksFoldersAndTagsFromACopy) {
    TempFolder dir;
    const std::string places = dir.path() + "/places.sqlite";
    makePlaces(places);
    std::vector<ImportedBookmark> b;
    const std::string error = readFirefoxPlaces(places, [&](ImportedBookmark& x) {
        b.push_back(x);
        return true;
    });
    EXPECT_EQ(error, "");
    // The smart bookmark, with its place: address, is among the four; the reader passes it on and
    // the import drops it later.
    ASSERT_EQ(b.size(), 4u);  // the tag entry is no bookmark of its own
    // The pointer refers into b, which must not grow while it is in use.
    auto find = [&](const std::string& url) -> const ImportedBookmark* {
        for (const ImportedBookmark& x : b)
            if (x.address == url) return &x;
        return nullptr;
    };
    const ImportedBookmark* rust = find("https://rust.example/");
    ASSERT_TRUE(rust);
    EXPECT_EQ(rust->title, "Rust");
    // The toolbar and unfiled roots appear under fixed names, not their titles in the table,
    // "toolbar" and "unfiled". The menu root adds no folder at all.
    EXPECT_EQ(rust->folders, (std::vector<std::string>{"Bookmarks Toolbar", "Dev"}));
    EXPECT_EQ(rust->tags, std::vector<std::string>{"lang"});
    EXPECT_EQ(rust->added, 1600000000);
    EXPECT_EQ(rust->modified, 1600000100);
    // Comes from last_visit_date in moz_places, while added and modified come from the bookmark's
    // own row.
    EXPECT_EQ(rust->visited, 1600000300);
    ASSERT_TRUE(find("https://menu.example/"));
    EXPECT_TRUE(find("https://menu.example/")->folders.empty());
    ASSERT_TRUE(find("https://unfiled.example/"));
    EXPECT_EQ(find("https://unfiled.example/")->folders,
              std::vector<std::string>{"Other Bookmarks"});
    // Nothing was written beside the browser's file.
    EXPECT_EQ(QDir(QString::fromStdString(dir.path())).entryList(QDir::Files),
              QStringList{"places.sqlite"});
}

// A damaged database whose folders are each other's parents: the path up ends where a folder
// comes round again, instead of repeating the circle up to the Tag's limit.
TEST(FirefoxPlaces, FoldersInACircleEndThePathWhereTheyRepeat) {
    TempFolder dir;
    const std::string places = dir.path() + "/places.sqlite";
    makePlaces(places,
               {"INSERT INTO moz_places VALUES (110, 'https://circle.example/', 'x', NULL)",
                "INSERT INTO moz_places VALUES (111, 'https://self.example/', 'x', NULL)",
                "INSERT INTO moz_bookmarks VALUES (40, 2, NULL, 41, 0, 'B', 0, 0, 'folderguid40')",
                "INSERT INTO moz_bookmarks VALUES (41, 2, NULL, 40, 0, 'A', 0, 0, 'folderguid41')",
                "INSERT INTO moz_bookmarks VALUES (42, 2, NULL, 42, 0, 'S', 0, 0, 'folderguid42')",
                "INSERT INTO moz_bookmarks VALUES (43, 1, 110, 40, 0, 'Round', 0, 0, "
                "'bookmark0043')",
                "INSERT INTO moz_bookmarks VALUES (44, 1, 111, 42, 0, 'Self', 0, 0, "
                "'bookmark0044')"});
    ImportCollector c("22.05.27 12:00:00");
    ASSERT_EQ(collectBookmarksFrom(places, c).status, CollectResult::Done);
    std::vector<std::string> tags;
    for (const std::string& line : c.lines())
        if (line.starts_with("https://circle.example/") || line.starts_with("https://self."))
            tags.push_back(line.substr(0, line.find("^0^")));
    EXPECT_EQ(tags, (std::vector<std::string>{"https://circle.example/^Round /A /B",
                                              "https://self.example/^Self /S"}));
}

TEST(FirefoxPlaces, ThroughTheImportAndOnAFileThatIsNone) {
    TempFolder dir;
    const std::string places = dir.path() + "/places.sqlite";
    makePlaces(places);
    ImportCollector c("22.05.27 12:00:00");
    EXPECT_EQ(collectBookmarksFrom(places, c).status, CollectResult::Done);
    EXPECT_EQ(c.counts(), (ImportCounts{3, 0, 1}));  // the smart bookmark is skipped

    // SQLite's header on a file that holds no bookmark tables.
    const std::string other = dir.path() + "/other.sqlite";
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "other");
        db.setDatabaseName(QString::fromStdString(other));
        ASSERT_TRUE(db.open());
        // SQLite writes its header only with the first change, so without this table the file
        // would be empty. The query is a temporary and is gone before the connection is closed and
        // removed.
        QSqlQuery(db).exec("CREATE TABLE t (x)");
        db.close();
    }
    QSqlDatabase::removeDatabase("other");
    // A fresh collector, so that lines() shows only what the second file produced.
    ImportCollector none("22.05.27 12:00:00");
    EXPECT_EQ(collectBookmarksFrom(other, none).status, CollectResult::Unreadable);
    EXPECT_TRUE(none.lines().empty());
}

TEST(BrowserProfiles, FindsTheProfilesUnderHome) {
    TempFolder home;
    // The folders are made first because ofstream creates none. A single "x" is enough content, as
    // profiles are found by the file's presence.
    auto make = [&](const std::string& rel) {
        const std::string p = home.path() + "/" + rel;
        QDir().mkpath(QString::fromStdString(p.substr(0, p.rfind('/'))));
        std::ofstream(p) << "x";
    };
    make(".mozilla/firefox/b2.default-esr/places.sqlite");
    make(".mozilla/firefox/a1.other/places.sqlite");
    // This folder lacks places.sqlite and so must not be listed.
    make(".mozilla/firefox/c3.empty/prefs.js");
    make(".config/chromium/Default/Bookmarks");
    make(".config/BraveSoftware/Brave-Browser/Profile 1/Bookmarks");
    std::vector<std::string> labels;
    for (const BrowserProfile& p : findBrowserProfiles(home.path())) labels.push_back(p.label);
    // Firefox profiles come sorted by folder name, a1 before b2 although b2 was made first,
    // followed by Chromium and Brave.
    EXPECT_EQ(labels, (std::vector<std::string>{"Firefox: a1.other", "Firefox: b2.default-esr",
                                                "Chromium: Default", "Brave: Profile 1"}));
    EXPECT_TRUE(findBrowserProfiles(home.path() + "/nowhere").empty());
}

}  // namespace
