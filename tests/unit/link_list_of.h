#pragma once

#include "links/link_list.h"

#include <string>
#include <utility>
#include <vector>

// A list holding exactly these lines, for tests that start from a known file.
inline LinkList listOf(std::vector<std::string> lines) {
    LinkList l;
    l.assign(std::move(lines));
    return l;
}
