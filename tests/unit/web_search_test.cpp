/*
 * Looks up the Search-F entry for a number in a list of links and puts the query into its address.
 * An empty result stands for no usable address.
 */
#include <gtest/gtest.h>

#include "browser/web_search.h"
#include "links/link_list.h"

namespace {

struct SearchCase {
    int n;
    std::string query;
    std::string address;
};

TEST(WebSearch, TemplateRules) {
    LinkList links;
    links.assign({
        "https://s.example/?q=%s^-settings-Search-F1",
        "https://old.example/%s^-settings-Search-F2",
        "https://s.example/%s/%s^-settings-search-f2",  // later line wins, any letter case
        "HTTPS://S.EXAMPLE/FIXED^-settings-Search-F3",
        "mailto:%s^-settings-Search-F4",
        "https://s.example/?q=%S^-settings-Search-F5",
    });
    // Only the first lowercase %s is replaced, and the query goes in without any encoding. A
    // template without %s is returned as it is; a mailto template, a query holding ^ and a number
    // with no entry all give an empty address.
    const std::vector<SearchCase> cases = {
        {1, "two words", "https://s.example/?q=two words"},
        {1, "", "https://s.example/?q="},
        {1, "Search", "https://s.example/?q=Search"},
        {1, " ä %20 ", "https://s.example/?q= ä %20 "},
        {2, "x", "https://s.example/x/%s"},
        {3, "ignored", "HTTPS://S.EXAMPLE/FIXED"},
        {4, "me", ""},
        {1, "a^b", ""},
        {5, "x", "https://s.example/?q=%S"},
        {6, "x", ""},
    };
    for (const SearchCase& c : cases)
        EXPECT_EQ(webSearchAddress(links, c.n, c.query), c.address) << c.n << " " << c.query;
}

}  // namespace
