// The link list with the program's own lines (settings and translations) left out.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "browser/popular_tags.h"
#include "model_fixture.h"

namespace {

const std::vector<std::string> kLines = {
    "https://a.example/file-list^tag1^0^21.03.01 10:00:00^21.03.01 10:00:00",  // 0
    "Copy the file^-translation-copy-file",                                    // 1
    "#1E2227^-settings-Color-Main",                                            // 2
    "https://b.example/x^news^0^17.03.01 10:00:00^17.03.01 10:00:00",          // 3
    "Alt+T adds a note (.text)^-translation-note-key",                         // 4
    "a note^.text^0^22.05.27 12:00:00^22.05.27 12:00:00",                      // 5
    "p^-pinned^0^20.01.01 10:00:00^20.01.01 10:00:00",                         // 6
    "Items found^-translation-items-found",                                    // 7
};
const std::string kOn = "yes^-settings-Hide-Own-Lines";

class OwnLinesTest : public ::testing::Test {
protected:
    void use(std::vector<std::string> lines) {
        m.hooks.random = [] { return 42; };
        m.visibleRows = 20;
        m.links.assign(std::move(lines));
    }
    std::vector<std::string> linesAt(const std::vector<int>& idx) const {
        std::vector<std::string> out;
        for (int i : idx) out.emplace_back(m.links.line(i));
        return out;
    }
    BrowserModel m;
};

std::vector<std::string> with(std::vector<std::string> lines, const std::string& extra) {
    lines.push_back(extra);
    return lines;
}

TEST_F(OwnLinesTest, TheListAndEverySearchShowLinksOnly) {
    using S = BrowserModel::Scope;
    const struct {
        const char* name;
        std::string text;
        std::vector<int> want;  // LinkList indexes shown; 8 is the switch line
        S scope;
    } cases[] = {
        {"the whole list", "", {0, 3, 5, 6}, S::Links},
        {"Search is the whole list", "Search", {0, 3, 5, 6}, S::Links},
        {"a word of messages and links", "file", {0}, S::Links},
        {"the note view's marker", ".text", {5}, S::Links},
        {"a protected line is a link", "-pinned", {6}, S::Links},
        {"nothing found", "items", {}, S::Links},
        {"the settings view", "-settings", {2, 8}, S::Settings},
        {"one setting, any case", "-SETTINGS-color", {2}, S::Settings},
        {"the translation view", "-translation", {1, 4, 7}, S::Translations},
        {"within the translations", "-Translation-copy", {1}, S::Translations},
        {"settings keys do not start the text", "x -settings", {}, S::Links},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        use(with(kLines, kOn));
        m.searchLinks(c.text);
        EXPECT_EQ(m.results.copyLines(), linesAt(c.want));
        EXPECT_EQ(m.scope(), c.scope);
        if (!c.text.empty() && c.text != "Search") {
            EXPECT_EQ(m.countCaption, "[ESC] [X] Items found: " + std::to_string(c.want.size()));
        }
        if (!c.want.empty()) {
            EXPECT_EQ(m.links.line(m.selectedLink), m.results[m.selectedRow]);
        }
    }
}

TEST_F(OwnLinesTest, OnlyAnExactYesOnTheLastSwitchLineHides) {
    const struct {
        const char* name;
        std::vector<std::string> extra;
        bool hidden;
    } cases[] = {
        {"no switch line", {}, false},
        {"yes", {kOn}, true},
        {"Yes is not yes", {"Yes^-settings-Hide-Own-Lines"}, false},
        {"no", {"no^-settings-Hide-Own-Lines"}, false},
        {"the key in capitals", {"yes^-SETTINGS-HIDE-OWN-LINES"}, true},
        {"the later line wins", {kOn, "no^-settings-Hide-Own-Lines"}, false},
        {"the later line wins, yes", {"no^-settings-Hide-Own-Lines", kOn}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> lines = kLines;
        lines.insert(lines.end(), c.extra.begin(), c.extra.end());
        use(lines);
        EXPECT_EQ(m.ownLinesHidden(), c.hidden);
        m.searchLinks("");
        const int own = 4 + static_cast<int>(c.extra.size());
        EXPECT_EQ(m.resultCount(), c.hidden ? m.links.size() - own : m.links.size());
        EXPECT_EQ(m.listedTotal(), m.resultCount());
        // Without the switch a search finds the messages as ever.
        m.searchLinks("file");
        EXPECT_EQ(m.resultCount(), c.hidden ? 1 : 2);
        EXPECT_EQ(m.scope(), BrowserModel::Scope::Links);
    }
}

TEST_F(OwnLinesTest, ANewOwnTagSaysWhereItsLineWent) {
    const std::string settings = "A settings line now: F6 lists it";
    const std::string translations = "A translation line now: Alt+V lists it";
    const struct {
        const char* name;
        bool on;
        const char* view;  // the search on show
        const char* tag;
        std::string want;
    } cases[] = {
        {"a link from the list", true, "", "-settings-Search-F5", settings},
        {"any case", true, "", "-TRANSLATION-x", translations},
        {"a settings line in the settings view", true, "-settings", "-settings-x", ""},
        {"a translation from the settings view", true, "-settings", "-translation-x", translations},
        {"an ordinary Tag", true, "", "news", ""},
        {"a protected Tag", true, "", "-pinned", ""},
        {"own lines on show", false, "", "-settings-x", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        use(c.on ? with(kLines, kOn) : kLines);
        m.searchLinks(c.view);
        EXPECT_EQ(m.leftOutNotice(c.tag), c.want);
    }
}

// Hidden lines are only left out of the rows: every save writes each of them once, whichever
// view was on show and whatever was changed.
TEST(OwnLinesSave, EveryLineIsWrittenOnce) {
    ModelFixture f(with(kLines, kOn));
    BrowserModel& m = f.m;
    m.visibleRows = 20;
    auto selectLine = [&](const std::string& line) {
        const int row = m.rowOfLine(line);
        ASSERT_GE(row, 0) << line;
        m.selectRow(row);
    };
    m.searchLinks("");
    ASSERT_EQ(m.resultCount(), 4);
    selectLine(kLines[3]);
    ASSERT_TRUE(m.setCount(m.selectedLink, "7"));
    m.showSettingsView();
    ASSERT_EQ(m.resultCount(), 2);
    selectLine(kLines[2]);
    ASSERT_TRUE(m.setPath(m.selectedLink, "#000000"));
    m.showTranslationView();
    ASSERT_EQ(m.resultCount(), 3);
    EXPECT_EQ(m.deleteSelected(), BrowserModel::DeleteResult::Refused);
    m.searchLinks("note");
    ASSERT_EQ(m.results.copyLines(), std::vector<std::string>{kLines[5]});
    EXPECT_EQ(m.deleteSelected(), BrowserModel::DeleteResult::Deleted);

    std::vector<std::string> want = with(kLines, kOn);
    want[3] = "https://b.example/x^news^7^17.03.01 10:00:00^" + kFixtureNow;
    want[2] = "#000000^-settings-Color-Main^^^" + kFixtureNow;
    want.erase(want.begin() + 5);
    std::vector<std::string> got = f.fileLines();
    std::sort(got.begin(), got.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want);
}

TEST(OwnLinesPopularTags, LeftOutWhileHidden) {
    LinkList links;
    links.assign({"u1^rock", "u2^rock", "A^-translation-key", "B^-translation-key",
                  "1^-settings-Size-Line", "2^-settings-Size-Line", kOn});
    EXPECT_EQ(popularTags(links, true), std::vector<std::string>{" rock=2"});
    std::vector<std::string> all = popularTags(links, false);
    std::sort(all.begin(), all.end());
    EXPECT_EQ(all, (std::vector<std::string>{" -settings-Size-Line=2", " -translation-key=2",
                                             " rock=2"}));
}

}  // namespace
