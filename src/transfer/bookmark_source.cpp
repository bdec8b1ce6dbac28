#include "transfer/bookmark_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "base/big_alloc.h"
#include "base/fd_closed_at_end.h"
#include "base/message.h"
#include "io/two_parts.h"
#include "links/link_file.h"
#include "transfer/bookmark_html.h"
#include "transfer/browser_profiles.h"

namespace {

// A file from this size is read in two halves at once: each core takes the first touch of
// half the fresh buffer and the copy into it.
constexpr size_t kReadInTwoFrom = size_t{4} << 20;

// A regular file of kReadInTwoFrom bytes or more, read whole; false with nothing kept for
// anything else, or when the file changed while it was read (a short read, or bytes past the
// size it had): the ordinary load then reads it, and says what went wrong if anything does.
bool readInTwo(const std::string& path, BigBuffer<char>& out) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    const FdClosedAtEnd closed{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        st.st_size < static_cast<off_t>(kReadInTwoFrom))
        return false;
    const auto size = static_cast<size_t>(st.st_size);
    out = BigBuffer<char>(size);
    auto readRange = [&](size_t from, size_t to) {
        while (from < to) {
            const ssize_t n = ::pread(fd, out.data() + from, to - from, static_cast<off_t>(from));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            from += static_cast<size_t>(n);
        }
        return true;
    };
    bool firstRead = false, secondRead = false;
    runTwoParts([&] { firstRead = readRange(0, size / 2); },
                [&] { secondRead = readRange(size / 2, size); });
    char past;
    ssize_t more;
    do {
        more = ::pread(fd, &past, 1, static_cast<off_t>(size));
    } while (more < 0 && errno == EINTR);
    if (!firstRead || !secondRead || more != 0) {
        out.release();
        return false;
    }
    return true;
}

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
    BigBuffer<char> big;
    LoadResult file;
    std::string_view content;
    if (readInTwo(path, big)) {
        content = std::string_view(big.data(), big.size());
    } else {
        file = loadLinksFile(path);
        if (file.status == LoadResult::Missing)
            return {CollectResult::Unreadable, msg("no-such-file", "No such file")};
        if (file.status == LoadResult::Failed) return {CollectResult::Unreadable, file.error};
        content = std::string_view(file.content.data(), file.content.size());
    }
    bool cancelled = false;
    auto take = [&](ImportedBookmark& b) {
        collector.add(b);
        if (progress) progress->done.fetch_add(1, std::memory_order_relaxed);
        cancelled = progress && progress->cancel.load(std::memory_order_relaxed);
        return !cancelled;
    };
    if (isSqlite(content)) {
        file.content = BigString();  // the database is read from its copy
        big.release();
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
