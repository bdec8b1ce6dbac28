#pragma once

#include <QDateTime>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/message.h"
#include "links/fav_record.h"
#include "links/link_file_sync.h"
#include "links/link_list.h"
#include "links/result_list.h"
#include "links/sort_order.h"
#include "settings/settings.h"

// The link browser's state and rules: LinkList, the search result, the selection, the sort
// and every operation on links. It knows no widgets; the window mirrors the texts it holds
// (search box, path and tag boxes, captions) and paints through the paint hook.
class BrowserModel {
public:
    struct Hooks {
        std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
        std::function<uint64_t()> random = [] { return 0; };
        // Repaints the link list; the painter writes rowHeight, visibleRows and topRow back.
        std::function<void()> paint = [] {};
        // A search text ending in "-f" goes to the explorer's file search.
        std::function<void(const std::string&)> fileSearch = [](const std::string&) {};
        // links.txt could not be written; the change stays in memory.
        std::function<void(const std::string&)> saveFailed = [](const std::string&) {};
        // Desktop hand-over for OpenLink; return false when the platform refused.
        std::function<bool(const std::string&)> openUrl = [](const std::string&) { return false; };
        std::function<bool(const std::string&)> openDocument = [](const std::string&) {
            return false;
        };
        // Existence tests, so tests can run without touching the disk.
        std::function<bool(const std::string&)> isFolder;
        std::function<bool(const std::string&)> isFile;
        // A short refused-operation notice on the link list ("Undeletable settings line").
        std::function<void(const std::string&)> notice = [](const std::string&) {};
        // A line the user deleted (Alt+X, Alt+Q, the delete button), as it stood, for undo.
        std::function<void(const std::string&)> lineDeleted = [](const std::string&) {};
        // A Path or Tag the user changed (the link editor, the settings editor): the line
        // before and after, for undo.
        std::function<void(const std::string&, const std::string&)> lineEdited =
            [](const std::string&, const std::string&) {};
    };

    BrowserModel();

    Hooks hooks;
    Settings settings;

    // --- state shared with the window ---
    LinkList links;
    ResultList results;  // the lines the search found, in LinkList order
    int selectedRow = 0;
    int selectedLink = 0;
    int topRow = 0;
    int visibleRows = 0;
    int rowHeight = 0;
    std::optional<SortKey> sortKey;  // none at start: the first sort takes DateA
    std::string searchText;          // what the search box shows
    std::string memoPath;            // what the path box of the link editor shows
    std::string memoTag;             // what the tag box shows
    std::string countCaption;        // caption of the count bar
    SortLabels labels;               // captions of the sort header
    std::string linkFilePath;        // links.txt beside the executable
    std::string lastError;           // why the last load or save failed
    LinkFileSync linkFile;           // what links.txt looked like when last read or written

    // --- links.txt ---
    // False when the file exists but cannot be read (lastError says why); every later save is
    // then refused, so the unread file is never replaced.
    bool loadLinks();
    // The commit chain: write the file (unless LinkList is empty), empty the editor boxes,
    // sort, search, select. False when the write failed (hooks.saveFailed said why); the
    // change stays in memory and shows all the same.
    bool saveLinks();
    // links.txt was written by someone else while we were idle: take their lines in (and
    // merge ours that are not on disk yet), then sort, search and select. True when LinkList
    // changed.
    bool takeInOutsideChanges();

    // --- sort, search and selection ---
    // Sorts the whole list: after a load, a header click and for the fixed views.
    void sortLinks();
    void setSortKey(SortKey key) { sortKey = key; }
    void searchLinks(std::string_view text);
    void selectRow(int row);
    void selectLink(int index);
    FavRecord readRow(int row) const;
    FavRecord selectedRecord() const { return links.readLink(selectedLink); }
    int rowOfLine(std::string_view line) const;
    int linkIndexOfLine(std::string_view line) const;
    int folderStartRow() const;
    int resultCount() const { return static_cast<int>(results.size()); }

