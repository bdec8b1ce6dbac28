// The explorer's list kept up to date from the watch's changed names, on real temporary
// folders: after every change it must equal what a fresh listing shows.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "explorer/explorer_model.h"
#include "explorer/folder_watch.h"
#include "gui_app.h"
#include "temp_folder.h"

namespace {

using Refresh = ExplorerModel::Refresh;

// Holds its own copy of the path, so rows taken before a change can still be compared after the
// model's list has moved on.
struct Row {
    std::string path;
    EntryKind kind;
    int64_t size, time;
    bool operator==(const Row&) const = default;
};
// googletest prints rows with this when a comparison fails. It sits in the namespace of Row so
// that argument-dependent lookup finds it.
std::ostream& operator<<(std::ostream& o, const Row& r) {
    return o << r.path << " " << int(r.kind) << " " << r.size << " " << r.time;
}

// Keeps the list's order, so comparing two results checks the sorting as well as the contents.
std::vector<Row> rows(const FilesList& l) {
    std::vector<Row> out;
    for (int i = 0; i < l.count(); ++i) {
        const FilesEntry e = l.entry(i);
        out.push_back({std::string(e.path), e.kind, e.size, e.time});
    }
    return out;
}

class LiveRefreshTest : public ::testing::Test {
public:  // the table's steps act through a reference to the fixture
    LiveRefreshTest() {
        ensureGuiApplication();
        m.hooks.paint = [this] { ++paints; };
        m.hooks.selectionChanged = [this] { ++selectionChanges; };
        // Each announced listing points the watch at that folder, so a test's loadFolder() must
        // come before the changes it expects refresh() to see.
        m.hooks.listing = [this](const std::string& folder) {
            listings.push_back(folder);
            watch.watch(folder);
        };
        m.visibleRows = 20;
    }

    std::string at(const std::string& name) const { return root + "/" + name; }
    // Opening the stream empties an existing file, and truncate() then sets the length without
    // writing any data. That lets the same helper create a file or resize one, as with m.txt going
    // from 10 to 123456 bytes. A failed ASSERT here leaves only this helper, not the calling test.
    void file(const std::string& name, int64_t size = 0) {
        std::ofstream(at(name), std::ios::binary).close();
        ASSERT_EQ(::truncate(at(name).c_str(), size), 0) << name;
    }
    void folder(const std::string& name) { ASSERT_EQ(::mkdir(at(name).c_str(), 0755), 0) << name; }
    // What the window does when the watch's timer runs out.
    Refresh refresh() {
        // Events have to be read first, because takeChanges() hands over what reading them has
        // gathered.
        watch.readEvents();
        return m.refreshListing(watch.takeChanges());
    }
    // The list as a fresh listing of the same folder shows it.
    std::vector<Row> freshListing() {
        // A separate model without hooks: listing here neither counts as a paint nor moves the
        // watch. It lists in name order, so the comparison suits only tests where m is in name
        // order too.
        ExplorerModel fresh;
        fresh.loadFolder(m.filesFolder, "");
        return rows(fresh.files);
    }
    std::string selectedName() const { return std::string(pathparts::nameOf(m.filesSelected)); }

