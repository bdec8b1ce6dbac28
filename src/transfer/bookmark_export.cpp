#include "transfer/bookmark_export.h"

#include "base/message.h"
#include "text/byte_codes.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

#include "links/fav_record.h"
#include "links/file_pieces.h"
#include "transfer/bookmark_import.h"
#include "transfer/link_dates.h"
#include "transfer/link_tag.h"

using namespace std::string_view_literals;

namespace {

bool isWeb(std::string_view p) {
    auto starts = [&](std::string_view pre) {
        if (p.size() < pre.size()) return false;
        for (size_t i = 0; i < pre.size(); ++i)
            if ((p[i] >= 'a' && p[i] <= 'z' ? p[i] - 32 : p[i]) != pre[i]) return false;
        return true;
    };
    return p.find('^') == std::string_view::npos &&
           (starts("HTTP://") || starts("HTTPS://") || starts("FTP://"));
}

constexpr uint64_t kOnes = 0x0101010101010101ull;

// Nonzero when one of the eight bytes of v is b.
uint64_t hasByte(uint64_t v, unsigned char b) {
    const uint64_t x = v ^ (kOnes * b);
    return (x - kOnes) & ~x & (kOnes * 0x80);
}

// s with "&", "<", ">" and '"' written as entities; a folder or tag word (spaced) also with
// every "_" as the space it stands for. Most texts need none of it: they are looked at eight
// bytes at a time and go out in one piece.
void appendEscaped(std::string_view s, std::string& out, bool spaced = false) {
    const char* p = s.data();
    const size_t n = s.size();
    size_t from = 0;
    auto one = [&](size_t k) {
        std::string_view rep;
        switch (p[k]) {
            case '&':
                rep = "&amp;";
                break;
            case '<':
                rep = "&lt;";
                break;
            case '>':
                rep = "&gt;";
                break;
            case '"':
                rep = "&quot;";
                break;
            case '_':
                if (!spaced) return;
                rep = " ";
                break;
            default:
                return;
        }
        out.append(p + from, k - from);
        out.append(rep);
        from = k + 1;
    };
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t v;
        std::memcpy(&v, p + i, 8);
        uint64_t hit = hasByte(v, '&') | hasByte(v, '<') | hasByte(v, '>') | hasByte(v, '"');
        if (spaced) hit |= hasByte(v, '_');
        if (hit)
            for (size_t k = i; k < i + 8; ++k) one(k);
    }
    for (; i < n; ++i) one(i);
    out.append(p + from, n - from);
}

// The fields of a line as fieldOf gives them, found in one pass: the first `wanted` of them,
// the rest left empty.
struct ExportFields {
    std::string_view path, tag, count, dateA, dateM;
};

// A byte of 0x80 where x has a zero byte, 0 elsewhere (exactly: no borrow runs into the
// next byte).
uint64_t zeroBytes(uint64_t x) {
    constexpr uint64_t kLow7 = kOnes * 0x7F;
    return ~(((x & kLow7) + kLow7) | x | kLow7);
}

ExportFields exportFieldsOf(std::string_view line, int wanted = 5) {
    std::string_view f[5];
    const char* p = line.data();
    const size_t n = line.size();
    int k = 0;
    size_t start = 0;
    auto cut = [&](size_t sep) {
        f[k++] = line.substr(start, sep - start);
        start = sep + 1;
    };
    // The separators eight bytes at a time: a line is read once, not once per field.
    size_t i = 0;
    for (; i + 8 <= n && k < wanted; i += 8) {
        uint64_t v;
        std::memcpy(&v, p + i, 8);
        for (uint64_t hits = zeroBytes(v ^ (kOnes * '^')); hits && k < wanted; hits &= hits - 1)
            cut(i + static_cast<size_t>(__builtin_ctzll(hits)) / 8);
    }
    for (; i < n && k < wanted; ++i)
        if (p[i] == '^') cut(i);
    if (k < wanted) f[k] = line.substr(start);
    return {f[0], f[1], f[2], f[3], f[4]};
}

bool isNoBookmark(std::string_view line, std::string_view tag) {
    return line.empty() || tag == ".text" || tag.starts_with("-settings-") ||
           tag.starts_with("-translation-");
}

// What comes out of a folder, in the order met: a line's index, or a child folder's with
// this bit set.
constexpr uint32_t kFolderBit = uint32_t{1} << 31;

struct ExportFolder {
    std::string_view word;  // as the Tag holds it, "_" for each space
    std::vector<std::unique_ptr<ExportFolder>> children;
    std::unordered_map<std::string_view, ExportFolder*> byWord;
    std::vector<uint32_t> order;

