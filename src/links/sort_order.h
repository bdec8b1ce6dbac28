#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/big_alloc.h"
#include "links/sort_key.h"

class LinkList;

// Stands in for an empty date and follows every date, so undated lines sort as if dated
// just before 1 January 2020.
inline constexpr std::string_view kDateFiller = "20.01.01 ";

// The order of LinkList for a key: new position k holds old line result[k]. Equal dates come
// out in an order drawn from tieSeed, fixed within this one sort.
BigVector<uint32_t> sortOrder(const LinkList& links, SortKey key, uint64_t tieSeed);

// Sorts in place and returns nothing; the caller re-runs the search.
void sortLinks(LinkList& links, SortKey key, uint64_t tieSeed);

// The same after a change. When the list stood in this key's order before it, only the lines
// appended or replaced since move: a few each go to the place a binary search finds, many
// are sorted among themselves and merged with the rest in one pass. An equal date goes to a
// place drawn from tieSeed among its equals; other equal keys after the old lines. Otherwise
// the whole list is sorted.
void placeChangedLines(LinkList& links, SortKey key, uint64_t tieSeed);

// Captions of the five sort header panels, the active one in its marker form.
struct SortLabels {
    std::string path, tag, count, dateA, dateM;
};
SortLabels sortLabels(const LinkList& links, SortKey active);