    TempFolder tmp;
    // Initialised from tmp, so it must stay declared after it.
    const std::string root = tmp.path();
    FolderWatch watch;
    ExplorerModel m;
    int paints = 0, selectionChanges = 0;
    std::vector<std::string> listings;
};

TEST_F(LiveRefreshTest, EachChangeShowsAsAFreshListingWouldShowIt) {
    struct Case {
        const char* what;
        std::function<void(LiveRefreshTest&)> act;
        Refresh expected;
        std::string selected;  // the selected name afterwards
    };
    // The cases share one folder and run in this order, each starting from what the earlier ones
    // left. For example, z.txt becomes c.txt, which is then replaced by a folder, and x.txt
    // follows m.txt only because z.txt and b.txt were dealt with before. Moving or removing a case
    // can change the expected selection of later ones.
    const Case cases[] = {
        {"a new file before the selection", [](auto& t) { t.file("0-new.txt", 7); }, Refresh::Kept,
         "m.txt"},
        {"a new folder", [](auto& t) { t.folder("new-folder"); }, Refresh::Kept, "m.txt"},
        {"a hidden file", [](auto& t) { t.file(".hidden", 3); }, Refresh::Kept, "m.txt"},
        {"a name that is not UTF-8", [](auto& t) { t.file("caf\xE9.txt", 5); }, Refresh::Kept,
         "m.txt"},
        {"another entry removed", [](auto& t) { ::unlink(t.at("b.txt").c_str()); }, Refresh::Kept,
         "m.txt"},
        {"the selected file grows", [](auto& t) { t.file("m.txt", 123456); }, Refresh::Kept,
         "m.txt"},
        {"an entry renamed",
         [](auto& t) { std::rename(t.at("z.txt").c_str(), t.at("c.txt").c_str()); }, Refresh::Kept,
         "m.txt"},
        {"a file replaced by a folder",
         [](auto& t) {
             ::unlink(t.at("c.txt").c_str());
             // The path is the same as before and only the kind differs, so a refresh that merely
             // checked whether the name is already listed would miss it.
             t.folder("c.txt");
         },
         Refresh::Kept, "m.txt"},
        {"a link to nothing is left out, as a listing leaves it out",
         [](auto& t) { ASSERT_EQ(::symlink("nowhere", t.at("broken").c_str()), 0); },
         Refresh::Nothing, "m.txt"},
        {"a file made and removed before anyone looked",
         [](auto& t) {
             // The name is reported although nothing of it remains, so the refresh must find no
             // difference and must not paint.
             t.file("brief");
             ::unlink(t.at("brief").c_str());
         },
         Refresh::Nothing, "m.txt"},
        // Gone: the entry now at its place is selected.
        {"the selected file removed", [](auto& t) { ::unlink(t.at("m.txt").c_str()); },
         Refresh::SelectionGone, "x.txt"},
        {"the selected file renamed",
         [](auto& t) { std::rename(t.at("x.txt").c_str(), t.at("y.txt").c_str()); },
         Refresh::SelectionGone, "y.txt"},
    };
    folder("sub");
    for (const char* name : {"b.txt", "m.txt", "x.txt", "z.txt"}) file(name, 10);
    m.loadFolder(root, at("m.txt"));
    // Exactly one listing was announced, which also means the watch is on root before the first
    // case acts.
    ASSERT_EQ(listings, std::vector<std::string>{root});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int selectionChangesBefore = selectionChanges;
        const int paintsBefore = paints;
        const int indexBefore = m.filesIndex;
        c.act(*this);
        EXPECT_EQ(refresh(), c.expected);
        EXPECT_EQ(rows(m.files), freshListing());
        EXPECT_EQ(selectedName(), c.selected);
        // The index has to follow the path when entries arrive above it: with sub, b.txt, m.txt
        // the selection is at 2, and 0-new.txt pushes it to 3.
        EXPECT_EQ(m.filesIndex, m.files.indexOf(m.filesSelected));
        if (c.expected == Refresh::SelectionGone) {
            // The successor slides into the vacated place: x.txt takes the index m.txt had, and
            // y.txt later takes that of x.txt.
            EXPECT_EQ(m.filesIndex, indexBefore);
        }
        EXPECT_EQ(m.renameText, c.selected);
        // Quietly: whatever else is open stays open, and nothing new is nothing repainted.
        EXPECT_EQ(selectionChanges, selectionChangesBefore);
        EXPECT_EQ(paints, paintsBefore + (c.expected == Refresh::Nothing ? 0 : 1));
        EXPECT_NE(m.topCaption.find(std::to_string(m.files.count()) + " items"), std::string::npos);
    }
}

