#pragma once

#include <QString>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "base/path_parts.h"
#include "explorer/entry_kind.h"
#include "explorer/files_list.h"
#include "explorer/folder_totals.h"
#include "explorer/folder_watch.h"
#include "explorer/size_text.h"
#include "io/file_system.h"
#include "links/fav_record.h"
#include "links/link_list.h"

// The explorer's state and rules: the list on show, the selection, the orders, the file
// search and the size queries. It knows no widgets; the window mirrors the texts it holds
// (captions, rename box) and paints through the paint hook. Every disk call goes through fs.
//
// Paths are bytes from the directory read to the call that acts on them; displayText() is
// the one way to a QString, for showing only.
class ExplorerModel {
public:
    struct Hooks {
        // A millisecond counter for the load and search timings.
        std::function<int64_t()> tickMs = [] {
            return int64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                               std::chrono::steady_clock::now().time_since_epoch())
                               .count());
        };
        // The wall clock in seconds since 1970: the age of a temporary file left behind.
        std::function<int64_t()> nowSeconds = [] {
            return int64_t(std::chrono::duration_cast<std::chrono::seconds>(
                               std::chrono::system_clock::now().time_since_epoch())
                               .count());
        };
        // Repaints the file list; the painter writes rowHeight, visibleRows and filesTop back.
        std::function<void()> paint = [] {};
        // Makes the explorer panel visible (when hidden) / hides it.
        std::function<void()> showExplorer = [] {};
        std::function<void()> hideExplorer = [] {};
        // Every selection change: hide the link editor, the help panel and the details
        // panel where shown (which also stops a running folder count).
        std::function<void()> selectionChanged = [] {};
        // Just before a folder is read for a listing (not a search): the window watches that
        // folder from now on, so a change made while it is read is not lost.
        std::function<void(const std::string&)> listing = [](const std::string&) {};
        // Bookmarks a listed folder and its ancestors (BrowserModel::addFolder).
        std::function<void(const std::string&)> addFolder = [](const std::string&) {};
        // Plain, or numbers read as numbers (a settings line); read at every listing.
        std::function<NameOrder()> nameOrder = [] { return NameOrder::Plain; };
        // The bookmarks, for the file search; null means none.
        std::function<const LinkList*()> links = [] {
            return static_cast<const LinkList*>(nullptr);
        };
    };

    explicit ExplorerModel(FileSystem& fs = systemFileSystem()) : fs(fs) {}

    Hooks hooks;
    FileSystem& fs;

    // --- state shared with the window ---
    FilesList files;
    std::string filesFolder;       // the listed folder, no trailing separator ("" = root)
    std::string filesSelected;     // path of the selected entry; filesFolder when empty
    std::string filesSelectedDir;  // folder part of filesSelected with its separator
    int filesIndex = -1;
    int filesTop = 0;
    int visibleRows = 0;      // set by the painter
    int rowHeight = 0;        // set by the painter
    std::string renameText;   // the rename box: the selected entry's name
    std::string pathCaption;  // the path strip: filesSelected
    std::string dirCaption;   // the folder strip: filesFolder
    std::string topCaption;   // the tool strip: count and timing

    // Lists folder (folders first, each group in name order below its threshold), selects
    // selectPath or the first entry, shows the explorer and bookmarks the folder.
    void loadFolder(const std::string& folder, const std::string& selectPath);
    // Selects entry i, wrapping at both ends, scrolls it into view, shows and repaints.
    void selectEntry(int i);
    // Every bookmarked folder's entries whose names contain pattern, ignoring case; in the
    // directory's order, or sorted by path when the name order reads numbers.
    void searchFiles(std::string_view pattern);
    // Opens the explorer on a bookmark: a folder, or a file's folder with the file selected.
    void openFromLink(const FavRecord& link);
    void reload() { loadFolder(filesFolder, filesSelected); }
    // Brings the listing of filesFolder up to date after changes made by another program,
    // quietly: only the changed names are looked up (the whole folder is read again only when
    // changes say "all" or name most of its entries), the order on show (name, size or time) is
    // kept, the selected entry stays selected (by its path; when it went away, the entry now at its
    // place), the view stays where it was, nothing is bookmarked and the selection hook does not
    // run, so whatever else is open stays open. A folder that went away gives way to its nearest
    // existing parent, listed as usual. Nothing when the listing on show is unchanged.
    // Kept: the selected entry is still selected; SelectionGone: it went away (or an empty
    // listing got entries), another one is selected.
    enum class Refresh { Nothing, Kept, SelectionGone, FolderGone };
    Refresh refreshListing(const FolderChanges& changes);
    // Whether the list on show is the listing of folder (not search results, not another
    // folder): work that finished in the background may refresh it only then.
    bool listsFolder(std::string_view folder) const {
        return !showsSearch_ && filesFolder == pathparts::withoutTrailingSeparator(folder);
    }
    // The two sort buttons.
    void sortBySize();
    void sortByTime();
    // The parent-folder button: lists the folder above the selected entry's folder with
    // that folder selected. False when there is no such folder (nothing happened).
    bool goUp();
    // The double click and Enter: a folder is entered (Entered); anything else that exists
    // is for the desktop to open (OpenDocument, the caller hands filesSelected over);
    // Nothing when it vanished.
    enum class Activation { Entered, OpenDocument, Nothing };
    Activation activateSelected();

    // What is at path; links answer for their target.
    EntryInfo entryAt(const std::string& path) { return ::entryAt(fs, path); }
    EntryKind entryKind(const std::string& path) { return entryAt(path).kind; }
    bool isFolder(const std::string& path) { return entryKind(path) == EntryKind::Folder; }
    bool exists(const std::string& path) { return entryKind(path) != EntryKind::Missing; }

    // Folders below this many are sorted by name; more keep the directory's order.
    static constexpr int kSortedFolders = 1000;
    static constexpr int kSortedFiles = 5000;

private:
    // Reads folder into files in the listing's order.
    void listInto(const std::string& folder);
    // Looks up each changed name of filesFolder and updates, removes or adds its entry; true
    // when the list changed.
    bool applyChanges(const std::vector<std::string>& names);
    // Puts the list back in the order on show after entries were added or changed.
    void restoreOrder();
    // SelectEntry's own part: the fields and, when scroll, the scroll; no hooks.
    void setSelection(int i, bool scroll = true);

    enum class Order { Name, Size, Time };
    void sortWith(Order by);
    Order order_ = Order::Name;  // what the list on show is sorted by
    FilesList previous_;  // the listing before a whole refresh, to tell whether anything changed

    std::string upperName_;     // the search's scratch
    bool showsSearch_ = false;  // the list holds search results, not filesFolder
};

// A path or name for showing: invalid UTF-8 bytes become U+FFFD, nothing is dropped.
QString displayText(std::string_view bytes);
