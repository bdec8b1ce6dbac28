// The change stamps of the two painted lists: a screen reader is told to read a list afresh
// exactly when its stamp moves.
#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "explorer/files_list.h"
#include "link_list_of.h"
#include "links/result_list.h"

namespace {

// Names b, a, c and times 2, 3, 1 are out of order and the one folder comes last, so sorting by
// name or time and moving folders to the front really do reorder rows.
FilesList threeFiles() {
    FilesList l;
    l.append("/d/", "b", EntryKind::File, 20, 2);
    l.append("/d/", "a", EntryKind::File, 10, 3);
    l.append("/d/", "c", EntryKind::Folder, 0, 1);
    return l;
}

TEST(ChangeStamp, EveryChangeOfAFileListMovesItsStampAndReadsDoNot) {
    // Each change runs on a fresh list of its own, so a change that forgets to move the stamp
    // cannot pass on the strength of an earlier one.
    const std::pair<const char*, std::function<void(FilesList&)>> cases[] = {
        {"append", [](FilesList& l) { l.append("/d/e", EntryKind::File, 1, 1); }},
        {"append all", [](FilesList& l) { l.appendAll(threeFiles()); }},
        {"new attributes", [](FilesList& l) { l.setStat(0, EntryKind::File, 99, 2); }},
        {"remove", [](FilesList& l) { l.remove({1}); }},
        {"sort by name", [](FilesList& l) { l.sortByName(); }},
        {"sort by size", [](FilesList& l) { l.sortBySize(); }},
        {"sort by time", [](FilesList& l) { l.sortByTime(true); }},
        {"folders first", [](FilesList& l) { l.partitionFolders(); }},
        {"clear", [](FilesList& l) { l.clear(); }},
    };
    for (const auto& [what, change] : cases) {
        FilesList l = threeFiles();
        const uint64_t before = l.stamp();
        EXPECT_EQ(l.stamp(), before) << what;  // asking again is no change
        (void)l.entry(0), (void)l.name(1), (void)l.indexOf("/d/a");
        // Looking up an entry, a name or a path must leave the stamp alone, or merely painting the
        // list would have it read out again.
        EXPECT_EQ(l.stamp(), before) << what;
        change(l);
        EXPECT_NE(l.stamp(), before) << what;
        // Zero is ruled out after each change, even after clear, which leaves no rows.
        EXPECT_NE(l.stamp(), 0u) << what;
    }
}

// A stamp belongs to the content, not to the variable: a copy has the same one, and a swap carries
// both across. If each list simply counted its own changes, a and b, built by the same three
// appends, would come out equal.
TEST(ChangeStamp, AFileListsStampGoesWithItsContent) {
    FilesList a = threeFiles(), b = threeFiles();
    const uint64_t stampA = a.stamp(), stampB = b.stamp();
    EXPECT_NE(stampA, stampB);  // two lists never share one by chance
    const FilesList copy = a;
    EXPECT_EQ(copy.stamp(), stampA);
    std::swap(a, b);
    EXPECT_EQ(a.stamp(), stampB);
    EXPECT_EQ(b.stamp(), stampA);
    a.setStat(0, EntryKind::File, 1, 1);
    // After the swap a holds b's old stamp. Its next change must give a value that neither list
    // has had, so both old ones are checked.
    EXPECT_NE(a.stamp(), stampB);
    EXPECT_NE(a.stamp(), stampA);
}

TEST(ChangeStamp, AResultListMovesOnlyWhenItsRowsDo) {
    LinkList links = listOf({"https://a^x^^^", "https://b^y^^^", "https://c^z^^^"});
    // The same text as links but a separate list, to show that equal lines are not enough to keep
    // the stamp.
    const LinkList reloaded = listOf({"https://a^x^^^", "https://b^y^^^", "https://c^z^^^"});
    // Turns positions in a list into the slots that assign takes.
    const auto rows = [](const LinkList& l, std::initializer_list<int> at) {
        BigVector<LinkList::Slot> out;
        for (int i : at) out.push_back(l.slotAt(i));
        return out;
    };
    struct Case {
        const char* what;
        std::function<void(ResultList&)> change;
        bool moves;
    };
    const Case cases[] = {
        {"the same rows again",
         [&](ResultList& r) {
             r.assign(links, rows(links, {0, 2}));
         },
         false},
        {"other rows, as many",
         [&](ResultList& r) {
             r.assign(links, rows(links, {0, 1}));
         },
         true},
        {"the same rows in another order",
         [&](ResultList& r) {
             r.assign(links, rows(links, {2, 0}));
         },
         true},
        {"the same slots of a list read again",
         [&](ResultList& r) {
             r.assign(reloaded, rows(reloaded, {0, 2}));
         },
         true},
        {"cleared", [](ResultList& r) { r.clear(); }, true},
        // Last: the list itself is read again, and its slots name other lines now.
        {"the same slots after the list was read again",
         [&](ResultList& r) {
             links.assign({"https://d^x^^^", "https://e^y^^^", "https://f^z^^^"});
             r.assign(links, rows(links, {0, 2}));
         },
         true},
    };
    for (const Case& c : cases) {
        // Each case starts from rows 0 and 2 of links, the selection that the changes are measured
        // against.
        ResultList r;
        r.assign(links, rows(links, {0, 2}));
        const uint64_t before = r.stamp();
        c.change(r);
        // Comparing two bools checks both directions: a stamp that moves without need fails just
        // as one that stays put does.
        EXPECT_EQ(r.stamp() != before, c.moves) << c.what;
    }
    ResultList empty;
    const uint64_t before = empty.stamp();
    empty.clear();  // nothing to read afresh
    EXPECT_EQ(empty.stamp(), before);
}

}  // namespace
