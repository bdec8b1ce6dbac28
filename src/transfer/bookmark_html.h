#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// One bookmark as a browser hands it over, whatever the source (a bookmark HTML file, a
// Chromium Bookmarks file, a Firefox places database). Texts are UTF-8 as found; nothing is
// cleaned here (see link_tag.h for what may go into a line).
struct ImportedBookmark {
    std::string address;
    std::string title;
    std::vector<std::string> folders;  // outermost first
    std::vector<std::string> tags;
    // Seconds since 1970; 0 when the source did not say.
    int64_t added = 0;
    int64_t visited = 0;
    int64_t modified = 0;
};

// Reads the bookmark HTML file browsers export (<!DOCTYPE NETSCAPE-Bookmark-file-1>) in one
// pass over the bytes, without building a document: nested <DL> lists, <H3> folders, <A>
// links with HREF, ADD_DATE, LAST_VISIT, LAST_MODIFIED and TAGS, <DD> descriptions (skipped)
// and <HR>. Real files are not clean HTML, so it takes tags and attribute names in any case,
// closing tags that are missing or stray, an "&" or "<" that starts nothing, numeric and
// common named entities, CR LF and a byte-order mark. Cost: linear in the file, whatever the
// length of one title.
struct BookmarkHtmlResult {
    bool isBookmarkFile = false;  // the doctype, or <DL> lists holding links or folders
    bool cancelled = false;       // onLink asked to stop
    int64_t links = 0;            // how many <A> were handed to onLink
};

// onLink gets each link in file order; returning false stops the reading. progress, when
// given, is told the bytes read so far now and then.
BookmarkHtmlResult parseBookmarkHtml(std::string_view content,
                                     const std::function<bool(ImportedBookmark&)>& onLink,
                                     const std::function<void(size_t)>& progress = {});

// For a big file: a place a little past its middle where a link's line starts ("<DT><A "), at
// which parseBookmarkHtmlInTwo may split it; npos for a file smaller than from bytes or with
// none.
size_t bookmarkHtmlSplitPoint(std::string_view content, size_t from = size_t{1} << 20);

// The same reading in two parts at once, on this thread and another: onFirst gets the links
// before at, onSecond those from at on, each in file order; the counts and the answer are of
// the whole file. The split holds (secondUsed) only where reading stops at at on its own (not
// inside a comment or a quoted value); else, or when no thread can be had, all goes to
// onFirst as parseBookmarkHtml would do. Either part's progress counts from its own start.
BookmarkHtmlResult parseBookmarkHtmlInTwo(std::string_view content, size_t at,
                                          const std::function<bool(ImportedBookmark&)>& onFirst,
                                          const std::function<bool(ImportedBookmark&)>& onSecond,
                                          bool& secondUsed,
                                          const std::function<void(size_t)>& progressFirst = {},
                                          const std::function<void(size_t)>& progressSecond = {});

// "&amp;", "&#233;", "&#x1F600;" and the common named entities decoded to UTF-8; an "&" that
// starts none of them stays as it is.
std::string decodeEntities(std::string_view s);
