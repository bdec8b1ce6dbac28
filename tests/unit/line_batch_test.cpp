/*
 * Checks that a text buffer of LF-ended lines gives back exactly what went in, and that handing it
 * over to a link list has the same effect as adding its lines separately. The buffer tests compare
 * it with plain vectors of strings. The list tests build twin lists, fill one from a batch and the
 * other line by line, then put both through the same steps and compare them. The import tests
 * follow bookmarks from the collector through duplicate removal into the batch a list finally
 * takes. Handing over empties the batch, so whatever is needed from it must be read first.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "links/line_batch.h"
#include "links/link_list.h"
#include "links/sort_order.h"
#include "transfer/bookmark_import.h"
#include "transfer/link_tag.h"

namespace {

LineBatch batchOfLines(const std::vector<std::string>& lines) {
    LineBatch b;
    for (const std::string& l : lines) b.append(l);
    return b;
}

// Every line gets its LF, the last one too, so no lines give "" and a single empty line gives
// "\n". That is the exact form expected of bytes().
std::string joinedWithLf(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines) s += l + "\n";
    return s;
}

// Copies each line into a string of its own, so the result stays valid when the list changes
// later.
std::vector<std::string> linesOfList(const LinkList& list) {
    std::vector<std::string> out;
    for (int i = 0; i < list.size(); ++i) out.emplace_back(list.line(i));
    return out;
}

// The empty second line has no bytes but its LF, so it is lost if line ends are not counted
// exactly. The third has non-ASCII letters for the searches that ignore case.
const std::vector<std::string> kBatchLines = {
    "https://a.example/^Alpha /News^0^22.01.01 10:00:00^22.01.01 10:00:00",
    "",
    "https://strasse.example/^Straße #maps^0^21.05.05 09:00:00^21.05.05 09:00:00",
    "/home/u/docs^.dir^0^20.03.03 08:00:00^20.03.03 08:00:00",
};

}  // namespace

TEST(LineBatch, HoldsItsLinesEndToEndWithTheirLineEnds) {
    LineBatch empty;
    EXPECT_TRUE(empty.empty());
    EXPECT_EQ(empty.bytes(), "");
    EXPECT_TRUE(empty.copyLines().empty());

    LineBatch b = batchOfLines(kBatchLines);
    ASSERT_EQ(b.size(), kBatchLines.size());
    for (size_t i = 0; i < kBatchLines.size(); ++i) EXPECT_EQ(b.line(i), kBatchLines[i]);
    EXPECT_EQ(b.bytes(), joinedWithLf(kBatchLines));
    EXPECT_EQ(b.copyLines(), kBatchLines);

    // A line being written is no line until kept, and discarding it leaves the rest as they were.
    b.text().append("https://half.example/^");
    // The half-written text must show up neither in the count, nor in the last kept line, nor in
    // bytes().
    EXPECT_EQ(b.size(), kBatchLines.size());
    EXPECT_EQ(b.line(kBatchLines.size() - 1), kBatchLines.back());
    EXPECT_EQ(b.bytes(), joinedWithLf(kBatchLines));
    b.discard();
    b.text().append("https://whole.example/^t^0^^");
    b.keep();
    // Index 4 is the fifth line. Had discard() left anything behind, this line would begin with
    // the half-written address.
    EXPECT_EQ(b.line(kBatchLines.size()), "https://whole.example/^t^0^^");
}

TEST(LineBatch, DropsLinesAndMovesTheRestTogether) {
    // One drop flag per line, in order, and the lines expected to remain.
    struct Case {
        std::vector<bool> drop;
        std::vector<std::string> left;
    };
    const std::vector<std::string>& l = kBatchLines;
    const Case cases[] = {
        {{false, false, false, false}, l},
        {{true, false, false, false}, {l[1], l[2], l[3]}},
        {{false, false, false, true}, {l[0], l[1], l[2]}},
        {{false, true, true, false}, {l[0], l[3]}},
        {{true, false, true, false}, {l[1], l[3]}},
        {{true, true, true, true}, {}},
    };
    for (const Case& c : cases) {
        LineBatch b = batchOfLines(l);
        // With {true, false, true, false}, the empty line and the docs line remain, so bytes()
        // must be a lone LF followed by the docs line and its LF. This shows that the kept text
        // closed both gaps.
        b.dropLines(c.drop);
        EXPECT_EQ(b.copyLines(), c.left);
        EXPECT_EQ(b.bytes(), joinedWithLf(c.left));
        // Lines added afterwards follow the kept ones.
        b.append("https://after.example/^t^0^^");
        EXPECT_EQ(b.line(b.size() - 1), "https://after.example/^t^0^^");
        EXPECT_EQ(b.size(), c.left.size() + 1);
    }
}

// The buffer grows past the room reserved, a line landing on its very end or across it.
TEST(LineBatch, LinesAcrossTheReservedRoomStayWhole) {
    // The first line takes 24 bytes and its LF, so it already outgrows the small rooms. The 300
    // lines together come to more than 7500 bytes, so 4096 is passed on the way.
    for (size_t room : {size_t{0}, size_t{1}, size_t{15}, size_t{16}, size_t{17}, size_t{4096}}) {
        LineBatch b;
        b.reserve(room);
        std::vector<std::string> lines;
        for (int i = 0; i < 300; ++i) {
            // Titles of 0 to 36 letters vary the line length, so line ends fall at irregular
            // offsets in the buffer.
            lines.push_back("https://l" + std::to_string(i) + ".example/^" +
                            std::string(static_cast<size_t>(i % 37), 't') + "^0^^");
            b.append(lines.back());
        }
        EXPECT_EQ(b.copyLines(), lines) << room;
        EXPECT_EQ(b.bytes(), joinedWithLf(lines)) << room;
    }
}

TEST(LineBatch, AListTakesItOverAsItWouldTakeTheLinesOneByOne) {
    const std::vector<std::string> before = {
        "https://old.example/^mine^2^19.01.01 10:00:00^"
        "19.01.01 10:00:00",
        "#1E2227^-settings-Color-Main"};
    // OnlyRemovedLines is a list of size 0 that has already held a line, which need not behave
    // like one that was never used.
    enum class Start { Empty, Lines, OnlyRemovedLines };
    for (Start start : {Start::Empty, Start::Lines, Start::OnlyRemovedLines}) {
        LinkList byBatch, byLines;
        for (LinkList* list : {&byBatch, &byLines}) {
            if (start == Start::Lines) list->assign(before);
            if (start == Start::OnlyRemovedLines) {
                list->append("https://removed.example/^x^0^^");
                list->remove(0);
            }
        }
        LineBatch b = batchOfLines(kBatchLines);
        byBatch.appendBatch(b);
        byLines.appendLines(kBatchLines);
        // The batch is taken over, not copied: the caller is left with an empty one.
        EXPECT_TRUE(b.empty());
        EXPECT_EQ(linesOfList(byBatch), linesOfList(byLines));
        EXPECT_EQ(byBatch.content(), byLines.content());
        // Hashes are read through slotAt(i), because a slot number need not equal the line's
        // index. What must agree is the hash of the line at each position.
        for (int i = 0; i < byBatch.size(); ++i)
            EXPECT_EQ(byBatch.slotHash(byBatch.slotAt(i)), byLines.slotHash(byLines.slotAt(i)));
        // Searched, looked up and changed as any other lines.
        for (const char* needle : {"STRASSE", "STRAẞE", "NEWS", "^0^", "\n"})
            EXPECT_EQ(byBatch.indexesContaining(needle), byLines.indexesContaining(needle))
                << needle;
        EXPECT_EQ(byBatch.findByPath("HTTPS://STRASSE.EXAMPLE/"),
                  byLines.findByPath("HTTPS://STRASSE.EXAMPLE/"));
        // Comparing the two lists would also pass if neither found anything, so here a real index
        // is demanded.
        EXPECT_GE(byBatch.findByPath("/home/u/docs"), 0);
        // Changes after the handover touch old and taken lines alike. Starting from Empty, the
        // four taken lines become five, the first is replaced and the empty one at index 1
        // removed, which leaves four.
        for (LinkList* list : {&byBatch, &byLines}) {
            list->append("https://later.example/^t^0^^");
            list->replace(0, "https://replaced.example/^t^0^^");
            list->remove(1);
        }
        EXPECT_EQ(byBatch.content(), byLines.content());
        EXPECT_EQ(byBatch.lastIndexOf("https://later.example/^t^0^^"), byBatch.size() - 1);
    }
}

TEST(LineBatch, TakenLinesArePlacedInASortedList) {
    LinkList byBatch, byLines;
    for (LinkList* list : {&byBatch, &byLines}) {
        list->assign({"https://b.example/^b^0^21.01.01 10:00:00^21.01.01 10:00:00",
                      "https://d.example/^d^0^23.01.01 10:00:00^23.01.01 10:00:00"});
        // Both lists are sorted before the new lines arrive, so those have to be placed among
        // lines already in order.
        sortLinks(*list, SortKey::DateA, 7);
    }
    const std::vector<std::string> added = {
        "https://c.example/^c^0^22.01.01 10:00:00^22.01.01 10:00:00",
        "https://a.example/^a^0^20.01.01 10:00:00^20.01.01 10:00:00"};
    LineBatch b = batchOfLines(added);
    byBatch.appendBatch(b);
    byLines.appendLines(added);
    // Taken lines count as out of place until placeChangedLines has run. Their dates, 22 and 20,
    // fall between and before the existing 21 and 23.
    EXPECT_EQ(byBatch.outOfPlaceCount(), 2u);
    for (LinkList* list : {&byBatch, &byLines}) placeChangedLines(*list, SortKey::DateA, 7);
    EXPECT_EQ(linesOfList(byBatch), linesOfList(byLines));
}

TEST(ImportCollector, AnEmptyImportLeavesTheListAsItWas) {
    ImportCollector c("22.05.27 14:03:09");
    c.expectSourceBytes(1 << 20);
    LinkList list;
    list.assign({"https://old.example/^t^0^^"});
    c.dropPresent(list);
    EXPECT_TRUE(c.batch().empty());
    EXPECT_TRUE(c.lines().empty());
    EXPECT_EQ(c.counts(), (ImportCounts{0, 0, 0}));
    // Read after assign(), so that appendBatch() is the only call that could change it. Taking an
    // empty batch must not count as a change.
    const uint64_t version = list.version();
    list.appendBatch(c.batch());
    EXPECT_EQ(list.version(), version);
    EXPECT_EQ(linesOfList(list), std::vector<std::string>{"https://old.example/^t^0^^"});
}

TEST(ImportCollector, TheBatchHoldsTheLinesLeftAfterDuplicatesAndPresentOnes) {
    LinkList list;
    list.assign({"https://b.example/^mine^0^^", "https://d.example/^mine^0^^"});
    for (size_t room : {size_t{0}, size_t{1}, size_t{1} << 20}) {
        ImportCollector c("22.05.27 14:03:09");
        c.expectSourceBytes(room);
        for (const char* a : {"https://a.example/", "https://B.example/", "https://c.example/",
                              "https://A.example/", "https://d.example/", "https://e.example/",
                              "javascript:alert(1)", "https://c.example/"}) {
            ImportedBookmark bm;
            bm.address = a;
            bm.title = std::string("T ") + a;
            c.add(bm);
        }
        // Of eight addresses five are kept. A.example repeats a.example, as case is ignored, and
        // c.example comes twice, which makes two duplicates; the javascript address is the one
        // refused.
        EXPECT_EQ(c.counts(), (ImportCounts{5, 2, 1}));
        c.dropPresent(list);
        // B.example and d.example are already in the list, so two move from the kept count to the
        // duplicates: 5 - 2 = 3 and 2 + 2 = 4.
        EXPECT_EQ(c.counts(), (ImportCounts{3, 4, 1}));
        // Copied before appendBatch() below empties the batch, since the list is compared with
        // these lines afterwards.
        const std::vector<std::string> lines = c.lines();
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_TRUE(lines[0].starts_with("https://a.example/^T https://a.example/^"));
        EXPECT_TRUE(lines[1].starts_with("https://c.example/^"));
        EXPECT_TRUE(lines[2].starts_with("https://e.example/^"));
        EXPECT_EQ(c.batch().bytes(), joinedWithLf(lines));
        LinkList into;
        into.appendBatch(c.batch());
        EXPECT_EQ(linesOfList(into), lines);
    }
}

TEST(ImportCollector, AHugeTitleIsCappedInItsLine) {
    ImportCollector c("22.05.27 14:03:09");
    ImportedBookmark bm;
    bm.address = "https://big.example/";
    // 10 MiB of title, all of which would land in one line without the cap.
    bm.title = std::string(10 << 20, 'x');
    bm.folders = {"Toolbar"};
    c.add(bm);
    bm.address = "https://small.example/";
    bm.title = "Small";
    c.add(bm);
    const std::vector<std::string> lines = c.lines();
    ASSERT_EQ(lines.size(), 2u);
    // Everything after the first "^", so the position of the next "^" is the length of the tag in
    // bytes. If there were none, npos would fail the check as well.
    const std::string tag = lines[0].substr(lines[0].find('^') + 1);
    EXPECT_LE(tag.find('^'), linktag::kMaxTagBytes);
    EXPECT_TRUE(lines[0].starts_with("https://big.example/^xxx"));
    // The same bookmark object is reused, so the folder set for the big one still applies and
    // follows the title as " /Toolbar".
    EXPECT_TRUE(lines[1].starts_with("https://small.example/^Small /Toolbar^0^"));
}
