/*
 * Turns a drop's data into DroppedItems. droppedItems tries the formats from the richest down to
 * plain text and returns at the first that yields an item, so a thing offered in several forms is
 * not listed twice. addUri sorts each address into a local path or a web address and asks DropDisk
 * what the path is; realDropDisk answers from the file system.
 */
#include "browser/drop_intake.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QMimeData>
#include <QString>

#include "browser/clipboard_capture.h"
#include "transfer/bookmark_import.h"

namespace {

constexpr const char* kMozUrl = "text/x-moz-url";
constexpr const char* kUriList = "text/uri-list";

// Each break character ends a line, so "a\r\nb" gives a, an empty line and b; a final break adds
// no further line.
std::vector<std::string> linesOf(const std::string& s) {
    std::vector<std::string> out;
    size_t from = 0;
    while (from < s.size()) {
        size_t end = s.find_first_of("\r\n", from);
        if (end == std::string::npos) end = s.size();
        out.push_back(s.substr(from, end - from));
        from = end + 1;
    }
    return out;
}

void addUri(const std::string& uri, const std::string& title, const DropDisk& disk,
            std::vector<DroppedItem>& out) {
    // Local paths are tried first; what is neither a file address nor a web address is left out
    // without a message.
    const std::string path = pathOfFileUrl(uri);
    if (!path.empty()) {
        DroppedItem::Kind k = DroppedItem::File;
        if (disk.isFolder(path))
            k = DroppedItem::Folder;
        else if (disk.isBookmarkFile(path))
            k = DroppedItem::BookmarkFile;
        out.push_back({k, path, {}});
        return;
    }
    if (const std::optional<std::string> a = clipboardAddress(uri))
        out.push_back({DroppedItem::Address, *a, title});
}

}  // namespace

bool mayHoldItems(const QMimeData& d) {
    return d.hasFormat(kMozUrl) || d.hasFormat(kUriList) || d.hasText();
}

std::vector<DroppedItem> droppedItems(const QMimeData& d, const DropDisk& disk) {
    std::vector<DroppedItem> out;
    if (d.hasFormat(kMozUrl)) {
        // UTF-16: address and title on alternate lines.
        const QByteArray raw = d.data(kMozUrl);
        // raw.size() counts bytes and fromUtf16 wants 16-bit units, hence the half.
        const QString text =
            QString::fromUtf16(reinterpret_cast<const char16_t*>(raw.constData()), raw.size() / 2);
        const std::vector<std::string> lines = linesOf(text.toStdString());
        for (size_t i = 0; i < lines.size(); i += 2)
            addUri(lines[i], i + 1 < lines.size() ? lines[i + 1] : std::string(), disk, out);
        if (!out.empty()) return out;
    }
    if (d.hasFormat(kUriList)) {
        const QByteArray raw = d.data(kUriList);
        // Lines starting with # are comments in text/uri-list.
        for (const std::string& l : linesOf(raw.toStdString()))
            if (!l.empty() && l[0] != '#') addUri(l, {}, disk, out);
        if (!out.empty()) return out;
    }
    if (d.hasText()) {
        if (const std::optional<std::string> a = clipboardAddress(d.text().toStdString()))
            out.push_back({DroppedItem::Address, *a, {}});
    }
    return out;
}

DropDisk realDropDisk() {
    DropDisk disk;
    disk.isFolder = [](const std::string& p) {
        struct stat st {};
        return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    };
    disk.isBookmarkFile = [](const std::string& p) {
        // O_NONBLOCK keeps a dropped named pipe with no writer from hanging the open; fstat then
        // lets only a regular file be read.
        const int fd = ::open(p.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) return false;
        struct stat st {};
        char head[1024];
        ssize_t n = 0;
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) n = ::read(fd, head, sizeof head);
        ::close(fd);
        if (n <= 0) return false;
        const std::string h(head, static_cast<size_t>(n));
        std::string upper;
        for (char c : h) upper += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
        // The doctype is sought in the upper-cased copy, so its case does not matter. The length
        // 16 keeps the NUL that ends SQLite's header, which a plain C string would lose. The two
        // JSON keys must both lie within the bytes read.
        return upper.find("NETSCAPE-BOOKMARK-FILE") != std::string::npos ||
               h.starts_with(std::string("SQLite format 3\0", 16)) ||
               (h.find("\"roots\"") != std::string::npos &&
                h.find("\"checksum\"") != std::string::npos);
    };
    return disk;
}
