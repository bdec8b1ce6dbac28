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

template <class Out>
void escape(std::string_view s, Out& out) {
    size_t from = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const char* rep = nullptr;
        switch (s[i]) {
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
            default:
                continue;
        }
        out.append(s.data() + from, i - from);
        out.append(rep, std::strlen(rep));
        from = i + 1;
    }
    out.append(s.data() + from, s.size() - from);
}

struct Folder {
    std::string name;
    std::vector<std::unique_ptr<Folder>> children;
    std::unordered_map<std::string, Folder*> byName;
    std::vector<int> links;  // list positions
    // What comes out first: a link or a folder, in the order met.
    std::vector<std::pair<bool, size_t>> order;  // (isFolder, index)

    Folder* child(const std::string& n) {
        const auto it = byName.find(n);
        if (it != byName.end()) return it->second;
        children.push_back(std::make_unique<Folder>());
        Folder* f = children.back().get();
        f->name = n;
        byName.emplace(n, f);
        order.emplace_back(true, children.size() - 1);
        return f;
    }
    void addLink(int i) {
        links.push_back(i);
        order.emplace_back(false, links.size() - 1);
    }
};

// What one exported line says.
struct Entry {
    std::string address;
    linktag::TagParts parts;
};

// Writes into a buffer of about a megabyte that goes out through put whenever it fills: the
// file is never held whole in memory, and fresh memory is touched once.
class Writer {
public:
    Writer(const std::vector<std::string_view>& lines, const PutPiece& put,
           ExportProgress* progress)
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

    bool entryOf(int i, Entry& e) {
        const std::string_view line = lines_[static_cast<size_t>(i)];
        const std::string_view path = fieldOf(line, 0);
        const std::string_view tag = fieldOf(line, 1);
        if (path.empty()) return false;
        if (tag == ".dir") {
            e.address = fileUrlOf(path);
            e.parts = {};
            return true;
        }
        e.parts = linktag::splitTag(tag);
        if (isWeb(path))
            e.address = std::string(path);
        else if (path.starts_with('/'))
            e.address = fileUrlOf(path);
        else
            return false;
        return true;
    }

    void write(const Folder& f, int depth) {
        for (const auto& [isFolder, k] : f.order) {
            if (isFolder) {
                const Folder& c = *f.children[k];
                indent(depth);
                out_.append("<DT><H3>");
                escape(c.name, out_);
                out_.append("</H3>\n");
                indent(depth);
                out_.append("<DL><p>\n");
                write(c, depth + 1);
                indent(depth);
                out_.append("</DL><p>\n");
            } else {
                writeLink(f.links[k], depth);
            }
        }
    }

private:
    void indent(int depth) { out_.append(static_cast<size_t>(depth + 1) * 4, ' '); }

    void date(const char* name, std::string_view stamp) {
        const std::optional<int64_t> e = dates_.epochOf(stamp);
        if (!e) return;
        out_.append(name);
        out_.append("=\"");
        char digits[24];
        const auto r = std::to_chars(digits, digits + sizeof digits, *e);
        out_.append(digits, static_cast<size_t>(r.ptr - digits));
        out_.append("\"");
    }

    void writeLink(int i, int depth) {
        if (stopped_) return;
        if (progress_ && (++written_ & 4095) == 0) {
            stopped_ = progress_->cancel;
            progress_->done = static_cast<int64_t>(lines_.size()) + written_;
        }
        Entry& e = entry_;
        entryOf(i, e);
        const std::string_view line = lines_[static_cast<size_t>(i)];
        indent(depth);
        out_.append("<DT><A HREF=\"");
        escape(e.address, out_);
        out_.append("\"");
        date(" ADD_DATE", fieldOf(line, 3));
        date(" LAST_VISIT", fieldOf(line, 4));
        date(" LAST_MODIFIED", fieldOf(line, 4));
        if (!e.parts.tags.empty()) {
            out_.append(" TAGS=\"");
            for (size_t t = 0; t < e.parts.tags.size(); ++t) {
                if (t) out_.append(",");
                escape(e.parts.tags[t], out_);
            }
            out_.append("\"");
        }
        out_.append(">");
        escape(e.parts.title, out_);
        out_.append("</A>\n");
        if (out_.size() >= kFlushAt) flush();
    }

    static constexpr size_t kFlushAt = size_t{1} << 20;
    const std::vector<std::string_view>& lines_;
    const PutPiece& put_;
    std::string out_;
    Entry entry_;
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
bool writeLines(const std::vector<std::string_view>& lines, ExportCounts& counts,
                ExportProgress* progress, const PutPiece& put) {
    if (progress) progress->total = static_cast<int64_t>(lines.size());
    Writer w(lines, put, progress);
    w.append(
        "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n"
        "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\n"
        "<TITLE>Bookmarks</TITLE>\n"
        "<H1>Bookmarks</H1>\n"
        "<DL><p>\n");
    Folder root;
    Entry e;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (progress && (i & 4095) == 0) {
            if (progress->cancel) return false;
            progress->done = static_cast<int64_t>(i);
        }
        const std::string_view line = lines[i];
        const std::string_view tag = fieldOf(line, 1);
        if (line.empty() || tag == ".text" || tag.starts_with("-settings-") ||
            tag.starts_with("-translation-"))
            continue;
        if (!w.entryOf(static_cast<int>(i), e)) {
            ++counts.skipped;
            continue;
        }
        Folder* f = &root;
        for (const std::string& name : e.parts.folders) f = f->child(name);
        f->addLink(static_cast<int>(i));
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

std::vector<std::string_view> linesOf(const LinkList& links) {
    std::vector<std::string_view> lines;
    lines.reserve(static_cast<size_t>(links.size()));
    for (int i = 0; i < links.size(); ++i) lines.push_back(links.line(i));
    return lines;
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

std::optional<BigString> gathered(const std::vector<std::string_view>& lines, ExportCounts& counts,
                                  ExportProgress* progress) {
    BigString out;
    const bool done = writeLines(lines, counts, progress, [&out](std::string_view piece) {
        out.append(piece.data(), piece.size());
        return true;
    });
    if (!done) return std::nullopt;
    return out;
}

std::optional<std::string> written(const std::string& path,
                                   const std::vector<std::string_view>& lines, ExportCounts& counts,
                                   ExportProgress* progress) {
    std::string error;
    const NewFile r = writeNewFile(
        path, [&](const PutPiece& put) { return writeLines(lines, counts, progress, put); }, error);
    if (r == NewFile::Stopped) return std::nullopt;
    return error;
}

}  // namespace

BigString exportBookmarkHtml(const LinkList& links, ExportCounts& counts) {
    return *gathered(linesOf(links), counts, nullptr);
}

std::optional<BigString> exportBookmarkHtml(std::string_view content, ExportCounts& counts,
                                            ExportProgress* progress) {
    return gathered(linesOf(content), counts, progress);
}

std::string exportBookmarkFile(const std::string& path, const LinkList& links,
                               ExportCounts& counts) {
    return *written(path, linesOf(links), counts, nullptr);
}

std::optional<std::string> exportBookmarkFile(const std::string& path, std::string_view content,
                                              ExportCounts& counts, ExportProgress* progress) {
    return written(path, linesOf(content), counts, progress);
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
