#include "transfer/bookmark_export.h"

#include "base/message.h"
#include "text/byte_codes.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <cerrno>
#include <charconv>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <unordered_map>
#include <vector>

#include "links/fav_record.h"
#include "links/file_pieces.h"
#include "transfer/bookmark_import.h"
#include "transfer/link_dates.h"
#include "transfer/link_tag.h"
#include "transfer/ordered_pieces.h"

using namespace std::string_view_literals;

namespace {

bool isWeb(std::string_view p) {
    auto starts = [&](std::string_view pre) {
        if (p.size() < pre.size()) return false;
        for (size_t i = 0; i < pre.size(); ++i)
            if ((p[i] >= 'a' && p[i] <= 'z' ? p[i] - 32 : p[i]) != pre[i]) return false;
        return true;
    };
    // A field of a line holds no "^": nothing to look for.
    return starts("HTTP://") || starts("HTTPS://") || starts("FTP://");
}

constexpr uint64_t kOnes = 0x0101010101010101ull;

// Nonzero when one of the eight bytes of v is b.
uint64_t hasByte(uint64_t v, unsigned char b) {
    const uint64_t x = v ^ (kOnes * b);
    return (x - kOnes) & ~x & (kOnes * 0x80);
}

// s with "&", "<", ">" and '"' written as entities; a folder or tag word (spaced) also with
// every "_" as the space it stands for, at o, which has room for six bytes per byte of s.
// Gives the end. Most texts need none of it: they are looked at sixteen or eight bytes at a
// time and go out in one piece.
char* putEscaped(std::string_view s, char* o, bool spaced = false) {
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
        std::memcpy(o, p + from, k - from);
        o += k - from;
        std::memcpy(o, rep.data(), rep.size());
        o += rep.size();
        from = k + 1;
    };
    size_t i = 0;
#ifdef __SSE2__
    // Sixteen at a time where the processor can.
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        __m128i m = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('&')),
                                              _mm_cmpeq_epi8(v, _mm_set1_epi8('<'))),
                                 _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('>')),
                                              _mm_cmpeq_epi8(v, _mm_set1_epi8('"'))));
        if (spaced) m = _mm_or_si128(m, _mm_cmpeq_epi8(v, _mm_set1_epi8('_')));
        for (unsigned hit = static_cast<unsigned>(_mm_movemask_epi8(m)); hit; hit &= hit - 1)
            one(i + static_cast<size_t>(__builtin_ctz(hit)));
    }
#endif
    for (; i + 8 <= n; i += 8) {
        uint64_t v;
        std::memcpy(&v, p + i, 8);
        uint64_t hit = hasByte(v, '&') | hasByte(v, '<') | hasByte(v, '>') | hasByte(v, '"');
        if (spaced) hit |= hasByte(v, '_');
        if (hit)
            for (size_t k = i; k < i + 8; ++k) one(k);
    }
    for (; i < n; ++i) one(i);
    if (n == from) return o;  // an empty text may have no bytes to point at
    std::memcpy(o, p + from, n - from);
    return o + (n - from);
}

// A text known when compiled, at o; gives the end.
template <size_t N>
char* put(char* o, const char (&s)[N]) {
    std::memcpy(o, s, N - 1);
    return o + (N - 1);
}

char* putIndent(char* o, uint32_t depth) {
    const size_t n = static_cast<size_t>(depth + 1) * 4;
    std::memset(o, ' ', n);
    return o + n;
}

// The text of a piece, written through a pointer: room for a whole line is made once, then
// its parts are copied in without a check each.
class PieceText {
public:
    // At least n bytes of room from the end of the text on.
    char* room(size_t n) {
        if (capacity_ - size_ < n) grow(n);
        return data_.get() + size_;
    }
    // The text now ends at end, within the room made last.
    void endAt(const char* end) { size_ = static_cast<size_t>(end - data_.get()); }
    void clear() { size_ = 0; }
    std::string_view view() const { return {data_.get(), size_}; }

private:
    void grow(size_t n) {
        const size_t capacity = std::max(capacity_ * 2, size_ + n + (size_t{1} << 20));
        std::unique_ptr<char[]> more(new char[capacity]);
        if (size_) std::memcpy(more.get(), data_.get(), size_);
        data_ = std::move(more);
        capacity_ = capacity;
    }

    std::unique_ptr<char[]> data_;
    size_t size_ = 0;
    size_t capacity_ = 0;
};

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
    const char* p = line.data();
    const size_t n = line.size();
    // Where each separator is, then the fields from those: a field written as a whole view
    // and read back at once would wait for its two halves to be stored.
    size_t sep[5];
    int k = 0;
    // The separators many bytes at a time: a line is read once, not once per field.
    size_t i = 0;
