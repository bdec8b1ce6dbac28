#pragma once

#include <functional>
#include <string>
#include <vector>

class QMimeData;

// What something dropped onto the window stands for. A browser drags an address as
// text/x-moz-url (address and title), text/uri-list and plain text at once; a file manager
// drags file:// addresses in text/uri-list. The richest form present is read, once.
struct DroppedItem {
    enum Kind { Address, File, Folder, BookmarkFile };
    Kind kind = Address;
    std::string text;   // the address, or the local path as bytes
    std::string title;  // what the browser called the address, if it said
};

struct DropDisk {
    std::function<bool(const std::string&)> isFolder;
    // A file whose first bytes name it a bookmark file of a browser.
    std::function<bool(const std::string&)> isBookmarkFile;
};

std::vector<DroppedItem> droppedItems(const QMimeData& data, const DropDisk& disk);

// Whether a drop carries anything droppedItems could read, for the drag's cursor.
bool mayHoldItems(const QMimeData& data);

// The real disk: a folder, or a regular file starting with a bookmark file's doctype, a
// Chromium Bookmarks file's "roots" or SQLite's header.
DropDisk realDropDisk();
