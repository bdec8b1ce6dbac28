#include "explorer/natural_order.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <algorithm>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "explorer/explorer_model.h"
#include "explorer/files_list.h"

namespace {

int sign(int v) { return (v > 0) - (v < 0); }

// Each row: a, b and the sign of compareNatural(a, b); the reverse is checked too.
struct Pair {
    const char* a;
    const char* b;
    int expected;
};

TEST(NaturalOrder, PairTable) {
    const Pair cases[] = {
        {"img2", "img10", -1},
        {"img10", "img100", -1},
        {"img9", "img10", -1},
        {"img2", "img2", 0},
        {"a1", "a01", -1},  // equal values: the shorter run first
        {"a01", "a001", -1},
        {"a0", "a00", -1},
        {"a01", "a2", -1},  // value before length
        {"a010", "a9", 1},
        {"x9.txt", "x10.txt", -1},
        {"v1.2", "v1.10", -1},  // each run on its own
        {"v1.10", "v1.9.9", 1},
        {"file1x", "file12", -1},  // the shorter run ends first
        {"IMG2", "img10", -1},     // case folding still applies
        {"img10", "IMG2", 1},
        {"Img2", "img2", 0},
        {"photo", "photo1", -1},  // a prefix first
        {"a", "1", 1},            // a run against a letter: by their bytes
        {"#1", "11", -1},
        {"a b", "a1", -1},  // space (0x20) before any digit
        {"a_1", "a1", 1},   // "_" (0x5F) after the digits
        // Longer than any machine number: still by value.
        {"n99999999999999999999999", "n100000000000000000000000", -1},
        {"n000000000000000000000000000001", "n2", -1},
        // Bytes above 127 are no digits and are not folded.
        {"\xc3\xa9"
         "2",
         "\xc3\xa9"
         "10",
         -1},
        {"\xff"
         "1",
         "z1", 1},
        {"", "0", -1},
        {"", "", 0},
    };
    for (const Pair& c : cases) {
        EXPECT_EQ(sign(compareNatural(c.a, c.b)), c.expected) << c.a << " vs " << c.b;
        EXPECT_EQ(sign(compareNatural(c.b, c.a)), -c.expected) << c.b << " vs " << c.a;
    }
}

// The text may be split anywhere between head and tail: the answer is the same.
TEST(NaturalOrder, SplitAnywhereReadsAsOneText) {
    const std::string a = "dir/img12?100?5", b = "dir/img12?20?5";
    const int whole = sign(compareNatural(a, b));
    EXPECT_EQ(whole, 1);  // the sizes compare as numbers too: 100 after 20
    for (size_t i = 0; i <= a.size(); ++i)
        for (size_t j = 0; j <= b.size(); j += 3)
            EXPECT_EQ(
                sign(compareNatural(
                    SplitText{std::string_view(a).substr(0, i), std::string_view(a).substr(i)},
                    SplitText{std::string_view(b).substr(0, j), std::string_view(b).substr(j)})),
                whole)
                << i << " " << j;
}

// A sort needs a strict weak order: check it on many random names built of the pieces that
// matter (digits with and without zeros, letters of both cases, a dot).
TEST(NaturalOrder, IsAStrictWeakOrderOnRandomNames) {
    std::mt19937 rng(20220527);
    const char* pieces[] = {"0", "00", "1", "01", "2", "9", "10", "a", "A", "b", ".", "_"};
    std::vector<std::string> names;
    for (int i = 0; i < 300; ++i) {
        std::string s;
        for (int n = int(rng() % 5); n >= 0; --n) s += pieces[rng() % std::size(pieces)];
        names.push_back(s);
    }
    for (const std::string& a : names)
        for (const std::string& b : names) {
            const int ab = sign(compareNatural(a, b));
            ASSERT_EQ(ab, -sign(compareNatural(b, a))) << a << " " << b;
            if (ab != 0) continue;
            for (const std::string& c : names)  // equal ones order alike against the rest
                ASSERT_EQ(sign(compareNatural(a, c)), sign(compareNatural(b, c)))
                    << a << " " << b << " " << c;
        }
    std::vector<std::string> sorted = names;
    std::sort(sorted.begin(), sorted.end(),
              [](const std::string& a, const std::string& b) { return compareNatural(a, b) < 0; });
    for (size_t i = 1; i < sorted.size(); ++i)
        for (size_t j = i; j < sorted.size(); j += 37)
            ASSERT_LE(compareNatural(sorted[i - 1], sorted[j]), 0)
                << sorted[i - 1] << " " << sorted[j];
}

std::vector<std::string> sortedNames(std::vector<std::string> given, NameOrder order) {
    FilesList l;
    for (std::string n : given) {
        const bool folder = n.back() == '/';
        if (folder) n.pop_back();
        l.append("/x/", n, folder ? EntryKind::Folder : EntryKind::File, 10, 100);
    }
    const int folders = l.partitionFolders();
    l.sortByName(0, folders, order);
    l.sortByName(folders, l.count(), order);
    std::vector<std::string> out;
    for (int i = 0; i < l.count(); ++i) out.emplace_back(l.name(i));
    return out;
}

// The list's name order: the plain one is unchanged, the natural one reads the numbers, and
// both keep what the entry line adds: folders first, and the "?" after a name, which puts a
// after a1 and a01 ('?' sorts after the digits) in both.
TEST(NaturalOrder, ListNameOrder) {
    const std::vector<std::string> given = {"img10.png", "img2.png", "IMG100.png", "img1",
                                            "img12",     "a01",      "a1",         "10/",
                                            "9/",        "a b",      "a"};
    EXPECT_EQ(sortedNames(given, NameOrder::Plain),
              (std::vector<std::string>{"10", "9", "a b", "a01", "a1", "a", "img10.png",
                                        "IMG100.png", "img12", "img1", "img2.png"}));
    EXPECT_EQ(sortedNames(given, NameOrder::Natural),
              (std::vector<std::string>{"9", "10", "a b", "a1", "a01", "a", "img1", "img2.png",
                                        "img10.png", "img12", "IMG100.png"}));
}

// On a real folder: the listing and the file search follow the model's order.
TEST(NaturalOrder, ListingAndSearchFollowTheSetting) {
    QTemporaryDir dir;
    const std::string root = dir.path().toStdString();
    for (const char* n : {"one/", "two/", "one/shot10", "one/shot9", "one/shot100", "two/shot2",
                          "two/shot1", "one/sub10/", "one/sub9/"}) {
        std::string p = root + "/" + n;
        if (p.back() == '/')
            ASSERT_TRUE(QDir().mkpath(QString::fromStdString(p)));
        else
            std::ofstream(p, std::ios::binary);
    }
    ExplorerModel m;
    NameOrder order = NameOrder::Plain;
    m.hooks.nameOrder = [&] { return order; };
    LinkList links;
    std::vector<std::string> lines = {root + "/two^.dir^0^^", root + "/one^.dir^0^^"};
    while (lines.size() < 11) lines.push_back("https://example.org/^tag^0^^");
    links.assign(lines);
    m.hooks.links = [&] { return &links; };
    auto names = [&] {
        std::vector<std::string> out;
        for (int i = 0; i < m.files.count(); ++i) out.emplace_back(m.files.name(i));
        return out;
    };
    m.loadFolder(root + "/one", "");
    EXPECT_EQ(names(), (std::vector<std::string>{"sub10", "sub9", "shot100", "shot10", "shot9"}));
    order = NameOrder::Natural;
    m.reload();
    EXPECT_EQ(names(), (std::vector<std::string>{"sub9", "sub10", "shot9", "shot10", "shot100"}));
    // The reload keeps the entry selected before, at its new place.
    EXPECT_EQ(m.filesSelected, root + "/one/sub10");
    EXPECT_EQ(m.filesIndex, 1);

    // By folder, then by name; folders and files mixed as the search mixes them.
    m.searchFiles("SHOT");
    EXPECT_EQ(names(), (std::vector<std::string>{"shot9", "shot10", "shot100", "shot1", "shot2"}));
    EXPECT_EQ(m.files.entry(0).path, root + "/one/shot9");
}

}  // namespace
