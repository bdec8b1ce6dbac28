/*
 * Checks how a link's tag is cut into words, how those words are tallied over a whole link list,
 * and how a tallied line is turned back into its word. The tally's " word=count" lines are the
 * form that popularTagWord takes apart.
 */
#include <gtest/gtest.h>

#include "browser/popular_tags.h"
#include "links/link_list.h"

namespace {

using Words = std::vector<std::string>;

// Only the first " - " joins its neighbours: "a - b - c" becomes "ab - c", which then splits at
// the blanks into three words. Likewise only one .dir ending is removed.
TEST(PopularTags, TagWords) {
    const std::pair<const char*, Words> cases[] = {
        {"a, b", {"a", "b"}},
        {"a b", {"a", "b"}},
        {"a,b", {"a,b"}},
        {"x - y", {"xy"}},
        {"a - b - c", {"ab", "-", "c"}},
        {".dir", {}},
        {"music.dir", {"music"}},
        {"a.dir.dir", {"a.dir"}},
        {"a  b", {"a", "", "b"}},
        {"a ", {"a", ""}},
        {"", {}},
        {"Rock rock", {"Rock", "rock"}},
        {"a, , b", {"a", "", "b"}},
    };
    for (const auto& [tag, words] : cases) EXPECT_EQ(tagWords(tag), words) << tag;
}

// rock reaches 4 from u3, u4 and twice from u5. pop and Pop count apart, once each, so neither is
// listed.
TEST(PopularTags, TallyListsWordsSeenMoreThanOnceMostFrequentFirst) {
    LinkList links;
    links.assign({
        "u1^tag1^0^^",
        "u2^tag1",
        "u3^music rock",
        "u4^rock, pop",
        "u5^rock rock",
        "u6^a=b",
        "u7^a=b",
        "u8^-settings-Color-Main",
        "u9^Pop",
        "d^.dir",
        "e^.dir",
        "p^x  y",
        "q^x  y",
        "only-path",
    });
    const std::vector<std::string> want = {" rock=4", " tag1=2", " x=2", " =2", " y=2"};
    std::vector<std::string> got = popularTags(links);
    // Stops the test on a wrong size, since the lines below step past the first element.
    ASSERT_EQ(got.size(), want.size());
    EXPECT_EQ(got[0], " rock=4");
    std::sort(got.begin() + 1, got.end());  // equal counts come in no fixed order
    std::vector<std::string> rest(want.begin() + 1, want.end());
    std::sort(rest.begin(), rest.end());
    EXPECT_EQ(std::vector<std::string>(got.begin() + 1, got.end()), rest);
}

TEST(PopularTags, ClickedLineGivesItsWord) {
    const std::pair<const char*, const char*> cases[] = {
        {" rock=3", "rock"}, {"\t x=2", "x"}, {" =2", ""}, {"noeq", "noeq"}, {" a b=2", "a b"},
    };
    for (const auto& [line, word] : cases) EXPECT_EQ(popularTagWord(line), word) << line;
}

}  // namespace
