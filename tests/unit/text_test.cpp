#include <gtest/gtest.h>

#include <QDateTime>

#include "text/text.h"
#include "time_zone.h"

namespace {

struct UpperCase {
    const char* in;
    const char* want;
};

TEST(TextUpper, FoldsAsciiAndUnicode) {
    const UpperCase cases[] = {
        {"", ""},
        {"abc xyz", "ABC XYZ"},
        {"MiXeD-09^tag", "MIXED-09^TAG"},
        {"straße", "STRASSE"},                          // one letter becomes two
        {"éa", "ÉA"},                                   // two-byte letter, then ASCII
        {"привет мир", "ПРИВЕТ МИР"},                   // Cyrillic
        {"ÄÖÜ", "ÄÖÜ"},                                 // already upper case
        {"\xEF\xBB\xBFstraße", "\xEF\xBB\xBFSTRASSE"},  // a byte order mark stays
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(text::toUpper(c.in), c.want);
        // Appending keeps what is already there.
        std::string out = "keep|";
        text::appendUpper(c.in, out);
        EXPECT_EQ(out, std::string("keep|") + c.want);
    }
}

// The table-driven path must give exactly what Qt gives, for every character of the first
// plane, alone and between ASCII letters, and for byte sequences that are not UTF-8.
TEST(TextUpper, AgreesWithQtForEveryCharacterAndForBadBytes) {
    auto qtUpper = [](std::string_view s) { return text::qs(s).toUpper().toStdString(); };
    for (char32_t cp = 0x80; cp < 0x10000; ++cp) {
        if (cp >= 0xD800 && cp <= 0xDFFF) continue;
        const std::string one = QString(QChar(static_cast<char16_t>(cp))).toStdString();
        const std::string mixed = "a" + one + "b" + one;
        // Qt drops a byte order mark that starts a text; a line keeps every byte it has.
        if (cp == 0xFEFF)
            ASSERT_EQ(text::toUpper(one), one);
        else
            ASSERT_EQ(text::toUpper(one), qtUpper(one)) << std::hex << uint32_t(cp);
        ASSERT_EQ(text::toUpper(mixed), qtUpper(mixed)) << std::hex << uint32_t(cp);
    }
    const std::string fourByte = "\xf0\x9f\x98\x80 smile \xf0\x90\x90\xa8";  // 𐐨 has an upper case
    EXPECT_EQ(text::toUpper(fourByte), qtUpper(fourByte));
}

// Bytes that are not UTF-8 (a file name may hold any) are kept as they are, and only the
// well-formed text around them is upper-cased; so two such names never compare equal.
TEST(TextUpper, KeepsBytesThatAreNotUtf8) {
    const UpperCase cases[] = {
        {"\xff", "\xff"},
        {"a\xc3", "A\xc3"},  // cut short at the end
        {"\xc3(", "\xc3("},
        {"\xe2\x82", "\xe2\x82"},
        {"\xed\xa0\x80", "\xed\xa0\x80"},  // a surrogate
        {"\xc0\xaf", "\xc0\xaf"},          // overlong
        {"x\x80y", "X\x80Y"},
        {"caf\xe9 \xc3\xa9t\xc3\xa9", "CAF\xe9 \xc3\x89T\xc3\x89"},  // Latin-1 beside UTF-8
        {"stra\xc3\x9f"
         "e\xff",
         "STRASSE\xff"},
        {"\xff\xEF\xBB\xBF"
         "a",
         "\xff\xEF\xBB\xBF"
         "A"},  // a mark after a bad byte stays too
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(text::toUpper(c.in), c.want);
    }
    EXPECT_NE(text::toUpper("/x/a\xff"), text::toUpper("/x/a\xfe"));
}

TEST(TextUpper, IsAsciiSeesHighBytes) {
    EXPECT_TRUE(text::isAscii("plain ascii ~\x7f"));
    EXPECT_FALSE(text::isAscii("é"));
    EXPECT_FALSE(text::isAscii(std::string_view("\x80", 1)));
}

TEST(TextTrim, DropsCodesZeroToThirtyTwoAtBothEnds) {
    std::string all;
    for (int c = 0; c <= 32; ++c) all += static_cast<char>(c);
    const std::string inner = std::string("a") + '\0' + "\t b";
    const std::string padded = all + inner + all;
    EXPECT_EQ(text::trimControl(padded), inner);  // control bytes inside stay

    const struct {
        std::string in, want;
    } cases[] = {
        {"", ""},
        {all, ""},
        {"!x!", "!x!"},  // 33 is kept
        {"\x7f"
         "x\x7f",
         "\x7f"
         "x\x7f"},                  // DEL is kept
        {"\xc3\xa9 ", "\xc3\xa9"},  // high bytes are not control codes
        {"\r\nSearch\n", "Search"},
    };
    for (const auto& c : cases) EXPECT_EQ(text::trimControl(c.in), c.want) << c.in;
}

TEST(TextTimestamp, TwoDigitYearLeadingZeros) {
    const struct {
        QDate date;
        QTime time;
        const char* want;
    } cases[] = {
        {QDate(2022, 5, 27), QTime(14, 3, 9), "22.05.27 14:03:09"},
        {QDate(2009, 1, 2), QTime(1, 2, 3), "09.01.02 01:02:03"},
        {QDate(1999, 12, 31), QTime(23, 59, 59), "99.12.31 23:59:59"},
        {QDate(2030, 10, 1), QTime(0, 0, 0), "30.10.01 00:00:00"},
    };
    for (const auto& c : cases) EXPECT_EQ(text::timestamp(QDateTime(c.date, c.time)), c.want);
}

TEST(TextCompareFolded, FoldsOnlyAToZPrefixFirst) {
    const struct {
        const char* a;
        const char* b;
        int want;  // sign
    } cases[] = {
        {"abc", "ABC", 0},
        {"abc", "abd", -1},
        {"ABD", "abc", 1},
        {"ab", "abc", -1},  // prefix first
        {"abc", "ab", 1},
        {"", "", 0},
        {"", "a", -1},
        {"a", "_", -1},  // 'a' folds to 'A' (0x41) < '_' (0x5f)
        {"Z", "_", -1},
        {"z", "[", -1},  // 'z' folds to 'Z' (0x5a) < '[' (0x5b)
        {"news2alpha", "newszeta", -1},
        {"é", "É", 1},  // accented letters are not folded: C3 A9 vs C3 89
        {"éa", "Éa", 1},
        {"zz", "\xc3\xa9", -1},  // bytes compare unsigned
        {"x\x7f", "x\x80", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        const int got = text::compareFolded(c.a, c.b);
        EXPECT_EQ((got > 0) - (got < 0), c.want);
        const int back = text::compareFolded(c.b, c.a);
        EXPECT_EQ((back > 0) - (back < 0), -c.want);
    }
}

TEST(TextDays, WholeDaysOnTheLocalClockEitherWay) {
    const QDateTime now(QDate(2022, 5, 27), QTime(12, 0, 0));
    struct Case {
        int64_t secondsAgo;
        int days;
    };
    for (const Case c : {Case{0, 0}, Case{23 * 3600, 0}, Case{36 * 3600, 1}, Case{48 * 3600, 2},
                         Case{48 * 3600 - 1, 1}, Case{-36 * 3600, 1}, Case{-72 * 3600, 3}})
        EXPECT_EQ(text::daysBetween(now, now.toSecsSinceEpoch() - c.secondsAgo), c.days)
            << c.secondsAgo;
}

// Across a change of daylight saving time a local day is 23 or 25 hours long: the same wall
// clock time on two dates is whole days apart however many hours passed.
TEST(TextDays, ADaylightSavingChangeCountsByTheWallClock) {
    const LocalZone zone;
    const auto at = [](int y, int m, int d, int h, int min = 0) {
        return QDateTime(QDate(y, m, d), QTime(h, min));
    };
    const struct Case {
        QDateTime now;
        QDateTime then;
        int days;
    } cases[] = {
        {at(2022, 3, 27, 12), at(2022, 3, 26, 12), 1},  // 23 hours, a whole day
        {at(2022, 3, 27, 11, 30), at(2022, 3, 26, 12),
         0},                                              // 22.5 hours, the wall clock short of it
        {at(2022, 10, 30, 12), at(2022, 10, 29, 12), 1},  // 25 hours
        {at(2022, 10, 30, 11, 30), at(2022, 10, 29, 12), 0},  // 24.5 hours, still not a whole day
        {at(2022, 10, 29, 12), at(2022, 10, 30, 12), 1},      // the future, the other way
        {at(2022, 6, 1, 12), at(2022, 1, 1, 12), 151},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(c.now.isValid() && c.then.isValid());
        EXPECT_EQ(text::daysBetween(c.now, c.then.toSecsSinceEpoch()), c.days)
            << c.now.toString().toStdString() << " / " << c.then.toString().toStdString() << " ("
            << (c.now.toSecsSinceEpoch() - c.then.toSecsSinceEpoch()) << " s)";
    }
}

}  // namespace