TEST_F(LiveRefreshTest, TheSizeAndTimeOrdersStay) {
    file("small", 10);
    file("large", 1000);
    file("middle", 100);
    m.loadFolder(root, "");
    // By name the order is large, middle, small, so this selects middle.
    m.selectEntry(1);
    m.sortBySize();  // not the first entry: listed again, then sorted, the selection kept
    const std::string selected = m.filesSelected;
    // With 5000 and 1 bytes the new files belong at opposite ends of the largest-first order, so
    // simply appending them would fail.
    file("huge", 5000);
    file("tiny", 1);
    EXPECT_EQ(refresh(), Refresh::Kept);
    std::vector<std::string> names;
    for (int i = 0; i < m.files.count(); ++i) names.emplace_back(m.files.name(i));
    EXPECT_EQ(names, (std::vector<std::string>{"huge", "large", "middle", "small", "tiny"}));
    EXPECT_EQ(m.filesSelected, selected);

    // By time: a file touched now comes first.
    m.selectEntry(0);
    m.sortByTime();
    // Every existing file gets the same old time, 1000 seconds after the epoch, so that only the
    // file made next can be the newest.
    const timespec old[2] = {{1000, 0}, {1000, 0}};
    for (int i = 0; i < m.files.count(); ++i)
        ASSERT_EQ(::utimensat(AT_FDCWD, std::string(m.files.entry(i).path).c_str(), old, 0), 0);
    // Takes in the changed times on their own, leaving the next refresh with just the new file.
    refresh();
    file("fresh", 1);
    EXPECT_EQ(refresh(), Refresh::Kept);
    EXPECT_EQ(m.files.name(0), "fresh");
    for (int i = 1; i < m.files.count(); ++i) EXPECT_EQ(m.files.entry(i).time, 1000);

    // F5 brings the name order back, and the live list keeps that.
    m.reload();
    file("a-last-one", 1);
    EXPECT_EQ(refresh(), Refresh::Kept);
    // This comparison is valid again only because reload() restored the name order that
    // freshListing() uses.
    EXPECT_EQ(rows(m.files), freshListing());
}

// The files alone reach kSortedFiles, while the folders are a small group that is still sorted.
TEST_F(LiveRefreshTest, AGroupTooLargeToSortKeepsItsOrderAndTakesNewOnesLast) {
    folder("dir");
// GCC 12 takes a prefix put before a number for an overflow.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#pragma GCC diagnostic ignored "-Wrestrict"
    for (int i = 0; i < ExplorerModel::kSortedFiles; ++i) file("f" + std::to_string(i));
#pragma GCC diagnostic pop
    m.loadFolder(root, "");
    const std::vector<Row> before = rows(m.files);
    ASSERT_EQ(before.front().path, at("dir"));
    // By name this would come first among the files, so finding it last shows that the group was
    // not sorted.
    file("0-new", 1);
    ::unlink(at("f17").c_str());
    EXPECT_EQ(refresh(), Refresh::Kept);
    std::vector<Row> expected = before;
    std::erase_if(expected, [&](const Row& r) { return r.path == at("f17"); });
    // The new row is taken from the list itself because its time is not known here. The name check
    // below is what proves that this last row is the new file.
    expected.push_back(rows(m.files).back());
    EXPECT_EQ(rows(m.files), expected);
    EXPECT_EQ(m.files.name(m.files.count() - 1), "0-new");
    // A new folder still goes among the folders.
    folder("a-folder");
    EXPECT_EQ(refresh(), Refresh::Kept);
    EXPECT_EQ(m.files.name(0), "a-folder");
    EXPECT_EQ(m.files.name(1), "dir");
}