#ifdef __SSE2__
    for (; i + 16 <= n && k < wanted; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        for (unsigned hits =
                 static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('^'))));
             hits && k < wanted; hits &= hits - 1)
            sep[k++] = i + static_cast<size_t>(__builtin_ctz(hits));
    }
#endif
    for (; i + 8 <= n && k < wanted; i += 8) {
        uint64_t v;
        std::memcpy(&v, p + i, 8);
        for (uint64_t hits = zeroBytes(v ^ (kOnes * '^')); hits && k < wanted; hits &= hits - 1)
            sep[k++] = i + static_cast<size_t>(__builtin_ctzll(hits)) / 8;
    }
    for (; i < n && k < wanted; ++i)
        if (p[i] == '^') sep[k++] = i;
    ExportFields f;
    std::string_view* const field[5] = {&f.path, &f.tag, &f.count, &f.dateA, &f.dateM};
    size_t start = 0;
    for (int j = 0; j < k; ++j) {
        *field[j] = std::string_view(p + start, sep[j] - start);
        start = sep[j] + 1;
    }
    if (k < wanted) *field[k] = std::string_view(p + start, n - start);
    return f;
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

// The lines of a list by index; a snapshot reads the same way itself.
struct ListLines {
    const LinkList& list;
    size_t size() const { return static_cast<size_t>(list.size()); }
    std::string_view line(size_t i) const { return list.line(static_cast<int>(i)); }
};

// One step of the text in bookmark order: a line's link, or a folder opened or closed.
struct ExportItem {
    uint32_t code;  // a line's index; kFolderBit and a folder's number; or kCloseFolder
    uint32_t depth;
};
constexpr uint32_t kCloseFolder = ~uint32_t{0};

// Formats lines into text, one of these per thread: the dates it has looked up and the words
// of the Tag it split are its own, each on cache lines of its own (the two threads write to
// them all the time).
template <class Lines>
class alignas(128) ExportFormatter {
public:
    explicit ExportFormatter(const Lines& lines) : lines_(lines) {}

    // Lines [from, to) that come before any line with a folder, each bookmark written at the
    // top: they come out in list order, so each line is read once. Stops at the first line
    // whose Tag names a folder and gives its index (to when none has one).
    size_t writeTopLines(size_t from, size_t to, PieceText& out, ExportCounts& counts) {
        for (size_t i = from; i < to; ++i) {
            const std::string_view line = lines_.line(i);
            const ExportFields f = exportFieldsOf(line);
            if (isNoBookmark(line, f.tag)) continue;
            const bool dir = f.tag == ".dir";
            const bool web = !dir && isWeb(f.path);
            if (f.path.empty() || (!dir && !web && !f.path.starts_with('/'))) {
                ++counts.skipped;
                continue;
            }
            if (!dir) {
                linktag::splitTagWords(f.tag, words_);
                if (!words_.folders.empty()) return i;
            }
            writeLink(line, f, dir, web, 0, out);
            ++counts.exported;
        }
        return to;
    }

    // Items placed by the folders they are in (ExportTree).
    void writeItems(const ExportItem* from, const ExportItem* to,
                    const std::vector<const ExportFolder*>& folders, PieceText& out) {
        for (const ExportItem* it = from; it != to; ++it) {
            if (it->code == kCloseFolder) {
                char* o = out.room(static_cast<size_t>(it->depth + 1) * 4 + 16);
                o = putIndent(o, it->depth);
                out.endAt(put(o, "</DL><p>\n"));
            } else if (it->code & kFolderBit) {
                const std::string_view word = folders[it->code & ~kFolderBit]->word;
                char* o = out.room(static_cast<size_t>(it->depth + 1) * 8 + 64 + 6 * word.size());
                o = putIndent(o, it->depth);
                // The folder that came in as a browser's toolbar goes back there, as Firefox
                // and Chromium mark theirs.
                if (it->depth == 0 && linktag::isToolbarFolder(word))
                    o = put(o, "<DT><H3 PERSONAL_TOOLBAR_FOLDER=\"true\">");
                else
                    o = put(o, "<DT><H3>");
                o = putEscaped(word, o, true);
                o = put(o, "</H3>\n");
                o = putIndent(o, it->depth);
                out.endAt(put(o, "<DL><p>\n"));
            } else {
                const std::string_view line = lines_.line(it->code);
                const ExportFields f = exportFieldsOf(line);
                const bool dir = f.tag == ".dir";
                if (!dir) linktag::splitTagWords(f.tag, words_);
                writeLink(line, f, dir, !dir && isWeb(f.path), it->depth, out);
            }
        }
    }

private:
    // ` NAME="digits"` for a date, for each of names; nothing for none.
    static char* putDate(char* o, std::initializer_list<std::string_view> names,
                         const std::optional<int64_t>& e) {
        if (!e) return o;
        char digits[24];
        const size_t n =
            static_cast<size_t>(std::to_chars(digits, digits + sizeof digits, *e).ptr - digits);
        for (const std::string_view name : names) {
            std::memcpy(o, name.data(), name.size());
            o += name.size();
            o = put(o, "=\"");
            std::memcpy(o, digits, n);
            o = put(o + n, "\"");
        }
        return o;
    }

