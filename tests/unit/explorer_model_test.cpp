/*
 * Loads, sorts, searches and measures folders and checks the public fields of ExplorerModel after
 * the calls. The model reaches the disk through a file system object and the rest of the program
 * through hooks; the main fixture supplies both, with a fake clock and counters. loadFolder fills
 * the entry list, picks a selection and sets the captions, and later calls build on that state, so
 * their order inside a test matters. Folder totals come from a separate function and a background
 * job. The last test follows names that are not UTF-8 from the disk into the bookmarks and back.
 */
#include "explorer/explorer_model.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <algorithm>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "io/faulty_file_system.h"
#include "model_fixture.h"

namespace {

// "f12": built by appending, which g++ 12 does not mistake for an overlapping copy.
std::string numbered(const char* stem, int i) {
    std::string s(stem);
    s += std::to_string(i);
    return s;
}

// Reads the folder without the model's sorting, so a test can expect the directory's own order,
// which differs between file systems.
std::vector<std::string> readOrder(const std::string& folder) {
    struct Names : FolderSink {
        std::vector<std::string> seen;
        void entry(std::string_view name, const EntryStat&) override { seen.emplace_back(name); }
    } s;
    systemFileSystem().readFolder(folder, s, Follow::Links);
    return s.seen;
}

// A real temporary folder, a file system that can be made to fail, and every hook recorded.
class ExplorerTest : public ::testing::Test {
protected:
    ExplorerTest() {
        // Each reading of the clock moves it by 7 ms, so an action that reads it at its start and
        // end shows 7 ms in its caption, and 107 when addFolder runs in between.
        m.hooks.tickMs = [this] { return tick += 7; };
        m.hooks.paint = [this] { ++paints; };
        m.hooks.showExplorer = [this] { ++shows; };
        m.hooks.hideExplorer = [this] { ++hides; };
        m.hooks.selectionChanged = [this] { ++selectionChanges; };
        m.hooks.addFolder = [this](const std::string& f) {
            added.push_back(f);
            tick += 100;  // the bookmark update counts in the load time
        };
        m.hooks.links = [this] { return &links; };
        m.visibleRows = 20;
    }

    std::string at(const std::string& name) const { return root + "/" + name; }
    void file(const std::string& name, int64_t size = 0) {
        std::ofstream(at(name), std::ios::binary);
        ASSERT_EQ(::truncate(at(name).c_str(), size), 0) << name;
    }
    void folder(const std::string& name) { ASSERT_EQ(::mkdir(at(name).c_str(), 0755), 0) << name; }
    void link(const std::string& target, const std::string& name) {
        ASSERT_EQ(::symlink(target.c_str(), at(name).c_str()), 0) << name;
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (int i = 0; i < m.files.count(); ++i) out.emplace_back(m.files.name(i));
        return out;
    }
    // Eleven lines, so the file search runs, with a bookmark of each given folder.
    void bookmark(const std::vector<std::string>& folders) {
        std::vector<std::string> lines;
        for (const std::string& f : folders) lines.push_back(f + "^.dir^0^^");
        // Three folders, for instance, get eight fillers, numbered 3 to 10. They are web addresses
        // without the .dir tag, so they give the file search no folder to read.
        while (lines.size() < 11)
            lines.push_back(numbered("https://example.org/", int(lines.size())) + "^tag1^0^^");
        links.assign(lines);
    }

