/*
 * Drives BrowserModel through its link operations and checks what ends up in the list in memory,
 * in the link file, and at the fake openers and notice list of a ModelFixture. A link is one line
 * of fields joined by "^": Path, Tag, count, date added, date last used. Table-driven tests build
 * a new fixture for each case, so that one edit can't feed the next, and kFixtureNow stands for
 * the current time in expected lines. The opening tests set redirects and a selection first,
 * because openLink counts on the selected link and not on the text it is given. The folder tests
 * at the end work on a temporary tree.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <algorithm>
#include <functional>

#include "links/field_text.h"
#include "model_fixture.h"
#include "settings/settings.h"
#include "text/text.h"

namespace {

// One line per shape the edits must cope with: a full five-field line, a Path without separators,
// a line with seven fields and a count that is no number, and a settings line with empty fields.
const std::vector<std::string> kBase = {
    "http://a.example^news^5^21.01.01 10:00:00^21.02.02 10:00:00",
    "onlypath",
    "x^t^notanumber^21.01.01 10:00:00^21.01.01 10:00:00^extra^more",
    "-value^-settings-Font-Name^^^",
};

// The operation finds its line by Path and not by a fixed index, so the order of kBase can change
// without touching the cases. expectedLine is the whole line after the operation, so a change to a
// neighbouring field fails too.
struct OpCase {
    const char* name;
    std::function<void(ModelFixture&)> run;
    std::string expectedLine;
};

TEST(LinkOperations, EachOperationWritesItsLine) {
    // Edits replace the last date with kFixtureNow and keep the date added, while the add
    // operations set both to kFixtureNow and start the count at 0. Two cases pin the limit for a
    // note's text: 149 bytes become the Path, 150 bytes give "new line" instead, as the empty text
    // does.
    const std::vector<OpCase> cases = {
        {"setPath keeps the rest",
         [](ModelFixture& f) { f.m.setPath(f.indexOfPath("http://a.example"), "newpath"); },
         "newpath^news^5^21.01.01 10:00:00^" + kFixtureNow},
        {"setTag on a Path-only line gains five fields",
         [](ModelFixture& f) { f.m.setTag(f.indexOfPath("onlypath"), "t2"); },
         "onlypath^t2^^^" + kFixtureNow},
        {"setTag with an empty tag",
         [](ModelFixture& f) { f.m.setTag(f.indexOfPath("http://a.example"), ""); },
         "http://a.example^^5^21.01.01 10:00:00^" + kFixtureNow},
        {"setCount stores the text unaltered",
         [](ModelFixture& f) { f.m.setCount(f.indexOfPath("http://a.example"), "0042"); },
         "http://a.example^news^0042^21.01.01 10:00:00^" + kFixtureNow},
        {"countOpen adds one",
         [](ModelFixture& f) { f.m.countOpen(f.indexOfPath("http://a.example")); },
         "http://a.example^news^6^21.01.01 10:00:00^" + kFixtureNow},
        {"countOpen on a non-number writes 1 and drops extra fields",
         [](ModelFixture& f) { f.m.countOpen(f.indexOfPath("x")); },
         "x^t^1^21.01.01 10:00:00^" + kFixtureNow},
        {"addWebLink", [](ModelFixture& f) { f.m.addWebLink("https://new.example/p"); },
         "https://new.example/p^tag1^0^" + kFixtureNow + "^" + kFixtureNow},
        {"addItem", [](ModelFixture& f) { f.m.addItem("some note", ".text"); },
         "some note^.text^0^" + kFixtureNow + "^" + kFixtureNow},
        {"addNote with an empty search box", [](ModelFixture& f) { f.m.addNote(""); },
         "new line^.text^0^" + kFixtureNow + "^" + kFixtureNow},
        {"addNote of 149 bytes", [](ModelFixture& f) { f.m.addNote(std::string(149, 'n')); },
         std::string(149, 'n') + "^.text^0^" + kFixtureNow + "^" + kFixtureNow},
        {"addNote of 150 bytes", [](ModelFixture& f) { f.m.addNote(std::string(150, 'n')); },
         "new line^.text^0^" + kFixtureNow + "^" + kFixtureNow},
    };
    for (const OpCase& c : cases) {
        SCOPED_TRACE(c.name);
        ModelFixture f(kBase);
        const int before = f.m.links.size();
        c.run(f);
        EXPECT_TRUE(f.fileHas(c.expectedLine));
        // The file was checked above; this looks for the same line in memory, so an operation that
        // updates only one of the two fails.
        const auto lines = f.m.links.copyLines();
        EXPECT_NE(std::find(lines.begin(), lines.end(), c.expectedLine), lines.end());
        // The case's name decides the expected size: names starting with "add" must grow the list
        // by one, the others must keep it. A new case that adds a link under another name would
        // fail here.
        const bool adds = std::string(c.name).starts_with("add");
        EXPECT_EQ(f.m.links.size(), before + (adds ? 1 : 0));
        EXPECT_TRUE(f.notices.empty());
    }
}

TEST(LinkOperations, OutOfRangeIndexChangesNothing) {
    ModelFixture f(kBase);
    const auto before = f.fileLines();
    EXPECT_FALSE(f.m.setPath(99, "p"));
    EXPECT_FALSE(f.m.setTag(-1, "t"));
    // kBase has four lines with indexes 0 to 3, so 4 is the first index past the end, where an
    // off-by-one check would show.
    f.m.countOpen(4);
    EXPECT_EQ(f.fileLines(), before);
}

TEST(LinkOperations, IsWebAddress) {
    // The scheme is matched without regard to letter case, and by Unicode rules: the long s in
    // "httpſ" counts as an s. It must stand at the very start, so a leading space fails, and a "^"
    // anywhere refuses the text because it separates the fields of a link line.
    const std::pair<const char*, bool> cases[] = {
        {"http://x", true},    {"HTTPS://X", true}, {"Ftp://host/file", true}, {"hTtPs://a", true},
        {" http://x", false},  {"http:/x", false},  {"https://a^b", false},    {"^http://x", false},
        {"mailto:x@y", false}, {"", false},         {"file:///home", false},   {"httpſ://x", true},
    };
    for (const auto& [t, want] : cases) EXPECT_EQ(BrowserModel::isWebAddress(t), want) << t;
}

// r1 and r2 are redirect rules written as "from*to", applied in that order to text. With both
// results empty, nothing may be opened and nothing counted.
struct OpenCase {
    const char* r1;
    const char* r2;
    const char* text;
    const char* url;       // expected hand-over to the browser, or ""
    const char* document;  // expected hand-over to the desktop, or ""
};

TEST(LinkOperations, OpenLinkAppliesRedirectsAndCounts) {
    const OpenCase cases[] = {
        {"youtube.com*yewtu.be", "", "https://WWW.YouTube.COM/w?YOUTUBE.com",
         "https://WWW.yewtu.be/w?yewtu.be", ""},
        {"", "a.example*b.example", "http://A.EXAMPLE/x", "http://b.example/x", ""},
        {"one*two", "TWO*three", "http://one/", "http://three/", ""},
        {"one*", "", "http://one/", "http://one/", ""},       // empty to: off
        {"*two", "", "http://one/", "http://one/", ""},       // empty from: off
        {"a*b*c", "", "http://a/", "http://a/", ""},          // not a pair
        {"/old*/data", "", "/OLD/music", "", "/data/music"},  // folder after redirect
        {"", "", "/data/music", "", "/data/music"},
        {"", "", "/data/song.mp3", "", "/data/song.mp3"},
        {"xhttp*http", "", "xhttp://a", "", ""},  // web test is on the text before redirects
        {"", "", "/missing", "", ""},
        {"", "", "a note", "", ""},
    };
    for (const OpenCase& c : cases) {
        SCOPED_TRACE(c.text);
        ModelFixture f({"http://sel^t^3^21.01.01 10:00:00^21.01.01 10:00:00"});
        // The desktop cases depend on these entries: /data/music and /data/song.mp3 exist for the
        // model, while /missing is in neither set and is therefore not opened.
        f.folders = {"/data/music"};
        f.files = {"/data/song.mp3"};
        std::tie(f.m.settings.redirect1From, f.m.settings.redirect1To) = splitRedirect(c.r1);
        std::tie(f.m.settings.redirect2From, f.m.settings.redirect2To) = splitRedirect(c.r2);
        f.m.selectLink(0);
        f.m.openLink(c.text);
        const bool opened = *c.url || *c.document;
        EXPECT_EQ(f.urls, *c.url ? std::vector<std::string>{c.url} : std::vector<std::string>{});
        EXPECT_EQ(f.documents,
                  *c.document ? std::vector<std::string>{c.document} : std::vector<std::string>{});
        // Counted on the selected link; the stored Path is never redirected.
        EXPECT_TRUE(f.fileHas(opened ? "http://sel^t^4^21.01.01 10:00:00^" + kFixtureNow
                                     : "http://sel^t^3^21.01.01 10:00:00^21.01.01 10:00:00"));
    }
}

