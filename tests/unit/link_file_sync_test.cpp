// Other writers of links.txt: a second running copy, or the user's editor. Our save applies
// our own changes onto what they wrote; nothing of theirs or ours is lost.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <QTemporaryDir>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "browser/browser_model.h"
#include "child_process.h"
#include "link_file_lines.h"
#include "links/link_file_sync.h"

namespace {

// Another program writes the file: in place, as an editor or a shell's >> does.
void writeInPlace(const std::string& path, const std::vector<std::string>& lines) {
    // Truncating reuses the existing file, so its inode and permission bits stay. The stream is
    // flushed and closed on return, so a load or save that follows sees the whole content.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (const auto& l : lines) out << l << "\n";
}

std::string joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines) s += l + "\n";
    return s;
}

int indexOf(const LinkList& l, std::string_view line) { return l.lastIndexOf(line); }

// Each test gets a folder of its own that goes away with the fixture. links.txt is absent until a
// test writes it, which the test of a file created after our start relies on.
class LinkFileSyncTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    std::string file() const { return dir.filePath("links.txt").toStdString(); }
    QTemporaryDir dir;
};

// Every case plays one script: load the base, edit the list in memory, let the other writer
// replace the file, then save. In "both add", their x, y, z, b stays as it is and our a goes after
// it.
TEST_F(LinkFileSyncTest, OursAreAppliedOntoWhatTheOtherWriterSaved) {
    const std::vector<std::string> base = {"x^t^0^^", "y^t^0^^", "z^t^0^^"};
    using Ops = std::function<void(LinkList&)>;
    // theirs is the whole file after the other writer, not a change to it; a base line absent from
    // it counts as removed by them. want is checked against both the file and the list in memory.
    const struct {
        const char* name;
        Ops ours;
        std::vector<std::string> theirs;
        std::vector<std::string> want;
    } cases[] = {
        {"both add",
         [](LinkList& l) { l.append("a^t^0^^"); },
         {"x^t^0^^", "y^t^0^^", "z^t^0^^", "b^t^0^^"},
         {"x^t^0^^", "y^t^0^^", "z^t^0^^", "b^t^0^^", "a^t^0^^"}},
        {"we rewrite, they add",
         [](LinkList& l) { l.replace(indexOf(l, "y^t^0^^"), "y^t^1^^"); },
         {"x^t^0^^", "y^t^0^^", "z^t^0^^", "b^t^0^^"},
         {"x^t^0^^", "y^t^1^^", "z^t^0^^", "b^t^0^^"}},
        {"we remove, they add",
         [](LinkList& l) { l.remove(indexOf(l, "x^t^0^^")); },
         {"x^t^0^^", "y^t^0^^", "z^t^0^^", "b^t^0^^"},
         {"y^t^0^^", "z^t^0^^", "b^t^0^^"}},
        {"they removed what we rewrote",
         [](LinkList& l) { l.replace(indexOf(l, "z^t^0^^"), "z^t^5^^"); },
         {"x^t^0^^", "y^t^0^^"},
         {"x^t^0^^", "y^t^0^^", "z^t^5^^"}},
        {"both rewrite other lines",
         [](LinkList& l) { l.replace(indexOf(l, "x^t^0^^"), "x^t^1^^"); },
         {"x^t^0^^", "y^new^0^^", "z^t^0^^"},
         {"x^t^1^^", "y^new^0^^", "z^t^0^^"}},
        {"both remove the same",
         [](LinkList& l) { l.remove(indexOf(l, "y^t^0^^")); },
         {"x^t^0^^", "z^t^0^^"},
         {"x^t^0^^", "z^t^0^^"}},
        {"both add the same line",
         [](LinkList& l) { l.append("a^t^0^^"); },
         {"x^t^0^^", "y^t^0^^", "z^t^0^^", "a^t^0^^"},
         {"x^t^0^^", "y^t^0^^", "z^t^0^^", "a^t^0^^"}},
        {"they reordered, we remove",
         [](LinkList& l) { l.remove(indexOf(l, "z^t^0^^")); },
         {"z^t^0^^", "y^t^0^^", "x^t^0^^"},
         {"y^t^0^^", "x^t^0^^"}},
        {"a rewrite to the same text is no change",
         [](LinkList& l) { l.replace(indexOf(l, "y^t^0^^"), "y^t^0^^"); },
         {"x^t^0^^", "z^t^0^^"},
         {"x^t^0^^", "z^t^0^^"}},
        {"our sort is no change",
         [](LinkList& l) {
             // In memory the order becomes z, y, x. The file must keep x, y, z and gain only the
             // appended line, so a new order alone is not carried into a merge.
             l.reorder({2, 1, 0});
             l.append("a^t^0^^");
         },
         {"x^t^0^^", "y^t^0^^", "z^t^0^^"},
         {"x^t^0^^", "y^t^0^^", "z^t^0^^", "a^t^0^^"}},
        // Two copies capture one address: the duplicate rule keeps it once, in any case.
        {"both capture the same address",
         [](LinkList& l) {
             // The dates differ from theirs by five seconds, so comparing whole lines would keep
             // both. The Path decides instead, and their line with 10:00:05 is the one that stays.
             l.append("https://u.example^tag1^0^22.01.01 10:00:00^22.01.01 10:00:00");
         },
         {"x^t^0^^", "y^t^0^^", "z^t^0^^",
          "https://u.example^tag1^0^22.01.01 10:00:05^22.01.01 10:00:05"},
         {"x^t^0^^", "y^t^0^^", "z^t^0^^",
          "https://u.example^tag1^0^22.01.01 10:00:05^22.01.01 10:00:05"}},
        {"both capture it, in other cases",
         [](LinkList& l) { l.append("HTTPS://U.EXAMPLE^tag1^0^^"); },
         {"x^t^0^^", "y^t^0^^", "z^t^0^^", "https://u.example^tag1^0^^"},
         {"x^t^0^^", "y^t^0^^", "z^t^0^^", "https://u.example^tag1^0^^"}},
        {"both bookmark the same folder",
         [](LinkList& l) { l.append("/home/a^.dir^0^1^1"); },
         {"x^t^0^^", "/home/a^.dir^0^2^2", "y^t^0^^", "z^t^0^^"},
         {"x^t^0^^", "/home/a^.dir^0^2^2", "y^t^0^^", "z^t^0^^"}},
        // Notes and settings lines never had the rule; nor has a Path the user edited onto
        // one we knew already.
        {"both note the same text",
         [](LinkList& l) { l.append("milk^.text^0^1^1"); },
         {"x^t^0^^", "y^t^0^^", "z^t^0^^", "milk^.text^0^2^2"},
         {"x^t^0^^", "y^t^0^^", "z^t^0^^", "milk^.text^0^2^2", "milk^.text^0^1^1"}},
        {"a settings value equal to their new Path",
         [](LinkList& l) { l.replace(indexOf(l, "z^t^0^^"), "b^-settings-Key^^^"); },
         {"x^t^0^^", "y^t^0^^", "z^t^0^^", "b^t^0^^"},
         {"x^t^0^^", "y^t^0^^", "b^t^0^^", "b^-settings-Key^^^"}},
        {"a Path edited onto one we knew",
         [](LinkList& l) { l.replace(indexOf(l, "y^t^0^^"), "x^t^1^^"); },
         {"x^t^0^^", "y^t^0^^", "z^t^0^^", "b^t^0^^"},
         {"x^t^0^^", "z^t^0^^", "b^t^0^^", "x^t^1^^"}},
        {"a line rewritten twice",
         [](LinkList& l) {
             l.replace(indexOf(l, "y^t^0^^"), "y^t^1^^");
             // This looks up text that neither the base nor their file ever held. The save must
             // still lead both steps back to their y^t^0^^ and put y^t^2^^ in its place.
             l.replace(indexOf(l, "y^t^1^^"), "y^t^2^^");
         },
         {"x^t^0^^", "y^t^0^^", "z^t^0^^", "b^t^0^^"},
         {"x^t^0^^", "y^t^2^^", "z^t^0^^", "b^t^0^^"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeInPlace(file(), base);
        LinkFileSync sync;
        LinkList links;
        std::string error;
        // Loading comes before our edits: it fixes the state from which the changes of both sides
        // are measured at the save.
        ASSERT_EQ(sync.load(file(), links, error), LoadResult::Loaded);
        c.ours(links);
        writeInPlace(file(), c.theirs);
        const LinkFileSync::Outcome o = sync.save(file(), links);
        EXPECT_EQ(o.error, "");
        // Expected even in the sort case, where they write the base's own bytes again: a rewritten
        // file counts as touched whatever it holds.
        EXPECT_TRUE(o.merged);
        EXPECT_EQ(readBytes(file()), joined(c.want));
        // What we show is what was written.
        EXPECT_EQ(links.copyLines(), c.want);
        // The next save starts from there: nothing is applied twice.
        EXPECT_FALSE(sync.save(file(), links).merged);
        EXPECT_EQ(readBytes(file()), joined(c.want));
    }
}

TEST_F(LinkFileSyncTest, UnchangedFileIsSimplyWritten) {
    writeInPlace(file(), {"x^t^0^^"});
    LinkFileSync sync;
    LinkList links;
    std::string error;
    ASSERT_EQ(sync.load(file(), links, error), LoadResult::Loaded);
    links.reorder({0});
    links.append("a^t^0^^");
    EXPECT_FALSE(sync.save(file(), links).merged);
    EXPECT_EQ(readBytes(file()), "x^t^0^^\na^t^0^^\n");
}

// A file that is gone has no lines to merge with. Were its absence taken as the other side
// removing x and y, only our new line would be left, so the save must write the loaded lines as
// well.
TEST_F(LinkFileSyncTest, FileRemovedMeanwhileIsWrittenWhole) {
    writeInPlace(file(), {"x^t^0^^", "y^t^0^^"});
    LinkFileSync sync;
    LinkList links;
    std::string error;
    ASSERT_EQ(sync.load(file(), links, error), LoadResult::Loaded);
    ASSERT_EQ(::unlink(file().c_str()), 0);
    links.append("a^t^0^^");
    EXPECT_EQ(sync.save(file(), links).error, "");
    EXPECT_EQ(readBytes(file()), "x^t^0^^\ny^t^0^^\na^t^0^^\n");
}

TEST_F(LinkFileSyncTest, FileCreatedByAnotherCopyAfterOurStartIsMergedInto) {
    LinkFileSync sync;
    LinkList links;
    std::string error;
    // Missing leaves an empty base. Their line then counts as an addition, as does ours, and ours
    // goes after it.
    ASSERT_EQ(sync.load(file(), links, error), LoadResult::Missing);
    writeInPlace(file(), {"theirs^t^0^^"});
    links.append("ours^t^0^^");
    EXPECT_TRUE(sync.save(file(), links).merged);
    EXPECT_EQ(readBytes(file()), "theirs^t^0^^\nours^t^0^^\n");
}

// The model over a real file, as the program runs it.
struct Copy {
    // second sets the seconds of a fixed clock at 14:00, so two copies can stamp different dates
    // on the same capture.
    explicit Copy(const std::string& path, int second = 0) {
        m.linkFilePath = path;
        // The hooks hold this, so a Copy must stay where it was built. The clock is read at each
        // call, which is why it may be set after the hook.
        m.hooks.now = [this] { return QDateTime(QDate(2022, 5, 27), QTime(14, 0, clock)); };
        m.hooks.saveFailed = [this](const std::string& e) { errors.push_back(e); };
        clock = second;
        EXPECT_TRUE(m.loadLinks());
    }
    BrowserModel m;
    int clock = 0;
    std::vector<std::string> errors;
};

// The copies take turns, so from b's first save on, every save meets a line the other has written
// since. The start line and two times three captures give seven.
TEST_F(LinkFileSyncTest, TwoCopiesThreeCapturesEachLoseNothing) {
    writeInPlace(file(), {"https://start.example^tag1^0^^"});
    Copy a(file()), b(file(), 30);
    for (int k = 1; k <= 3; ++k) {
        a.m.addWebLink("https://a" + std::to_string(k) + ".example");
        b.m.addWebLink("https://b" + std::to_string(k) + ".example");
    }
    const LoadedLines on = loadLines(file());
    ASSERT_EQ(on.lines.size(), 7u) << readBytes(file());
    for (const char* who : {"a", "b"})
        for (int k = 1; k <= 3; ++k) {
            const std::string url = "https://" + std::string(who) + std::to_string(k) + ".example";
            bool found = false;
            for (const auto& l : on.lines) found |= l.starts_with(url + "^tag1^0^");
            EXPECT_TRUE(found) << url;
        }
    // The copy that saved last shows everything.
    EXPECT_EQ(b.m.links.size(), 7);
    // b saved after a3 was in the file, so its merge brought a3 into memory. a is not asked for
    // b3, which was written after a's last save.
    EXPECT_GE(b.m.links.findByPath("https://a3.example"), 0);
    EXPECT_TRUE(a.errors.empty());
    EXPECT_TRUE(b.errors.empty());
}

// b adds each address right after a, from a clock 30 seconds later. Only one line of each pair may
// remain, so the start line and three addresses make four.
TEST_F(LinkFileSyncTest, TwoCopiesCapturingTheSameAddressesStoreEachOnce) {
    writeInPlace(file(), {"https://start.example^tag1^0^^"});
    Copy a(file()), b(file(), 30);
    for (int k = 1; k <= 3; ++k) {
        a.m.addWebLink("https://same" + std::to_string(k) + ".example");
        b.m.addWebLink("https://same" + std::to_string(k) + ".example");
    }
    const LoadedLines on = loadLines(file());
    ASSERT_EQ(on.lines.size(), 4u) << readBytes(file());
    for (int k = 1; k <= 3; ++k) {
        const std::string url = "https://same" + std::to_string(k) + ".example^";
        int times = 0;
        for (const auto& l : on.lines) times += l.starts_with(url);
        EXPECT_EQ(times, 1) << url;
    }
    EXPECT_EQ(b.m.links.size(), 4);
    EXPECT_TRUE(a.errors.empty());
    EXPECT_TRUE(b.errors.empty());
}

TEST_F(LinkFileSyncTest, LineAddedByHandSurvivesTheNextCaptureAndShows) {
    writeInPlace(file(), {"https://start.example^tag1^0^^"});
    Copy a(file());
    writeInPlace(file(), {"https://start.example^tag1^0^^", "by hand^.text^0^^"});
    // The save behind this capture meets the line added by hand: start, by hand and captured make
    // three.
    a.m.addWebLink("https://captured.example");
    EXPECT_EQ(loadLines(file()).lines.size(), 3u) << readBytes(file());
    EXPECT_GE(a.m.links.findByPath("by hand"), 0);
    // The search runs on the merged list.
    EXPECT_EQ(a.m.resultCount(), 3);
}

TEST_F(LinkFileSyncTest, ChangesOfOthersAreTakenInWhileIdleWithoutWriting) {
    writeInPlace(file(), {"https://start.example^tag1^0^^"});
    Copy a(file());
    EXPECT_FALSE(a.m.takeInOutsideChanges());  // nothing changed yet

    writeInPlace(file(), {"https://start.example^tag1^0^^", "by hand^.text^0^^"});
    struct stat before {};
    ::stat(file().c_str(), &before);
    EXPECT_TRUE(a.m.takeInOutsideChanges());
    EXPECT_GE(a.m.links.findByPath("by hand"), 0);
    EXPECT_EQ(a.m.resultCount(), 2);
    struct stat after {};
    ::stat(file().c_str(), &after);
    // Putting a new file in place would change the inode, and writing into the old one would
    // change its time, so both must stay as they were.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_FALSE(a.m.takeInOutsideChanges());
}

TEST_F(LinkFileSyncTest, UnsavedChangesAreMergedWhenTakingIn) {
    writeInPlace(file(), {"https://start.example^tag1^0^^"});
    Copy a(file());
    // A save that failed left a change in memory only.
    ASSERT_EQ(::chmod(file().c_str(), 0444), 0);
    // The read-only file must make this save fail, which the one reported error confirms, and the
    // new line stays in memory.
    a.m.addWebLink("https://kept.example");
    ASSERT_EQ(a.errors.size(), 1u);
    // Write access has to return before the edit by hand, which opens the file itself.
    ASSERT_EQ(::chmod(file().c_str(), 0644), 0);
    writeInPlace(file(), {"https://start.example^tag1^0^^", "by hand^.text^0^^"});
    // Unlike the idle case, a change of ours is waiting, so taking in also writes: start, by hand
    // and kept are both on disk and in memory afterwards.
    EXPECT_TRUE(a.m.takeInOutsideChanges());
    const LoadedLines on = loadLines(file());
    EXPECT_EQ(on.lines.size(), 3u) << readBytes(file());
    EXPECT_EQ(a.m.links.size(), 3);
}

TEST_F(LinkFileSyncTest, CopiesSavingAtTheSameTimeLoseNothing) {
    writeInPlace(file(), {"https://start.example^tag1^0^^"});
    const std::string path = file();
    // Builds the work of one child: forty captures through a Copy made inside that process. It
    // returns the first save error, or an empty string when none was reported. With two children
    // and the start line, 81 lines must remain.
    auto capture = [path](const char* who) {
        return [path, who] {
            Copy c(path);
            for (int k = 0; k < 40; ++k)
                c.m.addWebLink("https://" + std::string(who) + std::to_string(k) + ".example");
            return c.errors.empty() ? std::string() : c.errors[0];
        };
    };
    // Both run at once, each in its own process like two copies of the program.
    std::string second;
    // A thread starts the second child so that it need not wait for the first to end. It writes
    // second, which may be read only after the join.
    std::thread other([&] { second = inChild(capture("b"), {}); });
    EXPECT_EQ(inChild(capture("a"), {}), "");
    other.join();
    EXPECT_EQ(second, "");
    const LoadedLines on = loadLines(file());
    EXPECT_EQ(on.lines.size(), 81u);
}

}  // namespace