    // The order of these members matters: root takes its path from dir, and m works on fs, which
    // must be built before it and destroyed after it.
    QTemporaryDir dir;
    std::string root = dir.path().toStdString();
    FaultyFileSystem fs;
    ExplorerModel m{fs};
    LinkList links;
    int64_t tick = 1000;
    int paints = 0, shows = 0, hides = 0, selectionChanges = 0;
    std::vector<std::string> added;
};

// The link to a folder stands among the folders, upper and lower case sort together, and the
// broken link is left out. The longer name a.txt comes before A.
TEST_F(ExplorerTest, ListsFoldersFirstInNameOrder) {
    file("b");
    file("A");
    file("a.txt", 12);
    folder("Zeta");
    folder("alpha");
    file(".hidden");
    link("alpha", "to-alpha");
    link("missing", "broken");
    // Loaded with a slash at the end: the model drops it from filesFolder and the caption, while
    // addFolder gets the path as given.
    m.loadFolder(root + "/", "");

    EXPECT_EQ(names(), (std::vector<std::string>{"alpha", "to-alpha", "Zeta", ".hidden", "a.txt",
                                                 "A", "b"}));
    EXPECT_EQ(m.files.entry(0).path, root + "/alpha");
    EXPECT_EQ(m.files.entry(0).kind, EntryKind::Folder);
    EXPECT_EQ(m.files.entry(4).kind, EntryKind::File);
    EXPECT_EQ(m.files.entry(4).size, 12);
    EXPECT_EQ(m.filesFolder, root);
    EXPECT_EQ(m.dirCaption, root);
    EXPECT_EQ(m.filesIndex, 0);
    EXPECT_EQ(m.filesSelected, root + "/alpha");
    EXPECT_EQ(m.filesSelectedDir, root + "/");
    EXPECT_EQ(m.renameText, "alpha");
    EXPECT_EQ(m.pathCaption, m.filesSelected);
    EXPECT_EQ(added, (std::vector<std::string>{root + "/"}));
    // Ticks of 7 ms: started at one, ended at the last; the bookmark update is inside.
    EXPECT_EQ(m.topCaption, "   7 items   /   107 ms to load   ");
    EXPECT_EQ(shows, 1);
    EXPECT_EQ(paints, 1);
    EXPECT_EQ(selectionChanges, 1);
}

TEST_F(ExplorerTest, SelectPathIsExactOrTheFirstEntry) {
    file("a");
    file("B");
    m.loadFolder(root, at("B"));
    EXPECT_EQ(m.filesIndex, 1);
    m.loadFolder(root, at("b"));  // case matters
    EXPECT_EQ(m.filesIndex, 0);
    m.loadFolder(root, at("gone"));
    EXPECT_EQ(m.filesIndex, 0);
}

// A folder that exists only in memory: its entries come in the order given.
class MemoryFolder : public FaultyFileSystem {
public:
    std::vector<std::pair<std::string, bool>> entries;  // name, is a folder
    // Answers for any path and ignores the follow setting, so the thresholds can be tested without
    // thousands of real files.
    int readFolder(const std::string&, FolderSink& sink, Follow) override {
        EntryStat st;
        for (const auto& [name, isFolder] : entries) {
            st.isFolder = isFolder;
            st.size = isFolder ? 0 : 1;
            sink.entry(name, st);
        }
        return 0;
    }
};

// Each row: folders and files in the folder; whether each group must come out sorted (else
// in the directory's own order).
TEST(ExplorerThresholds, LargeGroupsKeepTheDirectoryOrder) {
    // Folders are sorted up to 999 and files up to 4,999, each group by its own count: 1,000
    // folders stay unsorted next to 3 sorted files.
    const struct {
        int folders, files;
        bool foldersSorted, filesSorted;
    } cases[] = {
        {999, 3, true, true},
        {1000, 3, false, true},
        {2, 4999, true, true},
        {2, 5000, true, false},
    };
    // The shuffle sets the directory order apart from the sorted one, and the fixed seed makes a
    // failure repeatable.
    std::mt19937 rng(5);
    for (const auto& c : cases) {
        MemoryFolder disk;
        for (int i = 0; i < c.folders; ++i) disk.entries.push_back({numbered("d", i), true});
        for (int i = 0; i < c.files; ++i) disk.entries.push_back({numbered("f", i), false});
        std::shuffle(disk.entries.begin(), disk.entries.end(), rng);
        std::vector<std::string> dirFolders, dirFiles;
        for (const auto& [name, isFolder] : disk.entries)
            (isFolder ? dirFolders : dirFiles).push_back(name);
        auto sorted = [](std::vector<std::string> v) {
            std::sort(v.begin(), v.end(), [](const std::string& a, const std::string& b) {
                // Both sides get the same kind and numbers, so the names alone decide.
                return compareByName({"/m/" + a, EntryKind::File, 1, 1},
                                     {"/m/" + b, EntryKind::File, 1, 1});
            });
            return v;
        };

        ExplorerModel m(disk);
        m.loadFolder("/m", "");
        ASSERT_EQ(m.files.count(), c.folders + c.files);
        std::vector<std::string> gotFolders, gotFiles;
        for (int i = 0; i < m.files.count(); ++i)
            (i < c.folders ? gotFolders : gotFiles).emplace_back(m.files.name(i));
        EXPECT_EQ(gotFolders, c.foldersSorted ? sorted(dirFolders) : dirFolders) << c.folders;
        EXPECT_EQ(gotFiles, c.filesSorted ? sorted(dirFiles) : dirFiles) << c.files;
    }
}

TEST_F(ExplorerTest, EmptyMissingAndUnreadableFoldersListAsEmpty) {
    folder("empty");
    m.loadFolder(at("empty"), "");
    EXPECT_EQ(m.files.count(), 0);
    // With no entries the index is -1 and the selection falls back to the folder itself, so the
    // rename text still has a name to show.
    EXPECT_EQ(m.filesIndex, -1);
    EXPECT_EQ(m.filesSelected, at("empty"));
    EXPECT_EQ(m.filesSelectedDir, root + "/");
    EXPECT_EQ(m.renameText, "empty");
    EXPECT_EQ(m.topCaption, "   0 items   /   107 ms to load   ");
    EXPECT_EQ(added.size(), 1u);

    m.loadFolder(at("nope"), "");
    EXPECT_EQ(m.files.count(), 0);
    EXPECT_EQ(m.filesFolder, at("nope"));
    EXPECT_EQ(m.dirCaption, at("nope"));
    EXPECT_EQ(added.size(), 1u);  // no bookmark for what does not exist
    // 7 ms and not 107, because addFolder was not called for the missing folder.
    EXPECT_EQ(m.topCaption, "   0 items   /   7 ms to load   ");
    EXPECT_EQ(shows, 2);

    folder("locked");
    file("locked/inside");
    // The slash belongs to the path, because the listing reads the folder with one at its end. A
    // fault also works when the tests run as root, who can read a folder whatever its mode.
    fs.fail(FsOp::ReadFolder, at("locked") + "/", EACCES);
    m.loadFolder(at("locked"), "");
    EXPECT_EQ(m.files.count(), 0);
    EXPECT_EQ(m.filesSelected, at("locked"));
    EXPECT_EQ(added.back(), at("locked"));  // it exists, so it is bookmarked
}

TEST_F(ExplorerTest, RootFolder) {
    m.loadFolder("/", "");
    EXPECT_EQ(m.filesFolder, "");
    EXPECT_EQ(m.dirCaption, "");
    ASSERT_GT(m.files.count(), 0);
    // The root's folder is the empty string, so a slash and a name after it give /tmp.
    const int tmp = m.files.indexOf("/tmp");
    ASSERT_GE(tmp, 0);  // one separator, not two
    EXPECT_EQ(m.files.entry(tmp).kind, EntryKind::Folder);
    const int count = m.files.count();
    m.selectEntry(tmp);
    m.reload();
    EXPECT_EQ(m.filesFolder, "");
    EXPECT_EQ(m.files.count(), count);
    EXPECT_EQ(m.filesSelected, "/tmp");
    EXPECT_EQ(m.filesSelectedDir, "/");
}

TEST_F(ExplorerTest, SelectionWrapsAndScrolls) {
    // Each row: visible rows, count, top before, index asked; index and top after.
    const struct {
        // An entry counts as in view when index minus top is from 0 up to 0.9 times the visible
        // rows, a half rounding to even: 18 for 20 rows, 4 for 5, 14 for 15. Otherwise the top
        // becomes the index minus 8, which gives 11 for index 19 and -3 for index 5. An index just
        // outside the list wraps: 300 goes to 0 and -1 to 299.
        int visible, count, top, ask, index, topAfter;
    } cases[] = {
        {20, 300, 0, 100, 100, 92}, {20, 300, 0, 18, 18, 0},    // r = 18: still in view
        {20, 300, 0, 19, 19, 11},   {20, 300, 50, 49, 49, 41},  // above the view
        {20, 300, 0, 300, 0, 0},     // one past the last wraps to the first
        {20, 300, 0, -1, 299, 291},  // End
        {5, 300, 0, 4, 4, 0},        // 4.5 rounds to 4 (even)
        {5, 300, 0, 5, 5, -3},       // the painter clamps later
        {15, 300, 0, 14, 14, 0},     // 13.5 rounds to 14 (even)
        {15, 300, 0, 15, 15, 7},
    };
    for (const auto& c : cases) {
        m.files.clear();
        for (int i = 0; i < c.count; ++i)
            m.files.append("/x/", numbered("f", i), EntryKind::File, i, i);
        m.visibleRows = c.visible;
        m.filesTop = c.top;
        m.selectEntry(c.ask);
        EXPECT_EQ(m.filesIndex, c.index) << c.visible << " " << c.ask;
        EXPECT_EQ(m.filesTop, c.topAfter) << c.visible << " " << c.ask;
        EXPECT_EQ(m.filesSelected, numbered("/x/f", c.index));
    }
}

TEST_F(ExplorerTest, SortButtons) {
    file("a", 10);
    file("b", 300);
    file("c", 20);
    folder("d");
    // First entry selected: sorted in place, the largest becomes the selection.
    m.loadFolder(root, "");
    // The list is d, a, b, c with d selected at index 0. A selection at the top stays at the top,
    // so it becomes b, the largest. In the second round c at index 3 is followed by its path to
    // its new place, index 1.
    m.sortBySize();
    EXPECT_EQ(names(), (std::vector<std::string>{"b", "c", "a", "d"}));
    EXPECT_EQ(m.filesIndex, 0);
    EXPECT_EQ(m.filesSelected, at("b"));
    // Another entry selected: it stays selected after the sort.
    m.loadFolder(root, at("c"));
    ASSERT_EQ(m.filesIndex, 3);
    m.sortBySize();
    EXPECT_EQ(names(), (std::vector<std::string>{"b", "c", "a", "d"}));
    EXPECT_EQ(m.filesIndex, 1);
    EXPECT_EQ(m.filesSelected, at("c"));
    // Pressing again gives the same order.
    m.sortBySize();
    EXPECT_EQ(names(), (std::vector<std::string>{"b", "c", "a", "d"}));
    EXPECT_EQ(m.filesSelected, at("c"));
}

TEST_F(ExplorerTest, TimeSortAndFewerThanTwoEntries) {
    file("old");
    file("new");
    // Both files are made within moments of each other, so new gets a time of its own to make the
    // order certain.
    const timespec times[2] = {{0, UTIME_OMIT}, {2000000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, at("new").c_str(), times, 0), 0);
    m.loadFolder(root, at("old"));
    m.sortByTime();
    EXPECT_EQ(names(), (std::vector<std::string>{"new", "old"}));
    EXPECT_EQ(m.filesSelected, at("old"));

    m.files.clear();
    m.files.append("/x/", "only", EntryKind::File, 1, 1);
    // With one entry the sort returns before it paints.
    const int before = paints;
    m.sortBySize();
    EXPECT_EQ(paints, before);  // nothing at all
}

TEST_F(ExplorerTest, SortButtonAfterASearchListsTheFolderAgain) {
    folder("one");
    folder("two");
    file("one/cab.txt", 5);
    file("two/abc", 9);
    file("two/zzz", 1);
    m.loadFolder(at("two"), "");
    bookmark({at("one"), at("two")});
    m.searchFiles("ab");
    ASSERT_EQ(m.files.count(), 2);
    m.selectEntry(1);
    // The search result holds cab.txt from one and abc from two. Sorting does not order this mix:
    // it lists two, the folder loaded before, and keeps abc selected, and zzz returns although it
    // did not match.
    m.sortBySize();
    EXPECT_EQ(names(), (std::vector<std::string>{"abc", "zzz"}));
    EXPECT_EQ(m.filesSelected, at("two/abc"));
}

TEST_F(ExplorerTest, SearchFilesOneLevelCaseFoldedInDirectoryOrder) {
    folder("one");
    folder("two");
    folder("one/sub");
    file("one/CAB.txt");
    file("one/Abc");
    file("one/other");
    file("one/sub/abacus");  // a level down: found only when its folder is bookmarked
    folder("two/tabs");
    file("two/K\xc3\xa4se");   // Käse
    file("two/K\xc3\x84SE2");  // KÄSE2
    m.loadFolder(at("one"), "");
    const std::string listed = m.filesFolder;
    // gone does not exist and CAB.txt is a file, so neither adds anything to the result.
    bookmark({at("one"), at("two"), at("gone"), at("one/CAB.txt")});

    m.searchFiles("ab");
    std::vector<std::string> expect;
    // The expected order is read from the disk, bookmark by bookmark: matches in one first, then
    // those in two.
    for (const std::string& n : readOrder(at("one")))
        if (n == "CAB.txt" || n == "Abc") expect.push_back(n);
    expect.push_back("tabs");  // folders match too
    EXPECT_EQ(names(), expect);
    EXPECT_EQ(m.filesIndex, 0);
    EXPECT_EQ(m.filesFolder, listed);  // the listed folder stays, for Reload
    EXPECT_EQ(m.topCaption, "   3 items   /   7 ms to find   ");

    // Case folding covers more than ASCII, so the small umlaut also finds the capital one. The
    // result is sorted because the directory order of the two files is not known.
    m.searchFiles("k\xc3\xa4s");  // käs
    std::vector<std::string> got = names();
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<std::string>{"K\xc3\x84SE2", "K\xc3\xa4se"}));

    // A folder bookmarked twice is searched twice, so CAB.txt appears two times. abacus is found
    // now that one/sub has a bookmark of its own.
    bookmark({at("one"), at("one/sub"), at("one")});
    m.searchFiles("ABAC");
    EXPECT_EQ(names(), (std::vector<std::string>{"abacus"}));
    m.searchFiles("cab");
    EXPECT_EQ(names(), (std::vector<std::string>{"CAB.txt", "CAB.txt"}));  // reached twice
}