TEST(LinkOperations, RedirectThatGivesNoWebAddressIsNotOpened) {
    const std::pair<const char*, const char*> cases[] = {
        {"https://redir.example/*-", ""},  // would hand the opener "-zqg"
        {"https://*javascript:", ""},
        {"https://*  https://", ""},  // a leading space is no web address
        {"https://redir.example/*ftp://", "ftp://zqg"},
        {"https://*HTTP://", "HTTP://redir.example/zqg"},
    };
    for (const auto& [rule, url] : cases) {
        SCOPED_TRACE(rule);
        ModelFixture f({"https://redir.example/zqg^t^3^21.01.01 10:00:00^21.01.01 10:00:00"});
        std::tie(f.m.settings.redirect1From, f.m.settings.redirect1To) = splitRedirect(rule);
        f.m.selectLink(0);
        f.m.openLink("https://redir.example/zqg");
        const bool opened = *url != '\0';
        EXPECT_EQ(f.urls, opened ? std::vector<std::string>{url} : std::vector<std::string>{});
        EXPECT_EQ(f.notices, opened ? std::vector<std::string>{}
                                    : std::vector<std::string>{BrowserModel::redirectNotice()});
        // The stored line may stay as it was only if nothing was opened; a successful open has to
        // change its count and date.
        EXPECT_EQ(f.fileHas("https://redir.example/zqg^t^3^21.01.01 10:00:00^21.01.01 10:00:00"),
                  !opened);
    }
}

