#include "transfer/bookmark_html.h"

#include "io/two_parts.h"
#include "text/byte_codes.h"
#include "transfer/link_tag.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <optional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }
bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isAlnum(char c) { return isAlpha(c) || (c >= '0' && c <= '9'); }
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }

bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

// The first place from `from` on that holds a or b, or npos: one pass where two searches
// would each start afresh, sixteen bytes at a time.
size_t findEither(std::string_view s, size_t from, char a, char b) {
    const char* p = s.data();
    const size_t n = s.size();
    size_t i = from;
#if defined(__SSE2__)
    const __m128i va = _mm_set1_epi8(a), vb = _mm_set1_epi8(b);
    for (; i + 16 <= n; i += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const int hit =
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(x, va), _mm_cmpeq_epi8(x, vb)));
        if (hit != 0) return i + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(hit)));
    }
#endif
    for (; i < n; ++i)
        if (p[i] == a || p[i] == b) return i;
    return std::string_view::npos;
}

bool containsNoCase(std::string_view hay, std::string_view needle) {
    if (needle.size() > hay.size()) return false;
    for (size_t i = 0; i + needle.size() <= hay.size(); ++i)
        if (equalsNoCase(hay.substr(i, needle.size()), needle)) return true;
    return false;
}

void appendUtf8(char32_t cp, std::string& out) {
    if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    text::appendUtf8(cp, out);
}

struct NamedEntity {
    const char* name;
    char32_t cp;
    bool bare;  // also read without its ";", as browsers do for these old ones
};

// The entities bookmark titles carry in practice; a rarer one stays as written.
constexpr NamedEntity kEntities[] = {
    {"amp", '&', true},        {"lt", '<', true},        {"gt", '>', true},
    {"quot", '"', true},       {"apos", '\'', false},    {"nbsp", 0xA0, true},
    {"copy", 0xA9, true},      {"reg", 0xAE, true},      {"trade", 0x2122, false},
    {"hellip", 0x2026, false}, {"mdash", 0x2014, false}, {"ndash", 0x2013, false},
    {"lsquo", 0x2018, false},  {"rsquo", 0x2019, false}, {"ldquo", 0x201C, false},
    {"rdquo", 0x201D, false},  {"sbquo", 0x201A, false}, {"bdquo", 0x201E, false},
    {"laquo", 0xAB, false},    {"raquo", 0xBB, false},   {"bull", 0x2022, false},
    {"middot", 0xB7, false},   {"euro", 0x20AC, false},  {"pound", 0xA3, false},
    {"yen", 0xA5, false},      {"cent", 0xA2, false},    {"sect", 0xA7, false},
    {"deg", 0xB0, false},      {"plusmn", 0xB1, false},  {"times", 0xD7, false},
    {"divide", 0xF7, false},   {"para", 0xB6, false},    {"shy", 0xAD, false},
    {"iexcl", 0xA1, false},    {"iquest", 0xBF, false},  {"auml", 0xE4, false},
    {"ouml", 0xF6, false},     {"uuml", 0xFC, false},    {"Auml", 0xC4, false},
    {"Ouml", 0xD6, false},     {"Uuml", 0xDC, false},    {"szlig", 0xDF, false},
    {"eacute", 0xE9, false},   {"egrave", 0xE8, false},  {"ecirc", 0xEA, false},
    {"aacute", 0xE1, false},   {"agrave", 0xE0, false},  {"acirc", 0xE2, false},
    {"ccedil", 0xE7, false},   {"ntilde", 0xF1, false},  {"oacute", 0xF3, false},
    {"ograve", 0xF2, false},   {"ocirc", 0xF4, false},   {"uacute", 0xFA, false},
    {"ugrave", 0xF9, false},   {"iacute", 0xED, false},  {"oslash", 0xF8, false},
    {"aring", 0xE5, false},    {"aelig", 0xE6, false},   {"Eacute", 0xC9, false},
    {"Aring", 0xC5, false},    {"Oslash", 0xD8, false},  {"AElig", 0xC6, false},
    {"Ccedil", 0xC7, false},   {"Ntilde", 0xD1, false},
};

