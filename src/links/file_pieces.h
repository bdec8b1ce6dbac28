#pragma once

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>

#include "base/big_alloc.h"
#include "links/link_file.h"
#include "links/link_list.h"

// links.txt in pieces: written from where its lines lie, and read back as bare lines. A
// million-line list must not need a second copy of itself to be saved or merged.

// Content handed over in pieces, in order: it calls put with each piece and stops, returning
// false, as soon as put returns false.
using PutPiece = std::function<bool(std::string_view)>;
using ContentPieces = std::function<bool(const PutPiece& put)>;

// writeFileAtomically with the content in pieces, gathered into writes of a megabyte.
std::string writeFileAtomically(const std::string& path, const ContentPieces& content,
                                FileStamp* written = nullptr);

// A new file at path, written in pieces: they go to a temporary file beside it that takes the
// name only when complete and only while no file has it, so a user's file is never replaced
// and a half-written one never shows under the name. Stopped when content stopped on its own
// (nothing is left behind); Failed with error saying why.
enum class NewFile { Written, Stopped, Failed };
NewFile writeNewFile(const std::string& path, const ContentPieces& content, std::string& error);

// Every line of links followed by LF, as links.txt holds them; false once put refused.
bool writeLinkContent(const LinkList& links, const PutPiece& put);

inline std::string saveLinksFile(const std::string& path, const LinkList& links,
                                 FileStamp* written = nullptr) {
    return writeFileAtomically(
        path, [&links](const PutPiece& put) { return writeLinkContent(links, put); }, written);
}

// Calls line(view) for each line of content, which ends at LF, CR LF or a lone CR; a last
// line without an end counts, an empty content has no line. The one splitter of links.txt.
template <class F>
void forEachLine(std::string_view content, F&& line) {
    const char* p = content.data();
    const size_t n = content.size();
    auto nextAt = [&](size_t from, char c) {
        const void* at = std::memchr(p + from, c, n - from);
        return at ? static_cast<size_t>(static_cast<const char*>(at) - p) : n;
    };
    // Most files hold no CR at all: one look for it serves many lines.
    size_t cr = n > 0 ? nextAt(0, '\r') : n;
    size_t start = 0;
    while (start < n) {
        if (cr < start) cr = nextAt(start, '\r');
        const size_t end = std::min(nextAt(start, '\n'), cr);
        line(std::string_view(p + start, end - start));
        if (end >= n) break;
        start = end + ((p[end] == '\r' && end + 1 < n && p[end + 1] == '\n') ? 2 : 1);
    }
}

// The lines of another writer's file as views into its content: all a merge needs of it,
// without the upper-cased copy and the tables of a LinkList, which would double the memory a
// save takes.
class FileLines {
public:
    explicit FileLines(std::string_view content) {
        forEachLine(content, [this](std::string_view line) { lines_.push_back(line); });
    }
    int size() const { return static_cast<int>(lines_.size()); }
    std::string_view line(int i) const { return lines_[static_cast<size_t>(i)]; }

private:
    BigVector<std::string_view> lines_;
};