// A single character is too short to open. An exception from the browser hook must not leave
// openLink, and the failed attempt must not alter the stored line.
TEST(LinkOperations, OpenLinkIgnoresShortTextAndSwallowsErrors) {
    ModelFixture f({"h^t^3^^"});
    f.m.openLink("h");
    EXPECT_TRUE(f.urls.empty());
    f.m.hooks.openUrl = [](const std::string&) -> bool { throw std::runtime_error("no browser"); };
    EXPECT_NO_THROW(f.m.openLink("http://x"));
    EXPECT_TRUE(f.fileHas("h^t^3^^"));
}

TEST(LinkOperations, DeleteSelected) {
    // A leading "-" in the Tag is what protects a line: "-mine" is refused although it is neither
    // a settings nor a translation key. A ".dir" line has no such protection.
    const std::pair<const char*, BrowserModel::DeleteResult> cases[] = {
        {"v^-settings-Color-Main^^^", BrowserModel::DeleteResult::Refused},
        {"v^-translation-x", BrowserModel::DeleteResult::Refused},
        {"v^-mine^1^^", BrowserModel::DeleteResult::Refused},
        {"v^tag1^1^^", BrowserModel::DeleteResult::Deleted},
        {"v^.dir^1^^", BrowserModel::DeleteResult::Deleted},
    };
    for (const auto& [line, want] : cases) {
        SCOPED_TRACE(line);
        // The "keep" line stops the deletion from emptying the list. An emptied list is not
        // written to the file, as DeleteTheLastLineLeavesTheFile shows, and the file check below
        // would then fail.
        ModelFixture f({"keep^k^0^^", line});
        f.m.selectLink(f.indexOfPath("v"));
        EXPECT_EQ(f.m.deleteSelected(), want);
        const bool refused = want == BrowserModel::DeleteResult::Refused;
        EXPECT_EQ(f.m.links.findByPath("v") >= 0, refused);
        EXPECT_EQ(f.fileHas(line), refused);
        EXPECT_EQ(f.notices, refused ? std::vector<std::string>{"Undeletable settings line"}
                                     : std::vector<std::string>{});
    }
}