// The entity at s (which starts after the "&"): its code point and length, the ";" included.
std::optional<std::pair<char32_t, size_t>> entityAt(std::string_view s) {
    if (!s.empty() && s[0] == '#') {
        size_t i = 1;
        const bool hex = i < s.size() && (s[i] == 'x' || s[i] == 'X');
        if (hex) ++i;
        const size_t digitsFrom = i;
        uint32_t cp = 0;
        for (; i < s.size(); ++i) {
            const char c = s[i];
            int d;
            if (c >= '0' && c <= '9')
                d = c - '0';
            else if (hex && lower(c) >= 'a' && lower(c) <= 'f')
                d = lower(c) - 'a' + 10;
            else
                break;
            // Anything past the last code point is no character; keep reading its digits.
            cp = cp > 0x10FFFF ? 0x110000 : cp * (hex ? 16 : 10) + static_cast<uint32_t>(d);
        }
        if (i == digitsFrom) return std::nullopt;
        if (i < s.size() && s[i] == ';') ++i;
        return std::make_pair(static_cast<char32_t>(cp), i);
    }
    size_t n = 0;
    while (n < s.size() && n < 12 && isAlnum(s[n])) ++n;
    if (n == 0) return std::nullopt;
    const std::string_view name = s.substr(0, n);
    const bool semicolon = n < s.size() && s[n] == ';';
    for (const NamedEntity& e : kEntities) {
        if (name != e.name) continue;
        if (semicolon) return std::make_pair(e.cp, n + 1);
        if (e.bare) return std::make_pair(e.cp, n);
    }
    return std::nullopt;
}

// Runs of white space (line ends included) become one space, none at either end: how
// browsers show a title written over several lines.
void appendCollapsed(std::string_view s, std::string& out) {
    // Most texts have single spaces between words and none at either end: taken whole.
    bool plain = s.empty() || (!isSpace(s.front()) && !isSpace(s.back()));
    for (size_t i = 0; plain && i < s.size(); ++i)
        plain = !isSpace(s[i]) || (s[i] == ' ' && !isSpace(s[i + 1]));
    if (plain) {
        out.append(s);
        return;
    }
    const size_t base = out.size();
    bool pendingSpace = false;
    for (const char c : s) {
        if (isSpace(c)) {
            pendingSpace = out.size() > base;
            continue;
        }
        if (pendingSpace) out += ' ';
        pendingSpace = false;
        out += c;
    }
}