TEST_F(ExplorerTest, SearchNeedsMoreThanTenLines) {
    file("abc");
    bookmark({root});
    // Down to exactly ten lines, one too few. The file abc would match, so a search that ran would
    // replace the entry kept and the caption.
    links.remove(links.size() - 1);
    ASSERT_EQ(links.size(), 10);
    m.files.append("/x/", "kept", EntryKind::File, 1, 1);
    m.topCaption = "before";
    m.searchFiles("abc");
    EXPECT_EQ(m.files.count(), 1);
    EXPECT_EQ(m.topCaption, "before");
    EXPECT_EQ(shows + paints, 0);
}

TEST_F(ExplorerTest, OpenFromLink) {
    folder("docs");
    file("docs/a");
    file("docs/b");
    file("note.txt", 4);
    // A folder: the entry selected last time stays selected.
    m.openFromLink({at("docs"), ".dir", "0", "", ""});
    EXPECT_EQ(m.filesSelected, at("docs/a"));
    // The selection of b is remembered for docs, and opening the bookmark again returns to it,
    // where the first opening chose the first entry.
    m.selectEntry(1);
    m.openFromLink({at("docs"), ".dir", "0", "", ""});
    EXPECT_EQ(m.filesSelected, at("docs/b"));
    // A file: its folder, with the file selected.
    m.openFromLink({at("note.txt"), ".dir", "0", "", ""});
    EXPECT_EQ(m.filesFolder, root);
    EXPECT_EQ(m.filesSelected, at("note.txt"));
    // Vanished: nothing happens at all.
    const int before = paints;
    m.openFromLink({at("vanished"), ".dir", "0", "", ""});
    // A bookmark whose path is gone leaves the selection and the explorer as they were, while a
    // link without the .dir tag hides the explorer, also without a paint.
    EXPECT_EQ(paints, before);
    EXPECT_EQ(m.filesSelected, at("note.txt"));
    EXPECT_EQ(hides, 0);
    // Not a folder bookmark: the explorer hides.
    m.openFromLink({"https://example.org", "tag1", "0", "", ""});
    EXPECT_EQ(hides, 1);
    EXPECT_EQ(paints, before);
}

