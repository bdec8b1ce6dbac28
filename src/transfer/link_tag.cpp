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

std::string word(std::string_view name) {
    std::string w = fieldText(name, kMaxNameBytes);
    for (char& c : w)
        if (c == ' ') c = '_';
    return w;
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

}  // namespace

std::string fieldText(std::string_view s, size_t max) {
    std::string out;
    out.reserve(s.size() < max ? s.size() : max);
    bool space = false;
    for (size_t i = 0; i < s.size() && out.size() < max + 4;) {
        const size_t ctl = controlAt(s, i);
        if (ctl || s[i] == ' ') {
            space = !out.empty();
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
    if (out.size() > max) out.resize(text::utf8Prefix(out, max).size());
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

std::string composeTag(std::string_view titleIn, const std::vector<std::string>& folders,
                       const std::vector<std::string>& tags) {
    std::string tag = fieldText(titleIn, kMaxTitleBytes);
    if (needsGuard(tag)) tag.insert(tag.begin(), ' ');
    auto add = [&](char mark, const std::string& name) {
        const std::string w = word(name);
        if (w.empty()) return;
        if (!tag.empty()) tag += ' ';
        tag += mark;
        tag += w;
    };
    for (const std::string& f : folders) add('/', f);
    for (const std::string& t : tags) add('#', t);
    if (tag.empty()) return kDefaultTag;
    if (tag.size() > kMaxTagBytes) tag.resize(text::utf8Prefix(tag, kMaxTagBytes).size());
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