// Seconds since 1970 from an ADD_DATE-style number; a few writers use milli- or microseconds.
int64_t epochOf(std::string_view v) {
    int64_t n = 0;
    size_t i = 0;
    while (i < v.size() && isSpace(v[i])) ++i;
    const size_t from = i;
    for (; i < v.size() && v[i] >= '0' && v[i] <= '9'; ++i) {
        if (n > INT64_MAX / 100) return 0;
        n = n * 10 + (v[i] - '0');
    }
    if (i == from) return 0;
    if (n > 100'000'000'000'000) return n / 1'000'000;
    if (n > 100'000'000'000) return n / 1000;
    return n;
}

void appendDecoded(std::string_view s, std::string& out);

enum class Capture { None, LinkTitle, FolderName };

class Reader {
public:
    Reader(std::string_view s, const std::function<bool(ImportedBookmark&)>& onLink,
           const std::function<void(size_t)>& progress)
        : s_(s), onLink_(onLink), progress_(progress) {}

    BookmarkHtmlResult run() {
        readUntil(std::string_view::npos, false);
        return finish();
    }

    // Reads on until pos_ stands at stop, the start of a tag not read yet: true then. False
    // when the content ended (or the reading was stopped) first, or, with giveUpPast, as soon
    // as the reading went past stop inside some markup.
    bool readUntil(size_t stop, bool giveUpPast) {
        if (pos_ == 0 && s_.starts_with("\xEF\xBB\xBF")) pos_ = 3;
        while (pos_ < s_.size() && !result_.cancelled) {
            const char* lt =
                static_cast<const char*>(std::memchr(s_.data() + pos_, '<', s_.size() - pos_));
            const size_t at = lt ? static_cast<size_t>(lt - s_.data()) : s_.size();
            keepText(pos_, at);
            pos_ = at;
            if (pos_ >= s_.size()) break;
            if (pos_ == stop) return true;
            if (pos_ > stop && giveUpPast) return false;
            if (!readMarkup()) {
                // A "<" that starts no tag we know is text.
                keepText(pos_, pos_ + 1);
                ++pos_;
            }
            if (progress_ && handOver_ && pos_ >= nextProgress_) {
                progress_(pos_ - progressFrom_);
                nextProgress_ = pos_ + (size_t{1} << 20);
            }
        }
        return false;
    }

    // Ends what the reading left open, as the end of the content or a tag that ends a title.
    BookmarkHtmlResult finish() {
        endCapture();
        result_.isBookmarkFile = doctype_ || (sawList_ && (result_.links > 0 || folders_ > 0));
        return result_;
    }

    // From here on (a place where reading stopped) links are handed over; before, only the
    // shape of the list was followed: the folders open here, and how many links came first.
    void handOverFromHere() {
        endCapture();
        handOver_ = true;
        progressFrom_ = pos_;
        nextProgress_ = pos_ + (size_t{1} << 20);
    }
    // Reads without handing links over, at the cost of following tags and folders only.
    void followShapeOnly() { handOver_ = false; }

private:
    // Text between tags counts only inside a link or a folder name; it is kept as a range
    // while nothing interrupts it, so a 10 MB title is one copy.
    void keepText(size_t from, size_t to) {
        if (capture_ == Capture::None || from >= to) return;
        if (textEnd_ == from && textEnd_ != 0) {
            textEnd_ = to;
            return;
        }
        flushText();
        textFrom_ = from;
        textEnd_ = to;
    }
    void flushText() {
        if (textEnd_ > textFrom_) captured_.append(s_.substr(textFrom_, textEnd_ - textFrom_));
        textFrom_ = textEnd_ = 0;
    }

    // Reads the markup at pos_ ("<" there). False when it is no tag we know.
    bool readMarkup() {
        const std::string_view rest = s_.substr(pos_ + 1);
        if (rest.starts_with("!--")) {
            const size_t end = s_.find("-->", pos_ + 4);
            pos_ = end == std::string_view::npos ? s_.size() : end + 3;
            return true;
        }
        if (!rest.empty() && rest[0] == '!') {
            const size_t end = s_.find('>', pos_);
            const size_t stop = end == std::string_view::npos ? s_.size() : end;
            if (containsNoCase(s_.substr(pos_, std::min<size_t>(stop - pos_, 256)),
                               "NETSCAPE-Bookmark-file"))
                doctype_ = true;
            pos_ = stop == s_.size() ? stop : stop + 1;
            return true;
        }
        const bool closing = !rest.empty() && rest[0] == '/';
        size_t i = pos_ + 1 + (closing ? 1 : 0);
        const size_t nameFrom = i;
        while (i < s_.size() && isAlnum(s_[i])) ++i;
        if (i == nameFrom || !isAlpha(s_[nameFrom])) return false;
        const std::string_view name = s_.substr(nameFrom, i - nameFrom);
        const Tag tag = tagOf(name);
        if (tag == Tag::Unknown) return false;
        // Inside a title only the tags that shape the list end it; "<p>" there is text.
        if (capture_ != Capture::None && !structural(tag)) return false;
        // Only a link's attributes are read, and only where the link is handed over; and a
        // folder's, which say whether it is the toolbar (its name counts in either part).
        keepAttributes_ = !closing && ((tag == Tag::A && handOver_) || tag == Tag::H3);
        if (keepAttributes_) seen_ = 0;
        i = readAttributes(i);
        pos_ = i;
        act(tag, closing);
        return true;
    }

    enum class Tag { Unknown, A, H1, H3, DL, DT, DD, HR, P, Meta, Title };
    // Told apart by length and letters: every tag of the file is looked up here.
    static Tag tagOf(std::string_view n) {
        switch (n.size()) {
            case 1:
                switch (lower(n[0])) {
                    case 'a':
                        return Tag::A;
                    case 'p':
                        return Tag::P;
                    default:
                        return Tag::Unknown;
                }
            case 2: {
                const char first = lower(n[0]), second = lower(n[1]);
                if (first == 'd')
                    return second == 't'   ? Tag::DT
                           : second == 'l' ? Tag::DL
                           : second == 'd' ? Tag::DD
                                           : Tag::Unknown;
                if (first == 'h')
                    return second == '3'   ? Tag::H3
                           : second == '1' ? Tag::H1
                           : second == 'r' ? Tag::HR
                                           : Tag::Unknown;
                return Tag::Unknown;
            }
            case 4:
                return equalsNoCase(n, "meta") ? Tag::Meta : Tag::Unknown;
            case 5:
                return equalsNoCase(n, "title") ? Tag::Title : Tag::Unknown;
            default:
                return Tag::Unknown;
        }
    }
    static bool structural(Tag t) {
        return t == Tag::A || t == Tag::H1 || t == Tag::H3 || t == Tag::DL || t == Tag::DT ||
               t == Tag::DD || t == Tag::HR;
    }

    // Attributes up to the closing ">"; returns the position after it. A quote that is never
    // closed on its line ends at the tag's ">" instead, so one broken value spoils one link.
    size_t readAttributes(size_t i) {
        const size_t n = s_.size();
        while (i < n) {
            while (i < n && (isSpace(s_[i]) || s_[i] == '/')) ++i;
            if (i >= n) return n;
            if (s_[i] == '>') return i + 1;
            const size_t nameFrom = i;
            while (i < n && !isSpace(s_[i]) && s_[i] != '=' && s_[i] != '>') ++i;
            const std::string_view name = s_.substr(nameFrom, i - nameFrom);
            size_t j = i;
            while (j < n && isSpace(s_[j])) ++j;
            if (j >= n || s_[j] != '=') {
                if (keepAttributes_) keep(name, {});
                continue;
            }
            ++j;
            while (j < n && isSpace(s_[j])) ++j;
            std::string_view value;
            if (j < n && (s_[j] == '"' || s_[j] == '\'')) {
                const char q = s_[j];
                const size_t from = j + 1;
                size_t end = findEither(s_, from, q, '\n');
                // A line end before the closing quote: the value ends at the tag's end.
                if (end == std::string_view::npos || s_[end] != q) {
                    end = s_.find('>', from);
                    if (end == std::string_view::npos) end = n;
                    value = s_.substr(from, end - from);
                    i = end;
                } else {
                    value = s_.substr(from, end - from);
                    i = end + 1;
                }
            } else {
                const size_t from = j;
                while (j < n && !isSpace(s_[j]) && s_[j] != '>') ++j;
                value = s_.substr(from, j - from);
                i = j;
            }
            if (keepAttributes_) keep(name, value);
        }
        return n;
    }

    // The attributes a link is read for; the first of a name counts, as browsers take it.
    enum Attribute { Href, AddDate, LastVisit, LastModified, Tags, ToolbarFolder, kAttributes };
    static std::optional<Attribute> attributeOf(std::string_view name) {
        switch (name.size()) {
            case 4:
                if (equalsNoCase(name, "href")) return Href;
                if (equalsNoCase(name, "tags")) return Tags;
                return std::nullopt;
            case 8:
                if (equalsNoCase(name, "add_date")) return AddDate;
                return std::nullopt;
            case 10:
                if (equalsNoCase(name, "last_visit")) return LastVisit;
                return std::nullopt;
            case 13:
                if (equalsNoCase(name, "last_modified")) return LastModified;
                return std::nullopt;
            case 23:
                if (equalsNoCase(name, "personal_toolbar_folder")) return ToolbarFolder;
                return std::nullopt;
            default:
                return std::nullopt;
        }
    }
    void keep(std::string_view name, std::string_view value) {
        const std::optional<Attribute> a = attributeOf(name);
        if (!a || (seen_ >> *a & 1u)) return;
        seen_ |= 1u << *a;
        attributes_[*a] = value;
    }
    std::string_view attribute(Attribute a) const {
        return seen_ >> a & 1u ? attributes_[a] : std::string_view();
    }

    void act(Tag tag, bool closing) {
        switch (tag) {
            case Tag::A:
                endCapture();
                if (closing) return;
                pendingFolder_.reset();
                startLink();
                return;
            case Tag::H3:
                endCapture();
                if (!closing) {
                    capture_ = Capture::FolderName;
                    toolbarFolder_ = seen_ >> ToolbarFolder & 1u;
                }
                return;
            case Tag::DL:
                endCapture();
                if (closing) {
                    if (!stack_.empty()) {
                        if (stack_.back()) openFolders_.pop_back();
                        stack_.pop_back();
                    }
                } else {
                    sawList_ = true;
                    const bool named = pendingFolder_ && !pendingFolder_->empty();
                    if (named) openFolders_.push_back(std::move(*pendingFolder_));
                    stack_.push_back(named);
                }
                pendingFolder_.reset();
                return;
            case Tag::DT:
            case Tag::DD:
            case Tag::HR:
            case Tag::H1:
                endCapture();
                return;
            default:
                return;
        }
    }

    // The bookmark's texts are filled again in place: their room serves the next link.
    void startLink() {
        if (!handOver_) {
            capture_ = Capture::LinkTitle;
            return;
        }
        link_.address.clear();
        appendDecoded(attribute(Href), link_.address);
        link_.added = epochOf(attribute(AddDate));
        link_.visited = epochOf(attribute(LastVisit));
        link_.modified = epochOf(attribute(LastModified));
        link_.tags.clear();
        tagsText_.clear();
        appendDecoded(attribute(Tags), tagsText_);
        const std::string_view tags = tagsText_;
        size_t from = 0;
        while (from <= tags.size()) {
            size_t comma = tags.find(',', from);
            if (comma == std::string::npos) comma = tags.size();
            link_.tags.emplace_back();
            appendCollapsed(tags.substr(from, comma - from), link_.tags.back());
            if (link_.tags.back().empty()) link_.tags.pop_back();
            from = comma + 1;
        }
        // A nest deeper than a Tag can name costs no copy per link beyond what it can.
        const size_t depth = std::min(openFolders_.size(), linktag::kMaxFolderWords);
        link_.folders.assign(openFolders_.begin(), openFolders_.begin() + depth);
        capture_ = Capture::LinkTitle;
    }

    // The end of a title or a folder name: at its closing tag, or at whatever tag shows it
    // was left open.
    void endCapture() {
        if (capture_ == Capture::None) return;
        if (!handOver_ && capture_ == Capture::LinkTitle) {
            captured_.clear();
            textFrom_ = textEnd_ = 0;
            capture_ = Capture::None;
            ++result_.links;
            return;
        }
        collapsed_.clear();
        if (captured_.empty()) {
            // Most titles are one run of text: read where it lies.
            appendCollapsed(s_.substr(textFrom_, textEnd_ - textFrom_), collapsed_);
            textFrom_ = textEnd_ = 0;
        } else {
            flushText();
            appendCollapsed(captured_, collapsed_);
            captured_.clear();
        }
        const Capture was = capture_;
        capture_ = Capture::None;
        if (was == Capture::FolderName) {
            ++folders_;
            pendingFolder_ = decodeEntities(collapsed_);
            // Named in the file's language, the toolbar gets a name an export knows again.
            if (toolbarFolder_ && !linktag::isToolbarFolder(*pendingFolder_))
                pendingFolder_ = linktag::kToolbarFolder;
            toolbarFolder_ = false;
            return;
        }
        link_.title.clear();
        appendDecoded(collapsed_, link_.title);
        ++result_.links;
        if (!onLink_(link_)) result_.cancelled = true;
    }

    std::string_view s_;
    const std::function<bool(ImportedBookmark&)>& onLink_;
    const std::function<void(size_t)>& progress_;
    size_t pos_ = 0;
    bool handOver_ = true;
    size_t progressFrom_ = 0;
    size_t nextProgress_ = size_t{1} << 20;
    BookmarkHtmlResult result_;
    bool doctype_ = false;
    bool sawList_ = false;
    int64_t folders_ = 0;
    Capture capture_ = Capture::None;
    std::string captured_;
    size_t textFrom_ = 0, textEnd_ = 0;
    bool keepAttributes_ = false;
    std::array<std::string_view, kAttributes> attributes_;
    unsigned seen_ = 0;           // a bit per attribute met in this tag
    bool toolbarFolder_ = false;  // the folder whose name is read is marked as the toolbar
    ImportedBookmark link_;
    std::string collapsed_, tagsText_;
    // One entry per open <DL>: whether it belongs to a folder with a name (not the outermost
    // list); the names of those folders, outermost first.
    std::vector<bool> stack_;
    std::vector<std::string> openFolders_;
    std::optional<std::string> pendingFolder_;  // an <H3> waiting for its <DL>
};

}  // namespace