TEST_F(ExplorerTest, GoUpAndActivate) {
    folder("p");
    folder("p/q");
    file("p/q/f");
    m.loadFolder(at("p/q"), "");
    // Going up selects the folder just left, so activating goes straight back in, and loading p/q
    // selects f, its first entry.
    ASSERT_TRUE(m.goUp());
    EXPECT_EQ(m.filesFolder, at("p"));
    EXPECT_EQ(m.filesSelected, at("p/q"));
    EXPECT_EQ(m.activateSelected(), ExplorerModel::Activation::Entered);
    EXPECT_EQ(m.filesFolder, at("p/q"));
    EXPECT_EQ(m.activateSelected(), ExplorerModel::Activation::OpenDocument);
    // The file is removed while still listed: activating looks at the disk again and does nothing.
    ASSERT_EQ(::unlink(at("p/q/f").c_str()), 0);
    EXPECT_EQ(m.activateSelected(), ExplorerModel::Activation::Nothing);
    // At the root the root is listed again.
    m.loadFolder("", "");
    ASSERT_TRUE(m.goUp());
    EXPECT_EQ(m.filesFolder, "");
}

TEST_F(ExplorerTest, EntryKindAndSize) {
    file("f", 1234);
    folder("d");
    link("f", "lf");
    link("d", "ld");
    link("missing", "broken");
    // Links are followed, so lf has the kind and size of f, and ld is a folder. A link to nothing
    // counts as missing although the link itself is on the disk. Folders report size 0.
    const struct {
        const char* name;
        EntryKind kind;
        int64_t size;
    } cases[] = {
        {"f", EntryKind::File, 1234},      {"lf", EntryKind::File, 1234},
        {"d", EntryKind::Folder, 0},       {"ld", EntryKind::Folder, 0},
        {"broken", EntryKind::Missing, 0}, {"nothing", EntryKind::Missing, 0},
    };
    for (const auto& c : cases) {
        const EntryInfo e = m.entryAt(at(c.name));
        EXPECT_EQ(e.kind, c.kind) << c.name;
        EXPECT_EQ(e.size, c.size) << c.name;
        EXPECT_EQ(m.isFolder(at(c.name)), c.kind == EntryKind::Folder) << c.name;
        EXPECT_EQ(m.exists(at(c.name)), c.kind != EntryKind::Missing) << c.name;
    }
}