// A Tag edit cannot turn a settings or translation line into another line: its key may change
// case only.
TEST(LinkOperations, SetTagKeepsTheKeyOfSettingsAndTranslationLines) {
    // The guard looks at the Tag a line has, not at the one typed: "-mine" may become "mine", and
    // an ordinary link may take a settings key. Typed text is cut to its first line before the
    // keys are compared, so "-settings-Font-Size\nsecond line" counts as the same key.
    const struct {
        const char* line;
        const char* tag;
        bool changed;
    } cases[] = {
        {"-1^-settings-Font-Size^^^", "18", false},
        {"-1^-settings-Font-Size^^^", "", false},
        {"-1^-settings-Font-Size^^^", "-settings-Size-Row", false},
        {"-1^-settings-Font-Size^^^", "-SETTINGS-FONT-SIZE", true},
        {"-1^-settings-Font-Size^^^", "-settings-Font-Size\nsecond line", true},
        {"Folders^-translation-folders^^^", "Ordner", false},
        {"v^-mine^1^^", "mine", true},
        {"http://v.example^news^1^^", "-settings-Font-Size", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.line) + " -> " + c.tag);
        std::vector<std::string> lines{"keep^k^0^^", c.line};
        ModelFixture f(lines);
        f.m.settings = readSettings(f.m.links, {});
        std::vector<std::pair<std::string, std::string>> edits;
        // The hook receives the whole line before and after an edit. A refused edit must not call
        // it, or an undo step would exist for a change that never happened.
        f.m.hooks.lineEdited = [&](const std::string& before, const std::string& after) {
            edits.emplace_back(before, after);
        };
        const std::string path(fieldOf(c.line, 0));
        const std::string typed = c.tag;
        EXPECT_EQ(f.m.setTag(f.indexOfPath(path), typed), c.changed);
        // Holds even where the typed key equals the old one, because an accepted edit also sets
        // the last date: "-1^-settings-Font-Size^^^" then ends in kFixtureNow.
        EXPECT_EQ(f.fileHas(c.line), !c.changed);
        EXPECT_EQ(f.m.links.size(), static_cast<int>(lines.size())) << "no line lost or added";
        if (c.changed) {
            ASSERT_EQ(edits.size(), 1u);
            EXPECT_EQ(edits[0].first, c.line);
            EXPECT_EQ(fieldOf(edits[0].second, 1), fieldtext::firstLine(typed));
            EXPECT_TRUE(f.fileHas(edits[0].second));
            EXPECT_TRUE(f.notices.empty());
        } else {
            EXPECT_TRUE(edits.empty());
            EXPECT_EQ(f.notices,
                      std::vector<std::string>{"The key of a settings or translation line stays"});
        }
    }
}