namespace {

void appendDecoded(std::string_view s, std::string& out) {
    size_t i = 0;
    while (i < s.size()) {
        const char* amp = static_cast<const char*>(std::memchr(s.data() + i, '&', s.size() - i));
        const size_t at = amp ? static_cast<size_t>(amp - s.data()) : s.size();
        out.append(s.substr(i, at - i));
        if (at >= s.size()) break;
        if (const auto e = entityAt(s.substr(at + 1))) {
            appendUtf8(e->first, out);
            i = at + 1 + e->second;
        } else {
            out += '&';
            i = at + 1;
        }
    }
}

}  // namespace

std::string decodeEntities(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    appendDecoded(s, out);
    return out;
}

BookmarkHtmlResult parseBookmarkHtml(std::string_view content,
                                     const std::function<bool(ImportedBookmark&)>& onLink,
                                     const std::function<void(size_t)>& progress) {
    return Reader(content, onLink, progress).run();
}

namespace {

// "<DT><A" and a space or ">": the <A> ends whatever title or folder name was open and
// forgets a folder name that found no list, so reading can start afresh here once the open
// folders are known.
bool linkItemAt(std::string_view s, size_t at) {
    if (at + 7 > s.size()) return false;
    return equalsNoCase(s.substr(at, 6), "<dt><a") && (isSpace(s[at + 6]) || s[at + 6] == '>');
}

}  // namespace