    ExportFolder* child(std::string_view w) {
        const auto it = byWord.find(w);
        if (it != byWord.end()) return it->second;
        children.push_back(std::make_unique<ExportFolder>());
        ExportFolder* f = children.back().get();
        f->word = w;
        byWord.emplace(w, f);
        order.push_back(static_cast<uint32_t>(children.size() - 1) | kFolderBit);
        return f;
    }
};

// The lines of a list, or of a copy of its content, by index.
struct ListLines {
    const LinkList& list;
    size_t size() const { return static_cast<size_t>(list.size()); }
    std::string_view line(size_t i) const { return list.line(static_cast<int>(i)); }
};
struct ViewLines {
    const std::vector<std::string_view>& lines;
    size_t size() const { return lines.size(); }
    std::string_view line(size_t i) const { return lines[i]; }
};

// Writes into a buffer of about a megabyte that goes out through put whenever it fills: the
// file is never held whole in memory, and fresh memory is touched once. Each line is read
// twice, once to place it among the folders and once to write it; reading is cheap next to
// keeping what the first reading found.
template <class Lines>
class ExportWriter {
public:
    ExportWriter(const Lines& lines, const PutPiece& put, ExportProgress* progress)
        : lines_(lines), put_(put), progress_(progress) {
        out_.reserve(kFlushAt + (size_t{1} << 16));
    }
    bool stopped() const { return stopped_; }
    void append(std::string_view s) { out_.append(s); }
    // Hands over what is gathered; false once put refused.
    bool flush() {
        if (!stopped_ && !out_.empty() && !put_(out_)) stopped_ = true;
        out_.clear();
        return !stopped_;
    }

    // The folder words of a line that is a bookmark, or false when it is none.
    bool place(const ExportFields& f) {
        if (f.path.empty()) return false;
        if (f.tag == ".dir") {
            words_.folders.clear();
            return true;
        }
        if (!isWeb(f.path) && !f.path.starts_with('/')) return false;
        linktag::splitTagWords(f.tag, words_);
        return true;
    }
    const std::vector<std::string_view>& folders() const { return words_.folders; }

    void write(const ExportFolder& f, int depth) {
        for (const uint32_t k : f.order) {
            if (k & kFolderBit) {
                const ExportFolder& c = *f.children[k & ~kFolderBit];
                indent(depth);
                out_.append("<DT><H3>"sv);
                appendEscaped(c.word, out_, true);
                out_.append("</H3>\n"sv);
                indent(depth);
                out_.append("<DL><p>\n"sv);
                write(c, depth + 1);
                indent(depth);
                out_.append("</DL><p>\n"sv);
            } else {
                writeLink(k, depth);
            }
        }
    }

private:
    void indent(int depth) { out_.append(static_cast<size_t>(depth + 1) * 4, ' '); }

    // ` NAME="digits"` for a date; nothing for none.
    void date(std::string_view name, const std::optional<int64_t>& e) {
        if (!e) return;
        char attribute[64];
        std::memcpy(attribute, name.data(), name.size());
        char* p = attribute + name.size();
        *p++ = '=';
        *p++ = '"';
        p = std::to_chars(p, attribute + sizeof attribute - 1, *e).ptr;
        *p++ = '"';
        out_.append(attribute, static_cast<size_t>(p - attribute));
    }

    void writeLink(size_t i, int depth) {
        if (stopped_) return;
        if (progress_ && (++written_ & 4095) == 0) {
            stopped_ = progress_->cancel;
            progress_->done = static_cast<int64_t>(lines_.size()) + written_;
        }
        const ExportFields f = exportFieldsOf(lines_.line(i));
        const bool dir = f.tag == ".dir";
        if (dir) {
            words_.title = {};
            words_.tags.clear();
        } else {
            linktag::splitTagWords(f.tag, words_);
        }
        indent(depth);
        out_.append("<DT><A HREF=\""sv);
        if (dir || !isWeb(f.path)) {
            // Percent-encoded, the address holds nothing that needs escaping.
            out_.append("file://"sv);
            text::appendPercentEncoded(f.path, out_);
        } else {
            appendEscaped(f.path, out_);
        }
        out_.append("\""sv);
        const std::optional<int64_t> added = dates_.epochOf(f.dateA);
        // Most links were not visited since they were added: one conversion serves both.
        const std::optional<int64_t> changed = f.dateM == f.dateA ? added : dates_.epochOf(f.dateM);
        date(" ADD_DATE", added);
        date(" LAST_VISIT", changed);
        date(" LAST_MODIFIED", changed);
        if (!words_.tags.empty()) {
            out_.append(" TAGS=\""sv);
            for (size_t t = 0; t < words_.tags.size(); ++t) {
                if (t) out_.append(","sv);
                appendEscaped(words_.tags[t], out_, true);
            }
            out_.append("\""sv);
        }
        out_.append(">"sv);
        appendEscaped(words_.title, out_);
        out_.append("</A>\n"sv);
        if (out_.size() >= kFlushAt) flush();
    }