// Undo of an edit turns the line as the edit left it back into the line it was, once.
TEST(LinkOperations, RevertEditPutsTheEarlierLineBack) {
    ModelFixture f({"keep^k^0^^", "http://a.example^news^5^21.01.01 10:00:00^21.02.02 10:00:00"});
    std::string before, after;
    f.m.hooks.lineEdited = [&](const std::string& b, const std::string& a) {
        before = b;
        after = a;
    };
    ASSERT_TRUE(f.m.setPath(f.indexOfPath("http://a.example"), "http://b.example"));
    EXPECT_EQ(after, "http://b.example^news^5^21.01.01 10:00:00^" + kFixtureNow);
    EXPECT_TRUE(f.m.revertEdit(after, before));
    // The old last date has to return as well. A revert that stamped the line as a new edit would
    // end in kFixtureNow and not in 21.02.02.
    EXPECT_TRUE(f.fileHas("http://a.example^news^5^21.01.01 10:00:00^21.02.02 10:00:00"));
    EXPECT_FALSE(f.m.links.findByPath("http://b.example") >= 0);
    EXPECT_EQ(f.m.links.size(), 2);
    // The edited line is gone now: a second revert finds nothing and changes nothing.
    EXPECT_FALSE(f.m.revertEdit(after, before));
    EXPECT_EQ(f.m.links.size(), 2);
    EXPECT_EQ(f.fileLines().size(), 2u);
}

// Deleting the only link empties the list in memory but leaves the file with its line. With
// nothing left to select, a second delete reports Nothing.
TEST(LinkOperations, DeleteTheLastLineLeavesTheFile) {
    ModelFixture f({"only^t^0^^"});
    f.m.selectLink(0);
    EXPECT_EQ(f.m.deleteSelected(), BrowserModel::DeleteResult::Deleted);
    EXPECT_TRUE(f.m.links.empty());
    EXPECT_EQ(f.fileLines(), std::vector<std::string>{"only^t^0^^"});
    EXPECT_EQ(f.m.deleteSelected(), BrowserModel::DeleteResult::Nothing);
}

// Opening and deleting are judged separately: a link is opened and removed, a folder gives nullopt
// and is neither opened nor removed, and a protected line is opened but stays.
TEST(LinkOperations, OpenAndRemove) {
    {
        ModelFixture f({"http://gone^tag1^2^^", "http://other^t^1^^"});
        f.m.selectLink(f.indexOfPath("http://gone"));
        EXPECT_EQ(f.m.openAndRemove(), BrowserModel::DeleteResult::Deleted);
        EXPECT_EQ(f.urls, std::vector<std::string>{"http://gone"});
        EXPECT_EQ(f.fileLines(), std::vector<std::string>{"http://other^t^1^^"});
    }
    {
        ModelFixture f({"/data^.dir^0^^"});
        f.folders = {"/data"};
        f.m.selectLink(0);
        EXPECT_EQ(f.m.openAndRemove(), std::nullopt);
        EXPECT_TRUE(f.documents.empty());
        EXPECT_TRUE(f.fileHas("/data^.dir^0^^"));
    }
    {
        // A protected line is kept, still opened, and nothing is counted.
        ModelFixture f({"https://s/?q=%s^-settings-Search-F1^0^^"});
        f.m.selectLink(0);
        EXPECT_EQ(f.m.openAndRemove(), BrowserModel::DeleteResult::Refused);
        EXPECT_EQ(f.urls, std::vector<std::string>{"https://s/?q=%s"});
        EXPECT_TRUE(f.fileHas("https://s/?q=%s^-settings-Search-F1^0^^"));
    }
}