    // With "yes^-settings-Hide-Own-Lines" in the list, the settings and translation lines are
    // the program's, not the user's: the list, every search and the popular tags leave them
    // out. A search text that starts with "-settings" or "-translation" (any case) looks among
    // those lines only, which is what the settings and translation views show.
    bool ownLinesHidden() const;
    // What the list shows now; always Links while own lines are not hidden.
    enum class Scope { Links, Settings, Translations };
    Scope scope() const { return scope_; }
    // The number of lines the unfiltered list shows: every line, or the links only. The count
    // bar compares the rows with it.
    int listedTotal() const;
    // After a line was given this Tag: where it went, when the list on show leaves it out
    // now ("" when it still shows).
    std::string leftOutNotice(std::string_view tag) const;

    // The fixed views: sort, then search for a marker text.
    void showFolderView();       // path order, ".dir", the downloads folder first
    void showNoteView();         // tag order, ".text"
    void showSettingsView();     // tag order, "-settings"
    void showTranslationView();  // tag order, "-translation"

    // --- link operations ---
    // Every operation that writes a line refuses a text the line format cannot hold (see
    // links/field_text.h): it calls hooks.notice and returns false without changing anything.
    static bool isWebAddress(std::string_view text);
    std::string now() const;
    // Path and Tag come from one-line editor boxes: only the first line is used. setTag
    // refuses to change the key of a settings or translation line (hooks.notice says so): such
    // a line turned into a bookmark loses the setting.
    bool setPath(int i, const std::string& path);
    bool setTag(int i, const std::string& tag);
    // Undo of an edit: the line after back to the line before. False, changing nothing, when
    // no line reads as after any more.
    bool revertEdit(const std::string& after, const std::string& before);
    bool setCount(int i, const std::string& count);
    void countOpen(int i);
    bool addWebLink(const std::string& url);
    bool addItem(const std::string& path, const std::string& tag);
    // The lines of one import, appended at once and committed once: one save, one sort.
    // The caller built them (transfer/bookmark_import.h), so they are known to be storable.
    void addLines(std::vector<std::string>& lines);
    void addLines(LineBatch& lines);
    // A note from the search box (Alt+T): its text when 1 to 149 bytes, else "new line";
    // line breaks become spaces.
    bool addNote(std::string_view searchBoxText);
    // By value: every save empties the editor boxes, which a caller might have passed.
    bool addFolder(std::string path);
    bool addFile(std::string path);
    void removeMissingFolders();
    // Refused: the line is protected and the notice was shown. The window hides the link
    // editor unless the result is Nothing.
    enum class DeleteResult { Nothing, Refused, Deleted };
    DeleteResult deleteSelected();
    void openLink(const std::string& text);
    // Alt+X: deletes the selected web link, then opens it without counting. nullopt when the
    // selected Path is no web address (the window says "nope").
    std::optional<DeleteResult> openAndRemove();
    // A web link whose redirected text is no web address is not opened; this says so.
    static std::string redirectNotice() {
        return msg("redirect-not-web", "The redirect does not give a web address");
    }
    // The text OpenLink hands over after both redirect pairs.
    std::string redirected(const std::string& text) const;

private:
    // Sorts, searches and selects; after a change (whole = false) only the changed lines move.
    void resort(bool whole);
    bool refuseUnstorable(std::string_view text);
    void replaceLine(int i, FavRecord r);
    // Hands the redirected text to the desktop; true when something was handed over.
    bool openWithoutCount(const std::string& text);
    bool setTypedField(int i, const std::string& typed, std::string FavRecord::*field);
    // Sorts by key and searches for a marker text: the folder, note and settings views.
    void showView(SortKey key, const char* marker);
    bool hiddenBy(const std::vector<OwnLine>& own) const;
    Scope scope_ = Scope::Links;
};
