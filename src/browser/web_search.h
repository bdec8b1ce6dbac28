#pragma once

#include <string>
#include <string_view>

class LinkList;

// The address F1..F4 (search box) and Alt+1..4 (clipboard) open: the template of
// "-settings-Search-F<n>" with its first "%s" replaced by the query as it stands. "" when
// the result is no web address (no template, another scheme, a "^" in the query).
std::string webSearchAddress(const LinkList& links, int n, std::string_view query);
