// Files that are not UTF-8: the choice of encoding, how each is shown, and that the index,
// the search and the list of matching lines read them in their own encoding.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <fstream>
#include <string>
#include <vector>

#include "gui_app.h"
#include "viewers/match_list.h"
#include "viewers/text_decode.h"
#include "viewers/text_encoding.h"
#include "viewers/text_search.h"
#include "viewers/text_view.h"

namespace {

// UTF-16 bytes of UTF-8 text, in either order, with a byte-order mark when asked.
std::string utf16(const std::string& utf8, TextEncoding e, bool bom = true) {
    // fromUtf8 turns a character beyond the first plane into a surrogate pair, so one emoji
    // becomes two units, four bytes in the result.
    const std::u16string units =
        QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())).toStdU16String();
    std::string out;
    if (bom) out += e == TextEncoding::Utf16LE ? "\xFF\xFE" : "\xFE\xFF";
    for (const char16_t u : units) {
        const char lo = static_cast<char>(u & 0xFF), hi = static_cast<char>(u >> 8);
        // The braces build a string of exactly two bytes, so a zero byte is kept: 'a' gives 61 00
        // in little-endian order and 00 61 in big-endian.
        out += e == TextEncoding::Utf16LE ? std::string{lo, hi} : std::string{hi, lo};
    }
    return out;
}

