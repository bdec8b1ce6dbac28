// A followed file that grows, shrinks, is truncated or replaced: the line index takes up what
// was appended exactly as a fresh scan of the file would find it, in one scan or in halves,
// and the view ends up showing what a fresh open of the file shows.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "gui_app.h"
#include "viewers/line_index.h"
#include "viewers/text_source.h"
#include "viewers/text_view.h"

namespace follow_files {

// Small blocks, windows and halves, so that a few kilobytes cross every edge the index has.
constexpr size_t kBlock = 64;
constexpr size_t kRead = 4096;
constexpr uint64_t kSplit = 1024;

struct Start {
    uint64_t at;
    bool continued;
    bool operator==(const Start&) const = default;
    friend std::ostream& operator<<(std::ostream& o, const Start& s) {
        return o << s.at << (s.continued ? "+" : "");
    }
};

std::vector<Start> startsIn(const LineIndex& index) {
    const LineIndex::Progress p = index.progress();
    std::vector<Start> out;
    for (size_t i = 0; i < p.count; ++i) out.push_back({index.startOf(i), index.continues(i)});
    return out;
}

// What one scan of the file as it is now finds.
std::vector<Start> freshStarts(const std::string& path) {
    LineIndex index(std::make_shared<TextSource>(path), kBlock, kRead, UINT64_MAX);
    index.buildAll();
    EXPECT_TRUE(index.progress().complete);
    return startsIn(index);
}

// Lines ended every way, with a few longer than a block.
std::string mixedLines(int n, int from = 0) {
    std::string text;
    for (int i = from; i < from + n; ++i) {
        text += "line " + std::to_string(i) + (i % 3 == 0 ? "\r\n" : i % 3 == 1 ? "\n" : "\r");
        if (i % 97 == 0) text += std::string(70 + i % 200, 'x') + "\n";
    }
    return text;
}

std::string utf16(const std::string& ascii) {
    std::string out;
    for (const char c : ascii) {
        out += c;
        out += '\0';
    }
    return out;
}

class FollowFiles : public ::testing::Test {
protected:
    QTemporaryDir dir;
    std::string path = (dir.path() + "/followed.log").toStdString();

    void write(const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }
    void append(const std::string& bytes) {
        std::ofstream(path, std::ios::binary | std::ios::app) << bytes;
    }
};

TEST_F(FollowFiles, WhatIsAppendedIsIndexedAsAFreshScanFindsIt) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> appends;
    };
    const Case cases[] = {
        {"UTF-8",
         mixedLines(600),
         {"a whole line\n", "half a li", "ne ended by a CR\r", "\nits LF came later\n",
          // Enough to be split in halves again, then a line with no end yet.
          mixedLines(900, 600), std::string(300, 'y'), "\r\n"}},
        {"UTF-16",
         "\xFF\xFE" + utf16(mixedLines(200)),
         {utf16("whole\n"), utf16("a CR\r"), utf16("\nthen LF\n"), utf16(mixedLines(300, 200))}},
    };
    // A failed step ends its own case only.
    auto follow = [&](const Case& c, uint64_t split) {
        write(c.text);
        LineIndex index(std::make_shared<TextSource>(path), kBlock, kRead, split);
        index.scanFirst(0);
        index.startWorker();
        index.wait();
        ASSERT_EQ(startsIn(index), freshStarts(path));
        uint64_t size = c.text.size();
        for (const std::string& more : c.appends) {
            append(more);
            size += more.size();
            ASSERT_TRUE(index.extend(size));
            index.startWorker();
            index.wait();
            const LineIndex::Progress p = index.progress();
            EXPECT_TRUE(p.complete);
            EXPECT_EQ(p.scanned, size);
            ASSERT_EQ(startsIn(index), freshStarts(path)) << "after " << more.size() << " more";
        }
    };
    for (const Case& c : cases) {
        for (const uint64_t split : {UINT64_MAX, kSplit}) {
            SCOPED_TRACE(std::string(c.name) + (split == kSplit ? ", halves" : ", one scan"));
            follow(c, split);
        }
    }
}

std::vector<QString> shownBlocks(TextView& view) {
    std::vector<QString> out;
    for (size_t i = 0; i < view.blockCount(); ++i) out.push_back(view.blockText(i));
    return out;
}

using Change = TextView::Change;

class FollowView : public FollowFiles {
protected:
    const LineIndexSizes sizes{kBlock, kRead, kSplit};

    void SetUp() override { ensureGuiApplication(); }

    // Looks at the file as the follow timer does until nothing more changes; the changes
    // seen, in order.
    std::vector<Change> settle(TextView& view) {
        std::vector<Change> seen;
        for (int k = 0; k < 6; ++k) {
            const Change c = view.checkFile();
            view.waitForIndex();  // completes the index, so the next look may grow it
            if (c != Change::None)
                seen.push_back(c);
            else if (k > 0)
                break;
        }
        return seen;
    }
    // What a fresh open of the file shows.
    std::vector<QString> fresh() {
        TextView view(sizes);
        view.setSize(600, 200);
        view.open(path);
        view.waitForIndex();
        return shownBlocks(view);
    }
};