TEST_F(ExplorerTest, FolderTotalsCountsEveryDepth) {
    folder("t");
    file("t/one", 1000);
    file("t/two", 2500);
    folder("t/empty");
    for (int threads : {1, 2, 4}) {
        const FolderTotals t = folderTotals(fs, at("t"), threads);
        // The fields are bytes, files and folders: 1,000 + 2,500 bytes in 2 files, and t/empty as
        // the one folder. The top folder t is not counted, and the number of threads must not
        // change the result.
        EXPECT_EQ(t, (FolderTotals{3500, 2, 1})) << threads;
        EXPECT_EQ(folderTotalsCaption(t),
                  "   3.50 KB   /   3 500 bytes   /   Dirs: 1   /   Files: 2");
    }
    EXPECT_EQ(folderTotals(fs, at("t/one")), FolderTotals{});
    EXPECT_EQ(folderTotals(fs, at("nothing")), FolderTotals{});
}

TEST_F(ExplorerTest, FolderTotalsCountsEachFolderOnceAndSkipsUnreadableFolders) {
    folder("t");
    folder("t/a");
    folder("t/a/b");
    file("t/a/b/f", 100);
    link("..", "t/a/b/up");      // back to a: already met, neither counted nor entered
    link(at("t"), "t/a/b/top");  // back to the top
    folder("t/other");
    file("t/other/g", 7);
    link(at("t/other"), "t/a/side");  // the same folder by another way: once only
    link("f", "t/a/b/to-f");          // a link to a file counts as a file
    folder("t/locked");
    file("t/locked/h", 50);
    fs.fail(FsOp::ReadFolder, at("t/locked"), EACCES);
    for (int threads : {1, 3}) {
        // 207 is 100 for f, 100 again through to-f and 7 for g. The 50 bytes of h are left out
        // since locked cannot be read, but locked itself counts as a folder.
        const FolderTotals t = folderTotals(fs, at("t"), threads);
        // Folders: a, b, other, locked. Files: f, to-f, g.
        EXPECT_EQ(t, (FolderTotals{207, 3, 4})) << threads;
    }
}