TEST(TextEncoding, ChosenFromTheFirstMegabyte) {
    // One byte short of the sample, so a single byte added to it is the last one the choice may
    // look at.
    const std::string ascii(kEncodingSampleBytes - 1, 'a');
    struct Case {
        const char* name;
        std::string head;
        // Whether head is the entire file. If so, a character left unfinished at its end can never
        // be completed and the bytes are not UTF-8.
        bool whole;
        TextEncoding want;
        size_t bom;
    };
    // Validity is strict: C0 AF is a two-byte form of '/', and ED A0 80 spells the surrogate
    // U+D800; both rule UTF-8 out. In the last case substr(2) makes room for three bytes that end
    // exactly at the edge; 0x28 cannot continue E2, so no later byte could repair it.
    const std::vector<Case> cases = {
        {"empty", "", true, TextEncoding::Utf8, 0},
        {"ASCII", "plain text\n", true, TextEncoding::Utf8, 0},
        {"valid UTF-8",
         "gr\xC3\xB6\xC3\x9F"
         "e \xE2\x82\xAC \xF0\x9F\x98\x80\n",
         true, TextEncoding::Utf8, 0},
        {"UTF-8 with its mark", "\xEF\xBB\xBFtext", true, TextEncoding::Utf8, 3},
        {"UTF-16 LE mark", "\xFF\xFEt\0", true, TextEncoding::Utf16LE, 2},
        {"UTF-16 BE mark", std::string("\xFE\xFF\0t", 4), true, TextEncoding::Utf16BE, 2},
        {"a lone Latin-1 letter", "caf\xE9 au lait", true, TextEncoding::Windows1252, 0},
        {"an overlong form", "a\xC0\xAF", true, TextEncoding::Windows1252, 0},
        {"a surrogate in UTF-8", "a\xED\xA0\x80", true, TextEncoding::Windows1252, 0},
        {"invalid late in the sample", ascii.substr(0, 900000) + "\x93quoted\x94", true,
         TextEncoding::Windows1252, 0},
        // The sample ends inside a character the rest of the file completes.
        {"cut at the edge of the sample", ascii + "\xE2", false, TextEncoding::Utf8, 0},
        {"cut where the file ends", ascii + "\xE2", true, TextEncoding::Windows1252, 0},
        {"cut, but wrong before the edge", ascii.substr(2) + "\xE2\x28\xA1", false,
         TextEncoding::Windows1252, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(chooseEncoding(c.head, c.whole), c.want);
        EXPECT_EQ(byteOrderMarkBytes(c.head, c.want), c.bom);
    }
}

TEST(TextEncoding, EachIsShownAsItsCharacters) {
    struct Case {
        const char* name;
        std::string bytes;
        TextEncoding e;
        std::u16string text;
        // The byte offset of each UTF-16 unit of the text, then one more entry for the end of the
        // bytes.
        std::vector<uint32_t> byteOf;
    };
    // Control codes appear as their pictures (0x1B as U+241B), and what has no character as
    // U+FFFD. Both units of the emoji map to byte 4, where its pair starts, so the offsets run 4,
    // 4, 8. The odd last byte in the third case gets a replacement character of its own at 6, and
    // the end is 7.
    const std::vector<Case> cases = {
        {"Windows-1252",
         "\x80 caf\xE9\x01\x81",
         TextEncoding::Windows1252,
         u"\u20AC caf\u00E9\u2401\uFFFD",
         {0, 1, 2, 3, 4, 5, 6, 7, 8}},
        {"UTF-16 LE",
         std::string("a\0\xAC\x20\x3D\xD8\x00\xDE\x1B\0", 10),
         TextEncoding::Utf16LE,
         u"a\u20AC\U0001F600\u241B",
         {0, 2, 4, 4, 8, 10}},
        {"UTF-16 BE, an unpaired surrogate and an odd byte",
         std::string("\0a\xD8\x3D\0b\x01", 7),
         TextEncoding::Utf16BE,
         u"a\uFFFDb\uFFFD",
         {0, 2, 4, 6, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ShownText s = showBytes(c.bytes, c.e);
        EXPECT_EQ(s.text.toStdU16String(), c.text);
        EXPECT_EQ(s.byteOf, c.byteOf);
    }
    // Line ends of UTF-16 are whole units.
    EXPECT_EQ(terminatorLength(std::string("a\0\r\0\n\0", 6), TextEncoding::Utf16LE), 4u);
    // Both bytes are 0x0A, but together they are the one unit U+0A0A, which ends no line; a test
    // of single bytes would get this wrong.
    EXPECT_EQ(terminatorLength(std::string("\n\x0A", 2), TextEncoding::Utf16LE), 0u);
    EXPECT_EQ(terminatorLength(std::string("\0a\0\n", 4), TextEncoding::Utf16BE), 2u);
}

class EncodedFiles : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Initialised from dir, so it must stay declared after it.
    std::string path = (dir.path() + "/log.txt").toStdString();
    void SetUp() override { ensureGuiApplication(); }
    // The temporary stream closes at the end of the statement, so the bytes are in the file before
    // a test opens it. Each call replaces the former content, and binary mode leaves CR and LF as
    // given.
    void write(const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }
};

TEST_F(EncodedFiles, UnitsSplitIntoLinesAndTheMarkIsNotShown) {
    for (const TextEncoding e : {TextEncoding::Utf16LE, TextEncoding::Utf16BE}) {
        SCOPED_TRACE(encodingName(e));
        // A line end, CR LF, a lone CR, a unit whose byte is 0x0A but is no line end (U+0A0D
        // and U+010A), and a long line of emoji, which may never be split inside a pair.
        std::string emoji;
        for (int i = 0; i < 40; ++i) emoji += "\xF0\x9F\x98\x80";
        write(utf16("first\nsecond\r\nthird\r\xE0\xA8\x8D\xC4\x8A\n" + emoji + "\nlast", e));
        TextView view;
        view.setSize(4000, 200);
        view.open(path);
        view.waitForIndex();
        ASSERT_EQ(view.blockCount(), 6u);
        EXPECT_EQ(view.blockText(0), "first");
        EXPECT_EQ(view.blockText(1), "second");
        EXPECT_EQ(view.blockText(2), "third");
        EXPECT_EQ(view.blockText(3), QString::fromUtf8("\xE0\xA8\x8D\xC4\x8A"));
        EXPECT_EQ(view.blockText(4), QString::fromUtf8(emoji));
        EXPECT_EQ(view.blockText(5), "last");
        EXPECT_EQ(view.lineNumberOf(5), 6u);
        view.selectAll();
        std::string copied;
        ASSERT_EQ(view.copySelection(copied), TextView::Copy::Copied);
        EXPECT_TRUE(copied.ends_with(emoji + "\nlast")) << copied;

        // Blocks of 16 bytes: eight units, four emoji; a start inside a pair would show a
        // replacement character.
        auto source = std::make_shared<TextSource>(path);
        LineIndex index(source, 18, 64);
        index.buildAll();
        const size_t count = index.progress().count;
        for (size_t b = 0; b < count; ++b) {
            EXPECT_EQ(index.startOf(b) % 2, 0u) << b;
            const uint64_t end = b + 1 < count ? index.startOf(b + 1) : source->size();
            const std::string bytes = source->read(index.startOf(b), end - index.startOf(b));
            EXPECT_FALSE(showBytes(bytes, e).text.contains(QChar(0xFFFD))) << b;
        }
        EXPECT_EQ(index.lineNumberOf(count - 1), 6u);
    }
}

// GCC 12 doubts the table's strings where it destroys them.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
TEST_F(EncodedFiles, SearchFindsWordsInTheFilesOwnEncoding) {
    struct Case {
        const char* name;
        std::string bytes;
        SearchQuery query;
        uint64_t matches;
        std::vector<uint64_t> lines;  // line numbers of the matching lines
    };
    const std::string latin = "caf\xE9 opened\nERROR timeout 30 at caf\xE9\n\x93quoted\x94 error\n";
    const std::string text = "caf\xC3\xA9 opened\nERROR timeout 30 at caf\xC3\xA9\nquoted error\n";
    using M = SearchQuery::Mode;
    const std::vector<Case> cases = {
        {"Windows-1252, an ASCII word", latin, {"error", M::Text, true}, 2, {2, 3}},
        {"Windows-1252, a word beyond ASCII", latin, {"caf\xC3\xA9", M::Text, false}, 2, {1, 2}},
        {"Windows-1252, any case beyond ASCII", latin, {"CAF\xC3\x89", M::Text, true}, 2, {1, 2}},
        {"Windows-1252, an expression", latin, {"ERROR.*timeout [0-9]+", M::Regex, false}, 1, {2}},
        {"UTF-16 LE, an ASCII word",
         utf16(text, TextEncoding::Utf16LE),
         {"error", M::Text, true},
         2,
         {2, 3}},
        {"UTF-16 BE, a word beyond ASCII",
         utf16(text, TextEncoding::Utf16BE),
         {"caf\xC3\xA9", M::Text, false},
         2,
         {1, 2}},
        {"UTF-16 LE, an expression",
         utf16(text, TextEncoding::Utf16LE),
         {"^ERROR.*timeout [0-9]+", M::Regex, false},
         1,
         {2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write(c.bytes);
        TextView view;
        view.setSize(600, 200);
        view.open(path);
        view.waitForIndex();
        auto matcher = std::make_shared<TextMatcher>(c.query);
        ASSERT_TRUE(matcher->valid());
        // Small reads, so lines are carried from one window to the next.
        TextSearch search(view.source(), matcher, std::nullopt, 8);
        search.run();
        const TextSearch::Progress p = search.progress();
        EXPECT_TRUE(p.complete);
        EXPECT_EQ(p.matches, c.matches);
        std::vector<uint64_t> numbers;
        for (size_t i = 0; i < p.lines; ++i)
            numbers.push_back(*view.lineNumberAt(search.lineStart(i)));
        EXPECT_EQ(numbers, c.lines);
        // Stepping from the top lands on the first match, marked where it shows.
        const std::optional<MatchFound> first = findMatch(*view.source(), search, 0, true);
        ASSERT_TRUE(first);
        view.setMarks(matcher);
        const size_t block = view.posOf(first->from)->block;
        const std::vector<MatchFound> marks = view.marksOf(block);
        ASSERT_FALSE(marks.empty());
        EXPECT_EQ(marks.front(), *first);
        // The list of matching lines shows them decoded.
        const std::vector<MatchList::Row> rows = MatchList::rows(search, view, 0, 10);
        ASSERT_EQ(rows.size(), c.lines.size());
        EXPECT_EQ(rows.front().text, view.blockText(view.posOf(rows.front().lineStart)->block));
        EXPECT_FALSE(rows.front().text.contains(QChar(0xFFFD)));
    }
}
#pragma GCC diagnostic pop

TEST_F(EncodedFiles, TheChoiceLooksAtTheFirstMegabyteOnly) {
    // A UTF-8 character cut by the end of the first megabyte, and a stray byte after it.
    std::string bytes(kEncodingSampleBytes - 1, 'a');
    // E2 is the last byte of the sample and 82 AC lie beyond it, so the cut character must not
    // count against UTF-8. The stray E9 comes later still and is not seen.
    bytes += "\xE2\x82\xAC then \xE9";
    write(bytes);
    EXPECT_EQ(TextSource(path).encoding(), TextEncoding::Utf8);
    // E9 could begin a three-byte character, but this file ends there, well inside the sample, so
    // it is read as é in Windows-1252.
    write("caf\xE9");
    EXPECT_EQ(TextSource(path).encoding(), TextEncoding::Windows1252);
    write(utf16("x", TextEncoding::Utf16BE));
    const TextSource s(path);
    EXPECT_EQ(s.encoding(), TextEncoding::Utf16BE);
    // The file is FE FF 00 78; its text starts after the two bytes of the mark.
    EXPECT_EQ(s.textStart(), 2u);
}

}  // namespace