TEST_F(LiveRefreshTest, ManyChangesAreOneListing) {
    for (int i = 0; i < 10; ++i) file("old" + std::to_string(i));
    m.loadFolder(root, at("old5"));
    watch.setMaxNames(100);
    // These 110 names and the removed old3 make 111, above the limit of 100, so the watch gives up
    // single names and sets all.
    for (int i = 0; i < 110; ++i) file("new" + std::to_string(i));
    ::unlink(at("old3").c_str());
    watch.readEvents();
    FolderChanges c = watch.takeChanges();
    ASSERT_TRUE(c.all);
    EXPECT_EQ(m.refreshListing(c), Refresh::Kept);
    EXPECT_EQ(rows(m.files), freshListing());
    EXPECT_EQ(selectedName(), "old5");
}

TEST_F(LiveRefreshTest, TheViewStaysWhereTheUserLeftIt) {
// GCC 12 takes a prefix put before a number for an overflow.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#pragma GCC diagnostic ignored "-Wrestrict"
    for (int i = 0; i < 100; ++i) file("f" + std::to_string(1000 + i));
#pragma GCC diagnostic pop
    m.loadFolder(root, "");
    m.filesTop = 60;  // scrolled away from the selection by the wheel
    // By name it belongs right after f1050, at index 51 and thus above the first visible row, yet
    // the top row number must not shift.
    file("f1050-new");
    EXPECT_EQ(refresh(), Refresh::Kept);
    EXPECT_EQ(m.filesTop, 60);
    EXPECT_EQ(m.filesIndex, 0);
}

TEST_F(LiveRefreshTest, ARemovedFolderGivesWayToItsNearestExistingParent) {
    folder("a");
    folder("a/b");
    folder("a/b/c");
    m.loadFolder(at("a/b/c"), "");
    // Takes the watched folder and its parent together, so the model has to climb two levels to
    // reach a.
    std::filesystem::remove_all(at("a/b"));
    EXPECT_EQ(refresh(), Refresh::FolderGone);
    EXPECT_EQ(m.filesFolder, at("a"));
    EXPECT_EQ(m.files.count(), 0);
    EXPECT_EQ(listings.back(), at("a"));  // watched from now on
    file("a/later");
    // The empty listing had the folder itself selected; now the new entry is.
    EXPECT_EQ(refresh(), Refresh::SelectionGone);
    EXPECT_EQ(m.files.name(0), "later");
    EXPECT_EQ(m.filesSelected, at("a/later"));
}

TEST_F(LiveRefreshTest, AFolderMadeAgainUnderTheSameNameIsWatchedAfresh) {
    folder("out");
    file("out/old");
    m.loadFolder(at("out"), "");
    std::filesystem::remove_all(at("out"));
    folder("out");
    file("out/new");
    watch.readEvents();
    const FolderChanges c = watch.takeChanges();
    // The path exists again, but the watched folder itself was deleted, and the watch must report
    // that.
    ASSERT_TRUE(c.gone);
    // Not FolderGone, since the path can still be listed; only the selected entry, old, has
    // disappeared.
    EXPECT_EQ(m.refreshListing(c), Refresh::SelectionGone);
    EXPECT_EQ(m.filesFolder, at("out"));
    EXPECT_EQ(rows(m.files), freshListing());
    file("out/newer");
    EXPECT_EQ(refresh(), Refresh::Kept);
    // Counts new and newer: old was not carried over, and newer was noticed only because the
    // recreated folder is being watched.
    EXPECT_EQ(m.files.count(), 2);
}

TEST_F(LiveRefreshTest, SearchResultsStayAsTheyAre) {
    file("abc");
    LinkList links;
    std::vector<std::string> lines{root + "^.dir^0^^"};
    while (lines.size() < 11) lines.push_back("https://example.org/^t^0^^");
    links.assign(lines);
    m.hooks.links = [&] { return &links; };
    m.loadFolder(root, "");
    m.searchFiles("b");
    ASSERT_EQ(m.files.count(), 1);
    // This name matches the search for "b" as well and lies in the watched folder, so an unchanged
    // count shows that results are not updated live.
    file("b2");
    EXPECT_EQ(refresh(), Refresh::Nothing);
    EXPECT_EQ(m.files.count(), 1);
}

}  // namespace
