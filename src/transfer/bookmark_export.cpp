#include "transfer/bookmark_export.h"

#include "base/message.h"
#include "text/byte_codes.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

#include "links/fav_record.h"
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

class Writer {
public:
    Writer(const std::vector<std::string_view>& lines, BigString& out, ExportProgress* progress)
        : lines_(lines), out_(out), progress_(progress) {}
    bool stopped() const { return stopped_; }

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
        const std::string n = std::to_string(*e);
        out_.append(n.data(), n.size());
        out_.append("\"");
    }

    void writeLink(int i, int depth) {
        if (stopped_) return;
        if (progress_ && (++written_ & 4095) == 0) {
            stopped_ = progress_->cancel;
            progress_->done = static_cast<int64_t>(lines_.size()) + written_;
        }
        Entry e;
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
    }

    const std::vector<std::string_view>& lines_;
    BigString& out_;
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

std::optional<BigString> exportLines(const std::vector<std::string_view>& lines,
                                     ExportCounts& counts, ExportProgress* progress) {
    if (progress) progress->total = static_cast<int64_t>(lines.size());
    BigString out;
    out.append(
        "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n"
        "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\n"
        "<TITLE>Bookmarks</TITLE>\n"
        "<H1>Bookmarks</H1>\n"
        "<DL><p>\n");
    Writer w(lines, out, progress);
    Folder root;
    Entry e;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (progress && (i & 4095) == 0) {
            if (progress->cancel) return std::nullopt;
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
        if (progress->cancel) return std::nullopt;
        // The second pass writes each exported link.
        progress->total = static_cast<int64_t>(lines.size()) + counts.exported;
    }
    w.write(root, 0);
    if (w.stopped()) return std::nullopt;
    out.append("</DL><p>\n");
    return out;
}

}  // namespace

BigString exportBookmarkHtml(const LinkList& links, ExportCounts& counts) {
    std::vector<std::string_view> lines;
    lines.reserve(static_cast<size_t>(links.size()));
    for (int i = 0; i < links.size(); ++i) lines.push_back(links.line(i));
    return *exportLines(lines, counts, nullptr);
}

std::optional<BigString> exportBookmarkHtml(std::string_view content, ExportCounts& counts,
                                            ExportProgress* progress) {
    std::vector<std::string_view> lines;
    size_t from = 0;
    while (from < content.size()) {
        size_t lf = content.find('\n', from);
        if (lf == std::string_view::npos) lf = content.size();
        lines.push_back(content.substr(from, lf - from));
        from = lf + 1;
    }
    return exportLines(lines, counts, progress);
}

std::string exportNotice(const ExportCounts& c) {
    if (!c.skipped)
        return msg("exported", "Exported {exported} links",
                   {{"exported", groupedNumber(c.exported)}});
    return msg("exported-skipped", "Exported {exported} links; {skipped} skipped",
               {{"exported", groupedNumber(c.exported)}, {"skipped", groupedNumber(c.skipped)}});
}

std::string writeNewFile(const std::string& path, std::string_view content) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        if (errno == EEXIST) return msg("file-already-exists", "The file already exists");
        return std::strerror(errno);
    }
    size_t done = 0;
    while (done < content.size()) {
        const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const std::string why = std::strerror(n < 0 ? errno : EIO);
            ::close(fd);
            ::unlink(path.c_str());
            return why;
        }
        done += static_cast<size_t>(n);
    }
    const bool synced = ::fsync(fd) == 0;
    const int syncError = errno;
    if (::close(fd) != 0 || !synced) {
        const std::string why = std::strerror(synced ? errno : syncError);
        ::unlink(path.c_str());
        return why;
    }
    return {};
}