std::string toString(const std::vector<Change>& changes) {
    static const char* const kNames[] = {"None", "Grew", "Truncated", "Replaced", "Removed"};
    std::string out;
    for (const Change c : changes) out += std::string(kNames[static_cast<int>(c)]) + " ";
    return out;
}

TEST_F(FollowView, EveryChangeOfEverySizeEndsShowingWhatAFreshOpenShows) {
    struct Size {
        const char* name;
        std::string text;
    };
    const Size sizes_[] = {
        {"empty", ""},
        {"one scan", mixedLines(40)},      // under the split
        {"two halves", mixedLines(2000)},  // over it, and many windows
    };
    struct Edit {
        const char* name;
        std::function<void(uint64_t size)> act;
        Change change;
        Change ofAnEmptyFile;  // None: nothing changed
    };
    const std::string other = path + ".new";
    const Edit edits[] = {
        {"grown", [&](uint64_t) { append(mixedLines(300, 5000) + "no end yet"); }, Change::Grew,
         Change::Grew},
        {"cut in a line",
         [&](uint64_t size) { ASSERT_EQ(::truncate(path.c_str(), size * 2 / 3), 0); },
         Change::Truncated, Change::None},
        {"truncated and written again",
         [&](uint64_t) {
             ASSERT_EQ(::truncate(path.c_str(), 0), 0);
             append("new\n");
         },
         Change::Truncated, Change::Grew},
        {"replaced",
         [&](uint64_t) {
             std::ofstream(other, std::ios::binary) << "rotated\nfile\n";
             ASSERT_EQ(std::rename(other.c_str(), path.c_str()), 0);
         },
         Change::Replaced, Change::Replaced},
    };
    // Followed with the index complete; changed before the worker read the file; changed
    // while the worker reads it.
    enum class When { Followed, BeforeTheWorker, WhileTheWorkerRuns };
    for (const Size& size : sizes_) {
        for (const Edit& edit : edits) {
            for (const When when :
                 {When::Followed, When::BeforeTheWorker, When::WhileTheWorkerRuns}) {
                SCOPED_TRACE(std::string(size.name) + ", " + edit.name + ", case " +
                             std::to_string(static_cast<int>(when)));
                write(size.text);
                TextView view(sizes);
                view.setSize(600, 200);
                view.open(path, when == When::Followed ? LineIndex::kFirstBytes : 0);
                if (when == When::Followed) view.waitForIndex();
                if (when == When::WhileTheWorkerRuns) view.startIndexing();
                view.toEnd();
                edit.act(size.text.size());
                const std::vector<Change> seen = settle(view);
                const Change change = size.text.empty() ? edit.ofAnEmptyFile : edit.change;
                EXPECT_EQ(toString(seen),
                          change == Change::None ? std::string() : toString({change}));
                EXPECT_EQ(shownBlocks(view), fresh());
                EXPECT_TRUE(view.atEnd());
            }
        }
    }
}

// A followed log removed and written anew: the old text stays until the new file is there,
// then the new one shows, at its end.
TEST_F(FollowView, ARemovedFileStaysShownUntilItIsWrittenAnew) {
    for (const std::string& text : {std::string(), mixedLines(40), mixedLines(2000)}) {
        SCOPED_TRACE(text.size());
        write(text);
        TextView view(sizes);
        view.setSize(600, 200);
        view.open(path);
        view.waitForIndex();
        view.toEnd();
        std::vector<QString> before = shownBlocks(view);
        {
            std::ofstream writer(path, std::ios::binary | std::ios::app);
            ASSERT_EQ(std::remove(path.c_str()), 0);
            EXPECT_EQ(toString(settle(view)), toString({Change::Removed}));
            EXPECT_EQ(shownBlocks(view), before);
            EXPECT_EQ(toString(settle(view)), "");  // said once
            // A writer that has it open still adds to it.
            writer << "still written\n" << std::flush;
            EXPECT_EQ(toString(settle(view)), toString({Change::Grew}));
            before.push_back("still written");
            EXPECT_EQ(shownBlocks(view), before);
        }
        write("written\nanew\n");
        EXPECT_EQ(toString(settle(view)), toString({Change::Replaced}));
        EXPECT_EQ(shownBlocks(view), (std::vector<QString>{"written", "anew"}));
        EXPECT_TRUE(view.atEnd());
        // And grows from there.
        append("more\n");
        EXPECT_EQ(toString(settle(view)), toString({Change::Grew}));
        EXPECT_EQ(shownBlocks(view), (std::vector<QString>{"written", "anew", "more"}));
    }
}

// A file that could not be read when the viewer opened shows once one can be read.
TEST_F(FollowView, AFileThatWasMissingShowsWhenItComes) {
    TextView view(sizes);
    view.setSize(600, 200);
    view.open(path);
    EXPECT_FALSE(view.error().empty());
    EXPECT_EQ(toString(settle(view)), "");
    write("here now\n");
    EXPECT_EQ(toString(settle(view)), toString({Change::Replaced}));
    EXPECT_TRUE(view.error().empty());
    EXPECT_EQ(shownBlocks(view), (std::vector<QString>{"here now"}));
}

}  // namespace follow_files