TEST_F(ExplorerTest, ListingRemovesOnlyStaleTemporaryFilesOfOurOwn) {
    // The pattern is a dot, a file name, the mark and two numbers. The rows that must stay differ
    // from it in age, mark, numbers, leading dot or file type.
    const std::string ours = ".photo-j1.jpg.murrowen-tmp-4242-7";
    struct Case {
        const char* what;
        std::string name;
        std::function<void(const std::string&)> make;
        int64_t age;  // seconds since its last change when listed
        bool removed;
    };
    const auto plain = [this](const std::string& n) { file(n, 10); };
    const std::vector<Case> cases = {
        {"ours, older than a minute", ours, plain, 61, true},
        {"ours, a move's copy left behind", ".big.iso.murrowen-tmp-17-0", plain, 3600, true},
        {"ours, written a moment ago (another copy in flight)", ours, plain, 30, false},
        {"ours, exactly a minute", ours, plain, 60, false},
        {"another program's temporary file", ".photo.jpg.tmp-4242-7", plain, 3600, false},
        {"our pattern without its numbers", ".photo.murrowen-tmp-x-7", plain, 3600, false},
        {"a visible name with our mark", "photo.murrowen-tmp-1-2", plain, 3600, false},
        {"a link with our name", ours,
         [this](const std::string& n) {
             file("target", 10);
             link(at("target"), n);
         },
         3600, false},
        {"a folder with our name", ours, [this](const std::string& n) { folder(n); }, 3600, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row gets its own folder and points root at it, so at and names work there and files
        // of other rows are not seen.
        QTemporaryDir fresh;
        root = fresh.path().toStdString();
        c.make(c.name);
        struct stat st {};
        ASSERT_EQ(::lstat(at(c.name).c_str(), &st), 0);
        // A file's change time is set by the system and cannot be put back by utimensat, so the
        // clock is moved instead: with age 61 the file is removed, with 60 it stays. The hook
        // reads variables of this round and is therefore set again in each.
        m.hooks.nowSeconds = [&] { return int64_t(st.st_ctim.tv_sec) + c.age; };
        m.loadFolder(root, "");
        EXPECT_EQ(::lstat(at(c.name).c_str(), &st) != 0, c.removed);
        const std::vector<std::string> listed = names();
        EXPECT_EQ(std::find(listed.begin(), listed.end(), c.name) == listed.end(), c.removed);
    }
}

TEST_F(ExplorerTest, FolderTotalsJobReportsAndCancels) {
    folder("t");
    file("t/x", 10);
    folder("t/s");
    file("t/s/y", 5);
    {
        FolderTotalsJob job(fs);
        std::atomic<int> reports{0};
        // The direct connection runs the counter on the thread that reports, so no event loop is
        // needed; the counter is atomic because that may be another thread.
        QObject::connect(
            &job, &FolderTotalsJob::finished, &job, [&] { ++reports; }, Qt::DirectConnection);
        job.start(at("t"));
        for (int i = 0; i < 5000 && !job.done(); ++i) ::usleep(1000);
        ASSERT_TRUE(job.done());
        EXPECT_FALSE(job.running());
        EXPECT_EQ(job.totals(), (FolderTotals{15, 2, 1}));
        EXPECT_EQ(job.path(), at("t"));
    }
    // A walk held up inside a folder is cancelled: it never reports and never finishes.
    std::atomic<bool> release{false};
    std::atomic<bool> entered{false};
    // Holds the walk inside t/s until release is set. entered tells the test that the walk has got
    // there, so the cancel strikes a walk in progress.
    fs.before(FsOp::ReadFolder, [&](const std::string& p) {
        if (p != at("t/s")) return;
        entered = true;
        while (!release) ::usleep(1000);
    });
    // Like release and entered, declared outside the block, because the walk may use them until
    // the job's destructor has finished.
    std::atomic<int> reports{0};
    {
        FolderTotalsJob job(fs);
        QObject::connect(
            &job, &FolderTotalsJob::finished, &job, [&] { ++reports; }, Qt::DirectConnection);
        job.start(at("t"));
        for (int i = 0; i < 5000 && !entered; ++i) ::usleep(1000);
        ASSERT_TRUE(entered);
        EXPECT_TRUE(job.running());
        job.cancel();
        EXPECT_FALSE(job.running());
        // Must come before the block ends: the destructor waits for the walk, which waits for
        // release.
        release = true;
    }  // the destructor waits for the walk to wind down
    EXPECT_EQ(reports, 0);
}

TEST(ExplorerText, DisplayTextKeepsInvalidBytesVisible) {
    // The literal is split because b is a hex digit and would be read as part of the \xff escape.
    const std::string bytes(
        "a\xff"
        "b\xc3",
        4);
    const QString shown = displayText(bytes);
    // Both bytes that are not UTF-8 become the replacement character U+FFFD, so the original bytes
    // cannot be won back from the shown text.
    EXPECT_EQ(shown, QString::fromUtf8("a\xef\xbf\xbd"
                                       "b\xef\xbf\xbd"));
    EXPECT_NE(shown.toStdString(), bytes);  // which is why no path goes through it
    EXPECT_EQ(displayText("K\xc3\xa4se"), QString::fromUtf8("K\xc3\xa4se"));
}

// A name that is not UTF-8 is listed, selected, sized and bookmarked byte for byte.
TEST(ExplorerBytes, NonUtf8NameIsCarriedThroughListingAndBookmarking) {
    ModelFixture browser({"https://example.org^tag1^0^^"}, /*realFiles=*/true);
    browser.m.hooks.isFolder = [](const std::string& p) {
        EntryStat st;
        return systemFileSystem().stat(p, st, Follow::Links) == 0 && st.isFolder;
    };
    browser.m.hooks.isFile = [](const std::string& p) {
        EntryStat st;
        return systemFileSystem().stat(p, st, Follow::Links) == 0 && !st.isFolder;
    };
    QTemporaryDir dir;
    const std::string root = dir.path().toStdString();
    const std::string odd = root +
                            "/d\xff\xfe"
                            "r";
    const std::string oddFile = odd + "/f\xe9.txt";
    ASSERT_EQ(::mkdir(odd.c_str(), 0755), 0);
    std::ofstream(oddFile, std::ios::binary) << "12345";

    ExplorerModel m;
    // Joins the two models: a folder the explorer loads is bookmarked in the browser model's list.
    m.hooks.addFolder = [&](const std::string& f) { browser.m.addFolder(f); };
    m.loadFolder(odd, "");
    ASSERT_EQ(m.files.count(), 1);
    EXPECT_EQ(m.files.entry(0).path, oddFile);
    EXPECT_EQ(m.filesSelected, oddFile);
    EXPECT_EQ(m.renameText, "f\xe9.txt");
    EXPECT_EQ(m.entryAt(m.filesSelected).size, 5);
    EXPECT_TRUE(browser.fileHas(odd + "^.dir^0^" + ModelFixture::kNow + "^" + ModelFixture::kNow));

    ASSERT_TRUE(browser.m.addFile(m.filesSelected));
    EXPECT_TRUE(
        browser.fileHas(oddFile + "^.dir^0^" + ModelFixture::kNow + "^" + ModelFixture::kNow));
    // And the bookmark leads back to the same file.
    const int k = browser.m.links.lastIndexOf(oddFile + "^.dir^0^" + ModelFixture::kNow + "^" +
                                              ModelFixture::kNow);
    ASSERT_GE(k, 0);
    // This model has opened nothing yet, so the file it selects comes from the bookmark.
    ExplorerModel again;
    again.openFromLink(browser.m.links.readLink(k));
    EXPECT_EQ(again.filesSelected, oddFile);
    EXPECT_EQ(again.filesFolder, odd);

    // A look-alike that differs only in the bytes that are not UTF-8 is a folder of its own.
    const std::string twin = root +
                             "/d\xfe\xff"
                             "r";
    // The two odd bytes are swapped. Both names are shown alike, with two replacement characters,
    // so a comparison of shown texts would take this folder for one already bookmarked.
    ASSERT_EQ(::mkdir(twin.c_str(), 0755), 0);
    m.loadFolder(twin, "");
    EXPECT_TRUE(browser.fileHas(twin + "^.dir^0^" + ModelFixture::kNow + "^" + ModelFixture::kNow));
}

}  // namespace
