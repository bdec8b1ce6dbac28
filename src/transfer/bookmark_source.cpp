#include "transfer/bookmark_source.h"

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
    const BookmarkHtmlResult r = parseBookmarkHtml(
        content,
        [&](ImportedBookmark& b) {
            collector.add(b);
            return !(progress && progress->cancel.load(std::memory_order_relaxed));
        },
        [&](size_t done) {
            if (progress) progress->done = static_cast<int64_t>(done);
        });
    if (r.cancelled) return {CollectResult::Cancelled, {}};
    if (!r.isBookmarkFile) return {CollectResult::NotBookmarks, {}};
    return {};
}
