#include "explorer/folder_watch.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>

#include "gui_app.h"
#include "io/own_temp_files.h"
#include "temp_folder.h"

namespace {

// Every change is queued by the kernel before the call that made it returns, so the test
// reads events at once and fires the coalescing timer by hand: no clock anywhere.
class FolderWatchTest : public ::testing::Test {
protected:
    FolderWatchTest() { ensureGuiApplication(); }

    TempFolder tmp;
    const std::string root = tmp.path();
    FolderWatch w;

    std::string at(const std::string& rel) const { return root + "/" + rel; }
    void touch(const std::string& rel) { std::ofstream(at(rel), std::ios::binary) << "x"; }
    // The report the timer would give now: how many changed() signals.
    int fire() {
        int reports = 0;
        const QMetaObject::Connection c =
            QObject::connect(&w, &FolderWatch::changed, [&] { ++reports; });
        if (w.timer()->isActive()) w.fire();  // as the timer would, without the wait
        QObject::disconnect(c);
        return reports;
    }
    static std::vector<std::string> sorted(std::vector<std::string> v) {
        std::sort(v.begin(), v.end());
        return v;
    }
};

TEST_F(FolderWatchTest, EachKindOfChangeIsReportedByName) {
    ASSERT_EQ(::mkdir(at("d").c_str(), 0755), 0);
    touch("d/old");
    touch("outside");
    ASSERT_TRUE(w.watch(at("d")));
    EXPECT_FALSE(w.readEvents());  // nothing yet
    EXPECT_EQ(fire(), 0);

    struct Case {
        const char* what;
        std::function<void()> act;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"a new file", [&] { touch("d/new"); }, {"new"}},
        {"a new folder", [&] { ::mkdir(at("d/sub").c_str(), 0755); }, {"sub"}},
        {"renamed",
         [&] { std::rename(at("d/new").c_str(), at("d/renamed").c_str()); },
         {"new", "renamed"}},
        {"moved in", [&] { std::rename(at("outside").c_str(), at("d/in").c_str()); }, {"in"}},
        {"moved out", [&] { std::rename(at("d/in").c_str(), at("outside").c_str()); }, {"in"}},
        {"removed", [&] { ::unlink(at("d/renamed").c_str()); }, {"renamed"}},
        {"written and closed",
         [&] { std::ofstream(at("d/old"), std::ios::app) << "more"; },
         {"old"}},
        {"new times", [&] { ::utimensat(AT_FDCWD, at("d/old").c_str(), nullptr, 0); }, {"old"}},
        {"a name that is not UTF-8", [&] { touch("d/caf\xE9"); }, {"caf\xE9"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.act();
        EXPECT_TRUE(w.readEvents());
        EXPECT_TRUE(w.pending());
        EXPECT_TRUE(w.timer()->isActive());
        EXPECT_EQ(fire(), 1);
        const FolderChanges ch = w.takeChanges();
        EXPECT_EQ(sorted(ch.names), c.names);
        EXPECT_FALSE(ch.all);
        EXPECT_FALSE(ch.gone);
        EXPECT_FALSE(w.pending());
    }
    // A change in a subfolder is not one of the listed folder.
    touch("d/sub/deep");
    EXPECT_FALSE(w.readEvents());
    EXPECT_EQ(fire(), 0);
}

TEST_F(FolderWatchTest, ChangesWaitUntilTaken) {
    ASSERT_TRUE(w.watch(root));
    touch("a");
    w.readEvents();
    EXPECT_EQ(fire(), 1);
    // Not taken (a hidden explorer): still there, and reported again with what comes next.
    touch("b");
    w.readEvents();
    EXPECT_EQ(fire(), 1);
    EXPECT_EQ(sorted(w.takeChanges().names), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(fire(), 0);
}

TEST_F(FolderWatchTest, ABurstIsOneReportAndTooManyNamesAreAll) {
    ASSERT_TRUE(w.watch(root));
// GCC 12 takes a prefix put before a number for an overflow.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#pragma GCC diagnostic ignored "-Wrestrict"
    for (int i = 0; i < 20; ++i) touch("f" + std::to_string(i));
#pragma GCC diagnostic pop
    w.readEvents();
    EXPECT_EQ(fire(), 1);
    EXPECT_EQ(w.takeChanges().names.size(), 20u);

    w.setMaxNames(100);
    const int many = 150;
// GCC 12 takes a prefix put before a number for an overflow.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#pragma GCC diagnostic ignored "-Wrestrict"
    for (int i = 0; i < many; ++i) touch("g" + std::to_string(i));
#pragma GCC diagnostic pop
    EXPECT_TRUE(w.readEvents());
    EXPECT_EQ(fire(), 1);
    const FolderChanges ch = w.takeChanges();
    EXPECT_TRUE(ch.all);
    EXPECT_TRUE(ch.names.empty());  // a listing tells; the names would only cost
    EXPECT_FALSE(w.readEvents());   // all taken by the one report
    EXPECT_EQ(fire(), 0);
}

TEST_F(FolderWatchTest, OurOwnCopiesInTheMakingAreNotChanges) {
    ASSERT_TRUE(w.watch(root));
    const std::string temp = ownTempName("photo.jpg", ::getpid(), 0);
    touch(temp);
    ::unlink(at(temp).c_str());
    EXPECT_FALSE(w.readEvents());
    touch(temp);
    std::rename(at(temp).c_str(), at("photo.jpg").c_str());  // the finished copy under its name
    EXPECT_TRUE(w.readEvents());
    EXPECT_EQ(w.takeChanges().names, std::vector<std::string>{"photo.jpg"});
}

TEST_F(FolderWatchTest, AFolderThatGoesAwayIsReportedOnce) {
    for (const char* how : {"removed", "moved"}) {
        SCOPED_TRACE(how);
        ASSERT_EQ(::mkdir(at("gone").c_str(), 0755), 0);
        ASSERT_TRUE(w.watch(at("gone")));
        if (std::string(how) == "removed")
            ASSERT_EQ(::rmdir(at("gone").c_str()), 0);
        else
            ASSERT_EQ(std::rename(at("gone").c_str(), at("elsewhere").c_str()), 0);
        EXPECT_TRUE(w.readEvents());
        EXPECT_EQ(fire(), 1);
        EXPECT_TRUE(w.takeChanges().gone);
        // Watched no more: what happens at the old place or the new one is not reported.
        ::mkdir(at("gone").c_str(), 0755);
        touch("gone/later");
        EXPECT_FALSE(w.readEvents());
        // Watching the same path again watches the folder now there.
        ASSERT_TRUE(w.watch(at("gone")));
        touch("gone/again");
        EXPECT_TRUE(w.readEvents());
        EXPECT_EQ(w.takeChanges().names, std::vector<std::string>{"again"});
        w.unwatch();
        std::filesystem::remove_all(at("gone"));
        ::rmdir(at("elsewhere").c_str());
    }
    EXPECT_FALSE(w.watch(at("never-was")));
    EXPECT_FALSE(w.pending());
}

TEST_F(FolderWatchTest, AFolderGoneJustBeforeItIsListedAgainIsNotWatchedAsIfItWereThere) {
    ASSERT_EQ(::mkdir(at("d").c_str(), 0755), 0);
    ASSERT_TRUE(w.watch(at("d")));
    ASSERT_EQ(::rmdir(at("d").c_str()), 0);
    EXPECT_FALSE(w.watch(at("d")));  // listed again before the watch had read of it
    ASSERT_EQ(::mkdir(at("d").c_str(), 0755), 0);
    ASSERT_TRUE(w.watch(at("d")));
    touch("d/new");
    EXPECT_TRUE(w.readEvents());
    EXPECT_EQ(w.takeChanges().names, std::vector<std::string>{"new"});
}

TEST_F(FolderWatchTest, ListingAgainOrElsewhereForgetsWhatCameBefore) {
    ASSERT_EQ(::mkdir(at("a").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(at("b").c_str(), 0755), 0);
    ASSERT_TRUE(w.watch(at("a")));
    touch("a/x");
    // The same folder listed again: that listing shows x already.
    ASSERT_TRUE(w.watch(at("a")));
    EXPECT_FALSE(w.pending());
    EXPECT_FALSE(w.timer()->isActive());
    touch("a/y");  // queued for a, then a is left
    ASSERT_TRUE(w.watch(at("b")));
    EXPECT_FALSE(w.pending());
    touch("a/z");
    EXPECT_FALSE(w.readEvents());
    touch("b/z");
    EXPECT_TRUE(w.readEvents());
    EXPECT_EQ(w.folder(), at("b"));
    w.unwatch();
    EXPECT_FALSE(w.pending());
    touch("b/after");
    EXPECT_FALSE(w.readEvents());
}

}  // namespace
