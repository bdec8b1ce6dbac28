// Searching a text file: the byte finder, the literal a regular expression requires, the
// worker over a file in windows (matches across window ends, row breaks and long lines), the
// lines it reports, and the next and previous match from a position.
#include "viewers/text_search.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

class SearchFiles : public ::testing::Test {
protected:
    QTemporaryDir dir;

    std::string write(const std::string& bytes) {
        const std::string path = (dir.path() + "/log.txt").toStdString();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    struct Found {
        std::vector<uint64_t> lines;
        uint64_t matches = 0;
    };
    // The whole search on this thread, with the given read window.
    static Found search(const std::string& path, const SearchQuery& q, size_t readBytes) {
        auto source = std::make_shared<TextSource>(path);
        TextSearch s(source, std::make_shared<TextMatcher>(q), std::nullopt, readBytes);
        s.run();
        const TextSearch::Progress p = s.progress();
        EXPECT_TRUE(p.complete);
        Found f;
        f.matches = p.matches;
        for (size_t i = 0; i < p.lines; ++i) f.lines.push_back(s.lineStart(i));
        return f;
    }
};

SearchQuery text(const std::string& t, bool ignoreCase = false) {
    return {t, SearchQuery::Mode::Text, ignoreCase};
}
SearchQuery regex(const std::string& t, bool ignoreCase = false) {
    return {t, SearchQuery::Mode::Regex, ignoreCase};
}

TEST(ByteFinder, FindsEveryPlaceInEveryVectorPosition) {
    // The needle at every offset of a buffer longer than two vectors, in both cases.
    for (const bool fold : {false, true}) {
        for (size_t at = 0; at + 5 <= 80; ++at) {
            std::string hay(80, 'x');
            hay.replace(at, 5, fold ? "NeEdL" : "needl");
            const ByteFinder f("needl", fold);
            EXPECT_EQ(f.find(hay.data(), hay.size(), 0), at) << at << " fold " << fold;
            EXPECT_EQ(f.find(hay.data(), hay.size(), at + 1), hay.size()) << at;
        }
    }
    const ByteFinder exact("Ab", false);
    const std::string s = "ab aB AB Ab";
    EXPECT_EQ(exact.find(s.data(), s.size(), 0), 9u);
    // Folding touches letters only: '@' (0x40) is not a capital of '`' (0x60).
    const ByteFinder punct("`a", true);
    const std::string t = "@A `A";
    EXPECT_EQ(punct.find(t.data(), t.size(), 0), 3u);
}

TEST(TextMatcher, RequiredLiterals) {
    struct Case {
        const char* pattern;
        bool ignoreCase;
        std::vector<std::string> literals;
    };
    const Case cases[] = {
        {"ERROR.*timeout [0-9]+", false, {"timeout ", "ERROR"}},
        {"colou?r", false, {"colo", "r"}},
        {"ab+c", false, {"ab", "c"}},
        {"x{0,3}yz", false, {"yz"}},
        {"a{2}bc", false, {"bc", "a"}},
        {"\\d+ ms\\.", false, {" ms."}},
        {"foo|bar", false, {}},
        {"(foo|bar)baz", false, {"baz"}},
        {"[abc]+def", false, {"def"}},
        {"(?i)abc", false, {}},
        {"größe \\d", false, {"größe "}},
        {"größe \\d", true, {"gr", "e "}},
        {"^$", false, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TextMatcher::requiredLiterals(QString::fromUtf8(c.pattern), c.ignoreCase),
                  c.literals)
            << c.pattern;
}

TEST(TextMatcher, InvalidExpressionSaysWhy) {
    const TextMatcher bad(regex("ERROR (timeout"));
    EXPECT_FALSE(bad.valid());
    EXPECT_TRUE(bad.error().startsWith("Invalid regular expression: "))
        << bad.error().toStdString();
    EXPECT_TRUE(bad.error().contains("at character")) << bad.error().toStdString();
    EXPECT_FALSE(TextMatcher(text("")).valid());
    EXPECT_TRUE(TextMatcher(regex("a[0-9]+")).valid());
}

TEST(TextMatcher, MatchesInShownTextAreByteRanges) {
    struct Case {
        const char* name;
        SearchQuery query;
        std::string bytes;
        std::vector<TextMatcher::Range> ranges;
    };
    const Case cases[] = {
        {"plain", text("ab"), "xxabyyab", {{2, 4}, {6, 8}}},
        {"after multibyte letters", text("ab"), "äöab", {{4, 6}}},
        {"case sensitive", text("Ab"), "ab Ab AB", {{3, 5}}},
        {"any case ascii", text("ab", true), "ab Ab AB", {{0, 2}, {3, 5}, {6, 8}}},
        {"any case beyond ascii", text("GRÖSSE", true), "x größe GRÖSSE", {{10, 17}}},
        {"any case umlaut", text("ÄRGER", true), "das ärger", {{4, 10}}},
        {"regex", regex("[0-9]+ms"), "took 15ms, then 200ms", {{5, 9}, {16, 21}}},
        {"regex any case", regex("error:\\s+\\w+", true), "ERROR: disk", {{0, 11}}},
        {"invalid bytes keep their offsets", text("ok"), "\xff\xfe ok", {{3, 5}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TextMatcher(c.query).matches(c.bytes), c.ranges) << c.name;
}

TEST_F(SearchFiles, LinesAndCountsForEveryReadWindow) {
    // Lines of every length around the window sizes tried, matches at line starts and ends,
    // two on one line, and a last line without its LF.
    std::string bytes;
    std::vector<uint64_t> expectLines;
    uint64_t expectMatches = 0;
    for (int i = 0; i < 300; ++i) {
        const uint64_t start = bytes.size();
        std::string line(static_cast<size_t>(i % 37), '.');
        if (i % 7 == 0) {
            line = "needle" + line;
            ++expectMatches;
        }
        if (i % 11 == 0) {
            line += "needle";
            ++expectMatches;
        }
        if (i % 7 == 0 || i % 11 == 0) expectLines.push_back(start);
        bytes += line + (i % 13 == 0 ? "\r\n" : "\n");
    }
    bytes += "last needle";
    expectLines.push_back(bytes.size() - 11);
    ++expectMatches;
    const std::string path = write(bytes);
    for (const size_t window : {size_t{1}, size_t{7}, size_t{64}, size_t{4096}, size_t{1} << 20}) {
        for (const SearchQuery& q :
             {text("needle"), text("NEEDLE", true), regex("ne+dle"), regex("n[e]edle")}) {
            const Found f = search(path, q, window);
            EXPECT_EQ(f.lines, expectLines) << q.text << " window " << window;
            EXPECT_EQ(f.matches, expectMatches) << q.text << " window " << window;
        }
    }
}

TEST_F(SearchFiles, MatchAcrossRowBreakAndLongLinePieces) {
    // One line of 10 MB: longer than the pieces the worker reads a line in. Matches sit
    // across the 16 KiB row breaks, across the piece boundary, and at the very end.
    std::string line(10 << 20, 'a');
    // The worker's first piece of the line holds what it read up to 5 MB of the file, less
    // the overlap; the third match straddles that piece's end.
    const std::vector<size_t> at = {16384 - 3, 3 * 16384 - 1,
                                    (5 << 20) - TextSearch::kOverlap - 6 - 3, (6 << 20) + 5,
                                    line.size() - 6};
    for (const size_t a : at) line.replace(a, 6, "needle");
    const std::string path = write("first\n" + line + "\nlast\n");
    for (const SearchQuery& q : {text("needle"), regex("ne{2}dle"), regex("[n]eedle")}) {
        const Found f = search(path, q, 1 << 20);
        EXPECT_EQ(f.lines, std::vector<uint64_t>{6}) << q.text;
        EXPECT_EQ(f.matches, at.size()) << q.text;
    }
    // The view's reading of the same line finds each match with its exact bytes.
    auto source = std::make_shared<TextSource>(path);
    const TextMatcher m(text("needle"));
    const std::vector<MatchFound> all = matchesInLine(*source, m, 6, 6, UINT64_MAX);
    ASSERT_EQ(all.size(), at.size());
    for (size_t k = 0; k < at.size(); ++k)
        EXPECT_EQ(all[k], (MatchFound{6 + at[k], 6 + at[k] + 6}));
    // A piece of the line between two row breaks still sees the match across its start.
    const auto across = matchesInLine(*source, m, 6, 6 + 16384, 6 + 2 * 16384);
    EXPECT_TRUE(across.empty());
    const auto straddling = matchesInLine(*source, m, 6, 6 + 16384 - 3, 6 + 16384);
    ASSERT_EQ(straddling.size(), 1u);
    EXPECT_EQ(straddling[0].from, 6 + 16384 - 3);
}

TEST_F(SearchFiles, CaseFoldingBeyondAscii) {
    const std::string path = write("Straße\nSTRASSE\nÄrger und ärger\nÖl\nol\n");
    struct Case {
        SearchQuery query;
        std::vector<uint64_t> lines;
        uint64_t matches;
    };
    const Case cases[] = {
        {text("ärger", true), {16}, 2},  {text("ärger"), {16}, 1},
        {text("öl", true), {34}, 1},     {text("ÖL"), {}, 0},
        {regex("Ä\\w+", true), {16}, 2},
    };
    for (const Case& c : cases) {
        const Found f = search(path, c.query, 8);
        EXPECT_EQ(f.lines, c.lines) << c.query.text;
        EXPECT_EQ(f.matches, c.matches) << c.query.text;
    }
}

TEST_F(SearchFiles, ExpressionWithAndWithoutPrefilterAgree) {
    std::string bytes;
    for (int i = 0; i < 2000; ++i) {
        bytes += std::to_string(i) + (i % 3 == 0 ? " ERROR " : " INFO ") +
                 (i % 5 == 0 ? "timeout " + std::to_string(i * 7) : "ok") + "\n";
    }
    const std::string path = write(bytes);
    // The first has the literal "timeout "; the second none at all.
    const Found with = search(path, regex("ERROR.*timeout [0-9]+"), 4096);
    const Found without = search(path, regex("ERROR.*timeout [0-9]+|FATAL.*timeout [0-9]+"), 4096);
    EXPECT_FALSE(TextMatcher(regex("ERROR.*timeout [0-9]+")).prefilter().empty());
    EXPECT_TRUE(
        TextMatcher(regex("ERROR.*timeout [0-9]+|FATAL.*timeout [0-9]+")).prefilter().empty());
    EXPECT_EQ(with.lines.size(), 134u);  // i divisible by 15
    EXPECT_EQ(with.lines, without.lines);
    EXPECT_EQ(with.matches, without.matches);
}

TEST_F(SearchFiles, NextAndPreviousMatch) {
    // "cat" at 2, 9, 13 and 29.
    const std::string path = write("a cat\nno\ncat cat\nnothing\nthe cat\n");
    auto source = std::make_shared<TextSource>(path);
    TextSearch s(source, std::make_shared<TextMatcher>(text("cat")));
    s.run();
    struct Step {
        uint64_t offset;
        bool forward;
        std::optional<uint64_t> from;
    };
    const Step steps[] = {
        {0, true, 2},    {3, true, 9},    {10, true, 13}, {14, true, 29}, {30, true, std::nullopt},
        {34, false, 29}, {29, false, 13}, {13, false, 9}, {9, false, 2},  {2, false, std::nullopt},
    };
    for (const Step& st : steps) {
        const auto m = findMatch(*source, s, st.offset, st.forward);
        EXPECT_EQ(m ? std::optional<uint64_t>(m->from) : std::nullopt, st.from)
            << st.offset << (st.forward ? " forward" : " back");
        if (m) {
            EXPECT_EQ(m->to, m->from + 3);
        }
    }
}

TEST_F(SearchFiles, WorkerFindsAsTheWholeRunAndCancels) {
    std::string bytes;
    for (int i = 0; i < 200000; ++i)
        bytes += i % 1000 == 999 ? "hit here\n" : "plain line of text\n";
    const std::string path = write(bytes);
    auto source = std::make_shared<TextSource>(path);
    TextSearch s(source, std::make_shared<TextMatcher>(text("hit")), std::nullopt, 4096);
    s.start();
    s.wait();
    EXPECT_TRUE(s.progress().complete);
    EXPECT_EQ(s.progress().lines, 200u);
    EXPECT_EQ(s.progress().scanned, bytes.size());

    TextSearch stopped(source, std::make_shared<TextMatcher>(text("hit")), std::nullopt, 64);
    stopped.cancel();
    stopped.start();
    stopped.wait();
    EXPECT_FALSE(stopped.progress().complete);
    EXPECT_LT(stopped.progress().scanned, bytes.size());
}

TEST_F(SearchFiles, SearchStopsAtTheSizeItWasGiven) {
    const std::string path = write("hit\nhit\nhit\n");
    auto source = std::make_shared<TextSource>(path);
    TextSearch s(source, std::make_shared<TextMatcher>(text("hit")), uint64_t{8});
    s.run();
    EXPECT_EQ(s.progress().lines, 2u);
    EXPECT_TRUE(s.progress().complete);
}

}  // namespace