    // A line's link; words_ holds its Tag split, unless it is a ".dir" line. web: its Path is
    // a web address (never for a ".dir" line). Path, title and tags all lie in the line, and
    // none of their bytes grows to more than six: room for the whole link is made at once.
    void writeLink(std::string_view line, const ExportFields& f, bool dir, bool web, uint32_t depth,
                   PieceText& out) {
        if (dir) {
            words_.title = {};
            words_.tags.clear();
        }
        // The address may be written twice, as the text of a link without a title too; a
        // percent-encoded byte takes three.
        char* o = out.room(static_cast<size_t>(depth + 1) * 4 + 256 + 12 * line.size());
        o = putIndent(o, depth);
        o = put(o, "<DT><A HREF=\"");
        char* const address = o;
        if (!web) {
            // Percent-encoded, the address holds nothing that needs escaping.
            o = put(o, "file://");
            o = text::putPercentEncoded(f.path, o);
        } else {
            o = putEscaped(f.path, o);
        }
        const size_t addressBytes = static_cast<size_t>(o - address);
        o = put(o, "\"");
        const std::optional<int64_t> added = dates_.epochOf(f.dateA);
        // Most links were not visited since they were added: one conversion serves both.
        const std::optional<int64_t> changed = f.dateM == f.dateA ? added : dates_.epochOf(f.dateM);
        o = putDate(o, {" ADD_DATE"sv}, added);
        o = putDate(o, {" LAST_VISIT"sv, " LAST_MODIFIED"sv}, changed);
        if (!words_.tags.empty()) {
            o = put(o, " TAGS=\"");
            for (size_t t = 0; t < words_.tags.size(); ++t) {
                if (t) *o++ = ',';
                o = putEscaped(words_.tags[t], o, true);
            }
            o = put(o, "\"");
        }
        o = put(o, ">");
        // A browser shows an empty text as nothing at all: the address stands in for it (and
        // reads back as no title).
        if (words_.title.empty()) {
            std::memmove(o, address, addressBytes);
            o += addressBytes;
        } else {
            o = putEscaped(words_.title, o);
        }
        out.endAt(put(o, "</A>\n"));
    }

    const Lines& lines_;
    linktag::TagWords words_;
    LinkDates dates_;
};

// The lines from the first one with a folder on, placed among the folders: read once to
// place them, the items then written in the order of the tree.
template <class Lines>
class ExportTree {
public:
    // False when cancelled.
    bool place(const Lines& lines, size_t from, ExportCounts& counts, ExportProgress* progress) {
        root_.order.reserve(lines.size() - from);
        for (size_t i = from; i < lines.size(); ++i) {
            if (progress && (i & 4095) == 0) {
                if (progress->cancel) return false;
                progress->done = static_cast<int64_t>(i);
            }
            const std::string_view line = lines.line(i);
            const ExportFields f = exportFieldsOf(line, 2);
            if (isNoBookmark(line, f.tag)) continue;
            if (f.path.empty()) {
                ++counts.skipped;
                continue;
            }
            ExportFolder* folder = &root_;
            if (f.tag != ".dir") {
                if (!isWeb(f.path) && !f.path.starts_with('/')) {
                    ++counts.skipped;
                    continue;
                }
                linktag::splitTagWords(f.tag, words_);
                for (const std::string_view word : words_.folders) folder = folder->child(word);
            }
            folder->order.push_back(static_cast<uint32_t>(i));
            ++counts.exported;
        }
        items_.reserve(static_cast<size_t>(counts.exported));
        flatten(root_, 0);
        return true;
    }
    const std::vector<ExportItem>& items() const { return items_; }
    const std::vector<const ExportFolder*>& folders() const { return folders_; }

private:
    void flatten(const ExportFolder& f, uint32_t depth) {
        for (const uint32_t k : f.order) {
            if (!(k & kFolderBit)) {
                items_.push_back({k, depth});
                continue;
            }
            const ExportFolder& c = *f.children[k & ~kFolderBit];
            items_.push_back({kFolderBit | static_cast<uint32_t>(folders_.size()), depth});
            folders_.push_back(&c);
            flatten(c, depth + 1);
            items_.push_back({kCloseFolder, depth});
        }
    }

