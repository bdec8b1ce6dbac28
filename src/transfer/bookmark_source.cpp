#include "transfer/bookmark_source.h"

#include <optional>

#include "base/message.h"
#include "links/link_file.h"
#include "transfer/bookmark_html.h"
#include "transfer/browser_profiles.h"

namespace {

bool isSqlite(std::string_view s) {
    return s.starts_with(std::string_view("SQLite format 3\0", 16));
}

bool looksLikeJson(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\r' || s[i] == '\n')) ++i;
    return i < s.size() && s[i] == '{';
}

}  // namespace

CollectResult collectBookmarksFrom(const std::string& path, ImportCollector& collector,
                                   ImportProgress* progress) {
    LoadResult file = loadLinksFile(path);
    if (file.status == LoadResult::Missing)
        return {CollectResult::Unreadable, msg("no-such-file", "No such file")};
    if (file.status == LoadResult::Failed) return {CollectResult::Unreadable, file.error};
    const std::string_view content(file.content.data(), file.content.size());
    bool cancelled = false;
    auto take = [&](ImportedBookmark& b) {
        collector.add(b);
        if (progress) progress->done.fetch_add(1, std::memory_order_relaxed);
        cancelled = progress && progress->cancel.load(std::memory_order_relaxed);
        return !cancelled;
    };
    if (isSqlite(content)) {
        file.content = BigString();  // the database is read from its copy
        const std::string error = readFirefoxPlaces(path, take);
        if (cancelled) return {CollectResult::Cancelled, {}};
        if (!error.empty()) return {CollectResult::Unreadable, error};
        return {};
    }
    collector.expectSourceBytes(content.size());
    if (looksLikeJson(content)) {
        const bool ok = readChromiumBookmarks(content, take);
        if (cancelled) return {CollectResult::Cancelled, {}};
        return ok ? CollectResult{} : CollectResult{CollectResult::NotBookmarks, {}};
    }
    if (progress) progress->total = static_cast<int64_t>(content.size());
    auto stopped = [&] { return progress && progress->cancel.load(std::memory_order_relaxed); };
    // A big file is read in two halves at once, each into a collector of its own; the second
    // collector's lines then follow the first's, as one reading would have left them.
    const size_t split = bookmarkHtmlSplitPoint(content);
    std::optional<ImportCollector> later;
    if (split != std::string_view::npos) {
        later.emplace(collector.now());
        later->expectSourceBytes(content.size() - split);
    }
    std::atomic<size_t> doneFirst{0}, doneSecond{0};
    auto report = [&] {
        if (progress) progress->done = static_cast<int64_t>(doneFirst + doneSecond);
    };
    auto takeFirst = [&](ImportedBookmark& b) {
        collector.add(b);
        return !stopped();
    };
    auto firstDone = [&](size_t done) {
        doneFirst = done;
        report();
    };
    bool secondUsed = false;
    const BookmarkHtmlResult r = split == std::string_view::npos
                                     ? parseBookmarkHtml(content, takeFirst, firstDone)
                                     : parseBookmarkHtmlInTwo(
                                           content, split, takeFirst,
                                           [&](ImportedBookmark& b) {
                                               later->add(b);
                                               return !stopped();
                                           },
                                           secondUsed, firstDone,
                                           [&](size_t done) {
                                               doneSecond = done;
                                               report();
                                           });
    if (secondUsed && !r.cancelled && r.isBookmarkFile) collector.appendLater(*later);
    if (r.cancelled) return {CollectResult::Cancelled, {}};
    if (!r.isBookmarkFile) return {CollectResult::NotBookmarks, {}};
    return {};
}
