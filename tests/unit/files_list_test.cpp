/*
 * Checks the list of directory entries, its three sort orders and the text made from file sizes.
 * The tests append entries as directory plus name, sort, and read the names back in list order.
 * Name order compares a whole text line of path, size and time, which explains several expected
 * results that plain name comparison would not give. The size tables fix the unit limits and the
 * digit grouping.
 */
#include "explorer/files_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "explorer/size_text.h"

namespace {

std::vector<std::string> names(const FilesList& l) {
    std::vector<std::string> out;
    for (int i = 0; i < l.count(); ++i) out.emplace_back(l.name(i));
    return out;
}

TEST(FilesList, ReadEntryOutOfRangeGivesEmptyFields) {
    FilesList l;
    EXPECT_TRUE(l.entry(0).path.empty());
    l.append("/d/", "x", EntryKind::File, 5, 7);
    // With one entry in the list, index 1 is the first one past the end. Such reads must yield a
    // Missing entry with zero fields instead of touching storage.
    for (int i : {-1, 1, 100}) {
        const FilesEntry e = l.entry(i);
        EXPECT_TRUE(e.path.empty());
        EXPECT_EQ(e.kind, EntryKind::Missing);
        EXPECT_EQ(e.size, 0);
        EXPECT_EQ(e.time, 0);
    }
    EXPECT_EQ(l.entry(0).path, "/d/x");
    EXPECT_EQ(l.name(0), "x");
}

// Each row: the names as the directory gives them (a trailing "/" marks a folder), then the
// expected order.
struct NameCase {
    const char* what;
    std::vector<std::string> given;
    std::vector<std::string> sorted;
};

TEST(FilesList, NameOrder) {
    // A "?" follows the path in the compared line, so a name that ends meets "?" where a longer
    // one goes on. Space and "." sort before "?", and "_" after it: "a b" comes before "a", and
    // "a_b" after.
    const NameCase cases[] = {
        {"folders first, case folded, '.' before '?'",
         {"b", "A", "a.txt", "Zeta/", "alpha/"},
         {"alpha", "Zeta", "a.txt", "A", "b"}},
        {"a folder 'a b' before 'a', 'a_b' after it", {"a_b/", "a/", "a b/"}, {"a b", "a", "a_b"}},
        {"hidden entries sort by their dot", {"z", ".hidden", "B"}, {".hidden", "B", "z"}},
        {"bytes above 127 after ASCII, unfolded",
         {"\xc3\xa9t\xc3\xa9", "\xff", "zz", "Z"},
         {"Z", "zz", "\xc3\xa9t\xc3\xa9", "\xff"}},
    };
    for (const NameCase& c : cases) {
        FilesList l;
        for (std::string n : c.given) {
            // The slash serves only as a marker in the table and is removed before the name is
            // stored.
            const bool folder = n.back() == '/';
            if (folder) n.pop_back();
            l.append("/x/", n, folder ? EntryKind::Folder : EntryKind::File, 10, 100);
        }
        // Must run before the sorts: it moves the folders to the front and returns their number,
        // which splits the list into two ranges, end exclusive, that are sorted apart.
        const int folders = l.partitionFolders();
        l.sortByName(0, folders);
        l.sortByName(folders, l.count());
        EXPECT_EQ(names(l), c.sorted) << c.what;
    }
}

TEST(FilesList, NameOrderComparesTheWholeEntryLine) {
    // Same path: the size and time decide, as text; a folder's size reads -1 there.
    const FilesEntry a{"/x/f", EntryKind::File, 10, 5}, b{"/x/f", EntryKind::File, 9, 5};
    const FilesEntry folder{"/x/f", EntryKind::Folder, 0, 5};
    EXPECT_EQ(entryLine(a), "/x/f?10?5");
    EXPECT_EQ(entryLine(folder), "/x/f?-1?5");
    EXPECT_TRUE(compareByName(folder, a));  // "-" < "1"
    // As numbers 9 is less than 10, but as text the first digits decide.
    EXPECT_TRUE(compareByName(a, b));       // "1" < "9"
    EXPECT_FALSE(compareByName(b, a));
    // An entry must not come before itself; std::sort requires this strict ordering.
    EXPECT_FALSE(compareByName(a, a));
    // Names that differ only in the case of a-z are equal keys.
    const FilesEntry lower{"/x/ab", EntryKind::File, 1, 1}, upper{"/x/AB", EntryKind::File, 1, 1};
    EXPECT_FALSE(compareByName(lower, upper));
    EXPECT_FALSE(compareByName(upper, lower));
}

TEST(FilesList, SizeOrderPutsFoldersLastAndComparesSixtyFourBits) {
    FilesList l;
    l.append("/x/", "dir", EntryKind::Folder, 0, 1);
    l.append("/x/", "small", EntryKind::File, 100, 1);
    l.append("/x/", "empty", EntryKind::File, 0, 1);
    // 3 × 2^30 is 3221225472, above the 32-bit signed maximum of 2147483647, so narrowing it to
    // int would misplace the entry.
    l.append("/x/", "big", EntryKind::File, int64_t{3} << 30, 1);
    l.sortBySize();
    EXPECT_EQ(names(l), (std::vector<std::string>{"big", "small", "empty", "dir"}));
}

TEST(FilesList, TimeOrderNewestFirstFoldersMixed) {
    FilesList l;
    l.append("/x/", "old", EntryKind::File, 5, 100);
    l.append("/x/", "dir", EntryKind::Folder, 0, 300);
    l.append("/x/", "new", EntryKind::File, 5, 200);
    l.sortByTime();
    EXPECT_EQ(names(l), (std::vector<std::string>{"dir", "new", "old"}));
}

TEST(FilesList, AppendAllKeepsBothArenas) {
    FilesList a, b;
    a.append("/a/", "one", EntryKind::File, 1, 1);
    b.append("/b/", "two", EntryKind::File, 2, 2);
    a.appendAll(b);
    EXPECT_EQ(a.entry(1).path, "/b/two");
    // The appended entry moves from index 0 in b to 1 in a and keeps its own directory. Lookup by
    // path respects case, unlike name order.
    EXPECT_EQ(a.indexOf("/b/two"), 1);
    EXPECT_EQ(a.indexOf("/b/TWO"), -1);
}

TEST(SizeText, Table) {
    // A unit is left only above 1000: 1000 stays "1000.00 B", while 1001 becomes "1.00 KB". Digit
    // grouping has the same limit, so 1000000 splits off one group and leaves "1000 000". A size
    // of -1 has no size text, yet -5 is printed as a number.
    const struct {
        int64_t bytes;
        const char* text;
        const char* bytesText;
    } cases[] = {
        {-1, "", "-1 bytes"},
        {0, "0.00 B", "0 bytes"},
        {999, "999.00 B", "999 bytes"},
        {1000, "1000.00 B", "1000 bytes"},
        {1001, "1.00 KB", "1 001 bytes"},
        {3500, "3.50 KB", "3 500 bytes"},
        {1000000, "1000.00 KB", "1000 000 bytes"},
        {1500000, "1.50 MB", "1 500 000 bytes"},
        {1234567, "1.23 MB", "1 234 567 bytes"},
        {1000000000, "1000.00 MB", "1000 000 000 bytes"},
        {6000000000, "6.00 GB", "6 000 000 000 bytes"},
        {1000000000000, "1000.00 GB", "1000 000 000 000 bytes"},
        {12345678901234, "12.35 TB", "12 345 678 901 234 bytes"},
        {-5, "-5.00 B", "-5 bytes"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sizeText(c.bytes), c.text) << c.bytes;
        EXPECT_EQ(sizeBytesText(c.bytes), c.bytesText) << c.bytes;
    }
    EXPECT_EQ(fileSizeCaption(0), "   0.00 B   /   0 bytes");
}

}  // namespace