    ExportFolder root_;
    linktag::TagWords words_;
    std::vector<ExportItem> items_;
    std::vector<const ExportFolder*> folders_;
};

// What a piece of the export made: its text, and what its lines counted. Pieces made on
// different threads lie side by side: each on cache lines of its own.
struct alignas(128) ExportPiece {
    PieceText text;
    ExportCounts counts;
    size_t end = 0;  // where in its lines or items it stopped
};

// Lines or items per piece: about a megabyte of text, enough to go to the file in one write
// without a copy, small enough that one piece is written while the next ones are made.
constexpr size_t kPieceLines = 8192;
}  // namespace

std::string fileUrlOf(std::string_view path) {
    std::string out = "file://";
    text::appendPercentEncoded(path, out);
    return out;
}

namespace {

// False when cancelled or put refused. The lines before the first one with a folder, most
// often all of them, are written as they come in a single reading; the rest are placed among
// their folders first. Both are made in pieces on two threads and written in order.
template <class Lines>
bool writeLines(const Lines& lines, ExportCounts& counts, ExportProgress* progress,
                const PutPiece& put) {
    const size_t n = lines.size();
    if (progress) progress->total = static_cast<int64_t>(n);
    if (!put("<!DOCTYPE NETSCAPE-Bookmark-file-1>\n"
             "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\n"
             "<TITLE>Bookmarks</TITLE>\n"
             "<H1>Bookmarks</H1>\n"
             "<DL><p>\n"sv))
        return false;
    ExportFormatter<Lines> formatters[2] = {ExportFormatter<Lines>(lines),
                                            ExportFormatter<Lines>(lines)};
    auto cancelled = [progress] { return progress && progress->cancel; };
    auto begin = [](ExportPiece& p) {
        p.text.clear();
        p.counts = {};
    };
    size_t firstFolder = n;
    const size_t topPieces = (n + kPieceLines - 1) / kPieceLines;
    const bool topDone = makePiecesInOrder<ExportPiece>(
        topPieces,
        [&](size_t k, ExportPiece& p, int worker) {
            begin(p);
            const size_t to = std::min(n, (k + 1) * kPieceLines);
            p.end = formatters[worker].writeTopLines(k * kPieceLines, to, p.text, p.counts);
            return p.end == to;
        },
        [&](size_t, ExportPiece& p) {
            counts.exported += p.counts.exported;
            counts.skipped += p.counts.skipped;
            firstFolder = p.end;
            if (progress) progress->done = static_cast<int64_t>(p.end);
            return put(p.text.view());
        },
        cancelled);
    if (!topDone) return false;
    if (firstFolder < n) {
        ExportTree<Lines> tree;
        if (!tree.place(lines, firstFolder, counts, progress)) return false;
        const std::vector<ExportItem>& items = tree.items();
        if (progress) progress->total = static_cast<int64_t>(n + items.size());
        const bool treeDone = makePiecesInOrder<ExportPiece>(
            (items.size() + kPieceLines - 1) / kPieceLines,
            [&](size_t k, ExportPiece& p, int worker) {
                begin(p);
                p.end = std::min(items.size(), (k + 1) * kPieceLines);
                formatters[worker].writeItems(items.data() + k * kPieceLines, items.data() + p.end,
                                              tree.folders(), p.text);
                return true;
            },
            [&](size_t, ExportPiece& p) {
                if (progress) progress->done = static_cast<int64_t>(n + p.end);
                return put(p.text.view());
            },
            cancelled);
        if (!treeDone) return false;
    }
    if (cancelled()) return false;
    return put("</DL><p>\n"sv);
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

std::optional<BigString> exportBookmarkHtml(const LinkSnapshot& lines, ExportCounts& counts,
                                            ExportProgress* progress) {
    return gathered(lines, counts, progress);
}

std::string exportBookmarkFile(const std::string& path, const LinkList& links,
                               ExportCounts& counts) {
    return *written(path, ListLines{links}, counts, nullptr);
}

std::optional<std::string> exportBookmarkFile(const std::string& path, const LinkSnapshot& lines,
                                              ExportCounts& counts, ExportProgress* progress) {
    return written(path, lines, counts, progress);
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
