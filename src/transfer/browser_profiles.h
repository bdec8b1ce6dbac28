#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "transfer/bookmark_html.h"

// Bookmarks straight from the browsers installed for this user, without exporting first.

// A Chromium-family "Bookmarks" file (Chromium, Chrome, Brave, Vivaldi, Edge): JSON with
// "roots" whose folders nest "children". Dates are microseconds since 1601. The roots' own
// names ("Bookmarks bar", "Other bookmarks") are folders, as those browsers export them.
// False when the text is no such file.
bool readChromiumBookmarks(std::string_view json,
                           const std::function<bool(ImportedBookmark&)>& onLink);

// A Firefox-family places.sqlite. The browser keeps it open and locked, with recent changes in
// its "-wal" file beside it: both are copied to a private folder first and only the copy is
// opened. The toolbar and "Other Bookmarks" roots become folders, the menu root does not (as
// Firefox exports them); tags come from the tag folders. Returns "" or why it could not read.
std::string readFirefoxPlaces(const std::string& path,
                              const std::function<bool(ImportedBookmark&)>& onLink);

struct BrowserProfile {
    std::string label;  // "Firefox: abcd.default-esr", "Chromium: Default"
    std::string file;   // its places.sqlite or Bookmarks file
};
// The profiles under home that hold bookmarks, Firefox family first, each family in name
// order.
std::vector<BrowserProfile> findBrowserProfiles(const std::string& home);