    static constexpr size_t kFlushAt = size_t{1} << 20;
    const Lines& lines_;
    const PutPiece& put_;
    std::string out_;
    linktag::TagWords words_;
    ExportProgress* progress_;
    int64_t written_ = 0;
    bool stopped_ = false;
    LinkDates dates_;
};

}  // namespace

std::string fileUrlOf(std::string_view path) {
    std::string out = "file://";
    text::appendPercentEncoded(path, out);
    return out;
}

namespace {

// False when cancelled or put refused.
template <class Lines>
bool writeLines(const Lines& lines, ExportCounts& counts, ExportProgress* progress,
                const PutPiece& put) {
    if (progress) progress->total = static_cast<int64_t>(lines.size());
    ExportWriter<Lines> w(lines, put, progress);
    w.append(
        "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n"
        "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\n"
        "<TITLE>Bookmarks</TITLE>\n"
        "<H1>Bookmarks</H1>\n"
        "<DL><p>\n");
    ExportFolder root;
    root.order.reserve(lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        if (progress && (i & 4095) == 0) {
            if (progress->cancel) return false;
            progress->done = static_cast<int64_t>(i);
        }
        const std::string_view line = lines.line(i);
        const ExportFields f = exportFieldsOf(line, 2);
        if (isNoBookmark(line, f.tag)) continue;
        if (!w.place(f)) {
            ++counts.skipped;
            continue;
        }
        ExportFolder* folder = &root;
        for (const std::string_view word : w.folders()) folder = folder->child(word);
        folder->order.push_back(static_cast<uint32_t>(i));
        ++counts.exported;
    }
    if (progress) {
        if (progress->cancel) return false;
        // The second pass writes each exported link.
        progress->total = static_cast<int64_t>(lines.size()) + counts.exported;
    }
    w.write(root, 0);
    if (w.stopped()) return false;
    w.append("</DL><p>\n");
    return w.flush();
}

std::vector<std::string_view> linesOf(std::string_view content) {
    std::vector<std::string_view> lines;
    size_t from = 0;
    while (from < content.size()) {
        size_t lf = content.find('\n', from);
        if (lf == std::string_view::npos) lf = content.size();
        lines.push_back(content.substr(from, lf - from));
        from = lf + 1;
    }
    return lines;
}

template <class Lines>
std::optional<BigString> gathered(const Lines& lines, ExportCounts& counts,
                                  ExportProgress* progress) {
    BigString out;
    const bool done = writeLines(lines, counts, progress, [&out](std::string_view piece) {
        out.append(piece.data(), piece.size());
        return true;
    });
    if (!done) return std::nullopt;
    return out;
}

template <class Lines>
std::optional<std::string> written(const std::string& path, const Lines& lines,
                                   ExportCounts& counts, ExportProgress* progress) {
    std::string error;
    const NewFile r = writeNewFile(
        path, [&](const PutPiece& put) { return writeLines(lines, counts, progress, put); }, error);
    if (r == NewFile::Stopped) return std::nullopt;
    return error;
}

}  // namespace

BigString exportBookmarkHtml(const LinkList& links, ExportCounts& counts) {
    return *gathered(ListLines{links}, counts, nullptr);
}

std::optional<BigString> exportBookmarkHtml(std::string_view content, ExportCounts& counts,
                                            ExportProgress* progress) {
    const std::vector<std::string_view> lines = linesOf(content);
    return gathered(ViewLines{lines}, counts, progress);
}

std::string exportBookmarkFile(const std::string& path, const LinkList& links,
                               ExportCounts& counts) {
    return *written(path, ListLines{links}, counts, nullptr);
}

std::optional<std::string> exportBookmarkFile(const std::string& path, std::string_view content,
                                              ExportCounts& counts, ExportProgress* progress) {
    const std::vector<std::string_view> lines = linesOf(content);
    return written(path, ViewLines{lines}, counts, progress);
}

std::string exportNotice(const ExportCounts& c) {
    if (!c.skipped)
        return msg("exported", "Exported {exported} links",
                   {{"exported", groupedNumber(c.exported)}});
    return msg("exported-skipped", "Exported {exported} links; {skipped} skipped",
               {{"exported", groupedNumber(c.exported)}, {"skipped", groupedNumber(c.skipped)}});
}

std::string writeNewFile(const std::string& path, std::string_view content) {
    std::string error;
    writeNewFile(
        path, [content](const PutPiece& put) { return put(content); }, error);
    return error;
}
