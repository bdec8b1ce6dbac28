#include "transfer/link_tag.h"

#include <algorithm>

#include "text/text.h"

namespace linktag {

namespace {

// Bytes of the control character at s[i] (C0, DEL, C1, U+2028 and U+2029), or 0.
size_t controlAt(std::string_view s, size_t i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x20 || c == 0x7F) return 1;
    if (c == 0xC2 && i + 1 < s.size()) {
        const unsigned char n = static_cast<unsigned char>(s[i + 1]);
        if (n >= 0x80 && n <= 0x9F) return 2;
    }
    if (c == 0xE2 && i + 2 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0x80) {
        const unsigned char n = static_cast<unsigned char>(s[i + 2]);
        if (n == 0xA8 || n == 0xA9) return 3;
    }
    return 0;
}

std::string unword(std::string_view w) {
    std::string s(w);
    for (char& c : s)
        if (c == '_') c = ' ';
    return s;
}

// A Tag that begins with "-" would make the line a settings or protected line, and ".dir" or
// ".text" would make it a folder or a note: such a title is written after one space.
bool needsGuard(std::string_view t) { return t.starts_with('-') || t == ".dir" || t == ".text"; }

// Whether s goes into a field as it stands, as most titles and names do: short enough, no
// control character (nor a byte that may start one), no caret, no space at either end or
// beside another.
bool fitsAsItStands(std::string_view s, size_t max) {
    if (s.size() > max) return false;
    if (s.empty()) return true;
    if (s.front() == ' ' || s.back() == ' ') return false;
    char before = 0;
    for (const char ch : s) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7F || c == 0xC2 || c == 0xE2 || c == '^' ||
            (c == ' ' && before == ' '))
            return false;
        before = ch;
    }
    return true;
}

}  // namespace

bool isToolbarFolder(std::string_view name) {
    auto same = [name](std::string_view known) {
        if (name.size() != known.size()) return false;
        for (size_t i = 0; i < name.size(); ++i) {
            const char a = name[i] == '_' ? ' ' : name[i];
            if (text::foldAZ(static_cast<unsigned char>(a)) !=
                text::foldAZ(static_cast<unsigned char>(known[i])))
                return false;
        }
        return true;
    };
    return same(kToolbarFolder) || same(kBookmarkBarFolder);
}

void appendFieldText(std::string_view s, size_t max, std::string& out) {
    if (fitsAsItStands(s, max)) {
        out.append(s);
        return;
    }
    const size_t base = out.size();
    bool space = false;
    for (size_t i = 0; i < s.size() && out.size() - base < max + 4;) {
        const size_t ctl = controlAt(s, i);
        if (ctl || s[i] == ' ') {
            space = out.size() > base;
            i += ctl ? ctl : 1;
            continue;
        }
        if (space) out += ' ';
        space = false;
        if (s[i] == '^')
            out += "\xCB\x86";  // U+02C6, the caret's look-alike
        else
            out += s[i];
        ++i;
    }
    if (out.size() - base > max)
        out.resize(base + text::utf8Prefix(std::string_view(out).substr(base), max).size());
    while (out.size() > base && out.back() == ' ') out.pop_back();
}

std::string fieldText(std::string_view s, size_t max) {
    std::string out;
    out.reserve(s.size() < max ? s.size() : max);
    appendFieldText(s, max, out);
    return out;
}

std::string cleanTag(std::string_view tag) {
    // Room for every caret to become its two-byte look-alike: nothing is cut yet.
    std::string whole = fieldText(tag, 2 * tag.size());
    TagWords words;
    splitTagWords(whole, words);
    // The title is where the Tag starts: fieldText left no space before it.
    if (words.title.size() > kMaxTitleBytes) {
        std::string title(text::utf8Prefix(words.title, kMaxTitleBytes));
        while (!title.empty() && title.back() == ' ') title.pop_back();
        title.append(whole, words.title.size());
        whole = std::move(title);
    }
    if (whole.size() > kMaxTagBytes) {
        whole.resize(text::utf8Prefix(whole, kMaxTagBytes).size());
        while (!whole.empty() && whole.back() == ' ') whole.pop_back();
    }
    return whole;
}

void appendTag(std::string_view title, const std::vector<std::string>& folders,
               const std::vector<std::string>& tags, std::string& out) {
    const size_t base = out.size();
    appendFieldText(title, kMaxTitleBytes, out);
    if (needsGuard(std::string_view(out).substr(base))) out.insert(base, 1, ' ');
    // One word per name: its spaces become "_"; a name with nothing left adds nothing.
    auto add = [&](char mark, const std::string& name) {
        const size_t at = out.size();
        if (at > base) out += ' ';
        out += mark;
        const size_t wordAt = out.size();
        appendFieldText(name, kMaxNameBytes, out);
        if (out.size() == wordAt) {
            out.resize(at);
            return;
        }
        for (size_t k = wordAt; k < out.size(); ++k)
            if (out[k] == ' ') out[k] = '_';
    };
    // Past the cap a word would only be cut away again.
    auto full = [&] { return out.size() - base > kMaxTagBytes; };
    for (size_t i = 0; i < folders.size() && !full(); ++i) add('/', folders[i]);
    for (size_t i = 0; i < tags.size() && !full(); ++i) add('#', tags[i]);
    if (out.size() == base) {
        out += kDefaultTag;
        return;
    }
    if (out.size() - base > kMaxTagBytes)
        out.resize(base +
                   text::utf8Prefix(std::string_view(out).substr(base), kMaxTagBytes).size());
}

std::string composeTag(std::string_view title, const std::vector<std::string>& folders,
                       const std::vector<std::string>& tags) {
    std::string tag;
    appendTag(title, folders, tags, tag);
    return tag;
}

void splitTagWords(std::string_view tag, TagWords& words) {
    words.title = {};
    words.folders.clear();
    words.tags.clear();
    if (tag == kDefaultTag) return;
    std::string_view rest = tag;
    auto lastWord = [&rest]() -> std::string_view {
        const size_t sp = rest.rfind(' ');
        return sp == std::string_view::npos ? rest : rest.substr(sp + 1);
    };
    auto dropLastWord = [&rest](size_t n) {
        rest.remove_suffix(n);
        if (!rest.empty() && rest.back() == ' ') rest.remove_suffix(1);
    };
    // Read from the end, so gathered last word first.
    for (std::string_view w = lastWord(); w.size() > 1 && w[0] == '#'; w = lastWord()) {
        words.tags.push_back(w.substr(1));
        dropLastWord(w.size());
    }
    for (std::string_view w = lastWord(); w.size() > 1 && w[0] == '/'; w = lastWord()) {
        words.folders.push_back(w.substr(1));
        dropLastWord(w.size());
    }
    std::reverse(words.tags.begin(), words.tags.end());
    std::reverse(words.folders.begin(), words.folders.end());
    if (rest.starts_with(' ') && needsGuard(rest.substr(1))) rest.remove_prefix(1);
    words.title = rest;
}

TagParts splitTag(std::string_view tag) {
    TagWords words;
    splitTagWords(tag, words);
    TagParts p;
    p.title = std::string(words.title);
    for (std::string_view w : words.folders) p.folders.push_back(unword(w));
    for (std::string_view w : words.tags) p.tags.push_back(unword(w));
    return p;
}

}  // namespace linktag