// Folders on disk, so removeMissingFolders sees the real file system.
class FolderTree : public ::testing::Test {
protected:
    // root must be set before the paths are built from it. The tree gets the folders a, a/b and
    // a/b/c and one empty file, a/f.txt.
    void SetUp() override {
        root = tree.path().toStdString();
        ASSERT_TRUE(QDir().mkpath(text::qs(root + "/a/b/c")));
        QFile file(text::qs(root + "/a/f.txt"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // Compares the Tag exactly, so ".DIR" is left out, and sorts the Paths, so the tests don't
    // depend on the order in which lines were added.
    std::vector<std::string> dirPaths(const ModelFixture& f) const {
        std::vector<std::string> out;
        for (const std::string& l : f.fileLines())
            if (fieldOf(l, 1) == ".dir") out.emplace_back(fieldOf(l, 0));
        std::sort(out.begin(), out.end());
        return out;
    }
    // Cuts at the last slash until nothing is left: "/tmp/x/a" gives itself, "/tmp/x" and "/tmp",
    // then the empty text ends the loop, so "/" is never in the result. p must be absolute and
    // without a trailing slash; text with no slash would come back whole from substr and the loop
    // would not end.
    std::vector<std::string> ancestorsOf(std::string p) const {
        std::vector<std::string> out;
        while (p.size() > 1) {
            out.push_back(p);
            p = p.substr(0, p.rfind('/'));
        }
        std::sort(out.begin(), out.end());
        return out;
    }
    QTemporaryDir tree;
    std::string root;
};

TEST_F(FolderTree, AddFolderAddsThePathAndEveryAncestorButTheRoot) {
    ModelFixture f({"keep^k^0^^"}, true);
    // The trailing slash must not reach the list: the expected Paths are built from the same
    // folder without it.
    EXPECT_TRUE(f.m.addFolder(root + "/a/b/c/"));
    EXPECT_EQ(dirPaths(f), ancestorsOf(root + "/a/b/c"));
    for (const std::string& l : f.fileLines()) EXPECT_NE(fieldOf(l, 0), "/");
}

TEST_F(FolderTree, AddFolderTestsEachAncestorOnItsOwn) {
    // /a/b present in another letter case counts as present; fake file system so the
    // upper-case spelling counts as existing.
    const std::string upperB = text::toUpper(root + "/a/b");
    ModelFixture f({upperB + "^.dir^0^^"});
    for (const std::string& p : ancestorsOf(root + "/a/b/c")) f.folders.insert(p);
    f.folders.insert(upperB);
    f.m.addFolder(root + "/a/b/c");
    std::vector<std::string> want = ancestorsOf(root + "/a/b/c");
    // The upper-case line stands in for /a/b only. The folders above and below it must still be
    // added, so finding one ancestor may not end the walk.
    want.erase(std::find(want.begin(), want.end(), root + "/a/b"));
    want.push_back(upperB);
    std::sort(want.begin(), want.end());
    EXPECT_EQ(dirPaths(f), want);
}

TEST_F(FolderTree, AddFolderRemovesMissingFoldersFirst) {
    const std::string existing = root + "/a/b";
    // Only lines tagged exactly ".dir" whose Path is absent from the disk may go. f.txt stays
    // because it exists, even though it is a file and not a folder.
    ModelFixture f(
        {
            root + "/gone^.dir^0^^", root + "/a/f.txt^.dir^0^^", root + "/a/gone.txt^.dir^0^^",
            root + "/gone2^.DIR^0^^",  // not exactly ".dir": kept
            root + "/gone3^tag1^0^^",  // an ordinary link: kept
        },
        true);
    // With the folder and its ancestors already listed, addFolder has nothing to add, which shows
    // that the removal doesn't depend on a new line being written.
    for (const std::string& p : ancestorsOf(existing)) f.m.addItem(p, ".dir");
    f.m.addFolder(existing);  // nothing new to add
    const auto lines = f.fileLines();
    std::vector<std::string> paths;
    for (const std::string& l : lines) paths.emplace_back(fieldOf(l, 0));
    auto has = [&](const std::string& p) {
        return std::find(paths.begin(), paths.end(), p) != paths.end();
    };
    EXPECT_FALSE(has(root + "/gone"));
    EXPECT_FALSE(has(root + "/a/gone.txt"));
    EXPECT_TRUE(has(root + "/a/f.txt"));
    EXPECT_TRUE(has(root + "/gone2"));
    EXPECT_TRUE(has(root + "/gone3"));
}

// A file is stored with the ".dir" Tag just like a folder, so dirPaths returns it together with
// the folders that lead to it.
TEST_F(FolderTree, AddFileAddsTheFileAndItsFolders) {
    ModelFixture f({"keep^k^0^^"}, true);
    EXPECT_TRUE(f.m.addFile(root + "/a/f.txt"));
    std::vector<std::string> want = ancestorsOf(root + "/a");
    want.push_back(root + "/a/f.txt");
    std::sort(want.begin(), want.end());
    EXPECT_EQ(dirPaths(f), want);
}

}  // namespace