size_t bookmarkHtmlSplitPoint(std::string_view content, size_t from) {
    if (content.size() < from) return std::string_view::npos;
    // The second part's thread first follows the first part's folders alone, at about a sixth
    // of the cost of reading it: with the first part at 6/11 of the file both threads read
    // for the same time (6/11 = 5/11 + 1/6 of 6/11).
    for (size_t at = content.size() / 11 * 6; at < content.size();) {
        const char* lt =
            static_cast<const char*>(std::memchr(content.data() + at, '<', content.size() - at));
        if (!lt) break;
        at = static_cast<size_t>(lt - content.data());
        if (linkItemAt(content, at)) return at;
        ++at;
    }
    return std::string_view::npos;
}

BookmarkHtmlResult parseBookmarkHtmlInTwo(std::string_view content, size_t at,
                                          const std::function<bool(ImportedBookmark&)>& onFirst,
                                          const std::function<bool(ImportedBookmark&)>& onSecond,
                                          bool& secondUsed,
                                          const std::function<void(size_t)>& progressFirst,
                                          const std::function<void(size_t)>& progressSecond) {
    secondUsed = false;
    if (!linkItemAt(content, at)) return parseBookmarkHtml(content, onFirst, progressFirst);
    // The second reader follows the first part's shape alone, which is quick, then reads the
    // rest; the first reads its part meanwhile. Both read the same bytes the same way, so they
    // agree on whether reading stops at the split at all (not inside a comment or a value).
    Reader first(content, onFirst, progressFirst);
    Reader second(content, onSecond, progressSecond);
    BookmarkHtmlResult secondResult;
    bool secondHeld = false;
    std::exception_ptr secondFailed;
    bool landed = false;
    BookmarkHtmlResult firstResult;
    // Both parts have ended when this returns, a throw from the first included. Without a
    // second thread the second part reads after the first, to the same outcome.
    runTwoParts(
        [&] {
            landed = first.readUntil(at, false);
            firstResult = first.finish();
        },
        [&] {
            try {
                second.followShapeOnly();
                if (!second.readUntil(at, true)) return;
                second.handOverFromHere();
                second.readUntil(std::string_view::npos, false);
                secondResult = second.finish();
                secondHeld = true;
            } catch (...) {
                secondFailed = std::current_exception();
            }
        });
    if (!landed) return firstResult;  // read to the end, the split passed inside some markup
    if (secondFailed) std::rethrow_exception(secondFailed);
    if (!secondHeld) return firstResult;  // cannot be: both stopped at the same place
    secondUsed = true;
    secondResult.cancelled = secondResult.cancelled || firstResult.cancelled;
    return secondResult;
}
