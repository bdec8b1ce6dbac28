/*
 * Checks that a snapshot of a LinkList goes on showing the lines of the moment it was taken while
 * the list is grown, edited, sorted, reloaded, cleared or destroyed. A table of changes is run
 * against several starting lists, each time beside a second list that nobody took a snapshot of.
 * The other two tests cover lifetimes, with the list destroyed before its snapshots are read, and
 * a worker thread reading during changes. Expected lines are made again from a stem and a count,
 * so they don't depend on the storage under test.
 */
#include "links/link_snapshot.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "links/line_batch.h"
#include "links/link_list.h"

namespace {

// Copies every line into a string of its own, so the result can be compared with a plain vector.
std::vector<std::string> snapshotLines(const LinkSnapshot& s) {
    std::vector<std::string> out;
    for (size_t i = 0; i < s.size(); ++i) out.emplace_back(s.line(i));
    return out;
}

std::vector<std::string> numberedLines(const std::string& stem, int n) {
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i)
        out.push_back("https://" + stem + std::to_string(i) + ".example/^tag " + std::to_string(i));
    return out;
}

std::unique_ptr<LineBatch> batchOf(const std::string& stem, int n) {
    auto batch = std::make_unique<LineBatch>();
    for (const std::string& line : numberedLines(stem, n)) batch->append(line);
    return batch;
}

// What a window does to its list while an export reads a snapshot of it.
struct Change {
    const char* what;
    std::function<void(LinkList&)> apply;
};

// Built at the first call and then shared. The functions capture nothing, so one change can be
// applied to two equal lists and do the same to both.
const std::vector<Change>& everyChange() {
    static const std::vector<Change> changes = {
        {"one line more", [](LinkList& l) { l.append("https://more.example/^more"); }},
        // Far past any room left: the arena and its tables move.
        {"many lines more",
         [](LinkList& l) {
             for (const std::string& line : numberedLines("grow", 5000)) l.append(line);
         }},
        {"an import", [](LinkList& l) { l.appendLines(numberedLines("import", 20000)); }},
        {"an import in one buffer", [](LinkList& l) { l.appendBatch(*batchOf("batch", 20000)); }},
        {"a line stored again",
         [](LinkList& l) {
             if (!l.empty()) l.append(l.line(0));
         }},
        {"edits",
         [](LinkList& l) {
             // No check here: the starting lists include one of a single line and one of none, so
             // these indexes may lie past the end, and both lists must still come out equal.
             l.replace(0, "https://replaced.example/^r");
             l.remove(1);
         }},
        {"a sort",
         [](LinkList& l) {
             BigVector<uint32_t> order(static_cast<size_t>(l.size()));
             // Reverses the list: three lines give the order 2, 1, 0.
             for (size_t k = 0; k < order.size(); ++k)
                 order[k] = static_cast<uint32_t>(order.size() - 1 - k);
             l.reorder(order);
         }},
        {"another file", [](LinkList& l) { l.assign(numberedLines("other", 3)); }},
        {"another file, then growth",
         [](LinkList& l) {
             l.assign({"x"});
             l.appendLines(numberedLines("after", 3000));
         }},
        {"emptied", [](LinkList& l) { l.clear(); }},
    };
    return changes;
}

TEST(LinkSnapshot, KeepsTheLinesAsTheyWereWhateverTheListDoes) {
    // A list whose text fits inside the string itself, and one of many lines.
    const std::vector<std::vector<std::string>> starts = {
        {"a^b"}, {"", "c"}, numberedLines("start", 2000), {}};
    for (const auto& start : starts) {
        for (const Change& change : everyChange()) {
            LinkList list;
            list.assign(start);
            const LinkSnapshot snapshot = list.snapshot();
            change.apply(list);
            EXPECT_EQ(snapshotLines(snapshot), start) << change.what << ", from " << start.size();
            // The list goes on as if nobody read it.
            LinkList same;
            same.assign(start);
            change.apply(same);
            EXPECT_EQ(list.copyLines(), same.copyLines()) << change.what;
        }
    }
}

TEST(LinkSnapshot, OutlivesTheListAndSeesEachMomentItWasTaken) {
    auto list = std::make_unique<LinkList>();
    list->assign(numberedLines("first", 100));
    const LinkSnapshot first = list->snapshot();
    list->appendLines(numberedLines("second", 10000));
    const LinkSnapshot second = list->snapshot();
    LinkSnapshot copy = second;
    list->assign({"a^b"});
    const LinkSnapshot third = list->snapshot();
    // From here on the snapshots must hold the text alive themselves.
    list.reset();
    EXPECT_EQ(snapshotLines(first), numberedLines("first", 100));
    std::vector<std::string> both = numberedLines("first", 100);
    for (const std::string& l : numberedLines("second", 10000)) both.push_back(l);
    EXPECT_EQ(snapshotLines(second), both);
    copy = LinkSnapshot();  // one copy ending leaves the other readable
    EXPECT_EQ(snapshotLines(second), both);
    EXPECT_EQ(snapshotLines(third), (std::vector<std::string>{"a^b"}));
    EXPECT_EQ(LinkSnapshot().size(), 0u);
}

// A worker reads while the window's thread grows, edits and reloads the list (a race here is
// what the thread sanitizer run looks for).
TEST(LinkSnapshot, AWorkerReadsWhileTheListChanges) {
    LinkList list;
    const std::vector<std::string> start = numberedLines("start", 20000);
    list.assign(start);
    const LinkSnapshot snapshot = list.snapshot();
    std::atomic<bool> stop{false};
    std::atomic<int> rounds{0}, wrong{0};
    std::thread worker([&] {
        // The second condition guarantees one full pass even if the main thread sets stop before
        // the worker gets going; without it the check on rounds could fail by timing alone.
        while (!stop || rounds == 0) {
            for (size_t i = 0; i < snapshot.size(); ++i)
                if (snapshot.line(i) != start[i]) ++wrong;
            ++rounds;
        }
    });
    for (int round = 0; round < 4; ++round) {
        list.appendLines(numberedLines("more" + std::to_string(round), 10000));
        list.appendBatch(*batchOf("batch" + std::to_string(round), 10000));
        for (int i = 0; i < 200; ++i)
            list.replace(i, "https://edit.example/^e" + std::to_string(i));
        // Replaces everything the round added, which is why the list ends at 15000 lines and not
        // more.
        list.assign(numberedLines("reload" + std::to_string(round), 15000));
    }
    stop = true;
    // The worker uses snapshot, start and the counters by reference, so it must end before they
    // are checked or go out of scope.
    worker.join();
    EXPECT_GT(rounds, 0);
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(list.size(), 15000);
}

}  // namespace
