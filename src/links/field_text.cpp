/*
 * Checks and trims text, byte by byte, for use as a field of a links.txt line, with isLineBreak
 * shared by the functions that look for line ends.
 */
#include "links/field_text.h"

namespace fieldtext {

bool isLineBreak(char c) { return c == '\n' || c == '\r'; }

std::string unstorableReason(std::string_view text) {
    for (char c : text) {
        if (c == '^') return caretNotice();
        if (isLineBreak(c)) return lineBreakNotice();
    }
    return {};
}

std::string_view firstLine(std::string_view text) {
    for (size_t i = 0; i < text.size(); ++i)
        if (isLineBreak(text[i])) return text.substr(0, i);
    return text;
}

std::string noteText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (!isLineBreak(text[i])) {
            out += text[i];
            continue;
        }
        // Skipping the LF of a CR LF makes the pair one space: "a\r\nb\n\nc" becomes "a b  c".
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        out += ' ';
    }
    return out;
}

bool hasControlCharacters(std::string_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
        // char may be signed, and then a byte such as 0xC2 would be negative and count as below
        // 0x20.
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F) return true;
        const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
        // U+0080..U+009F
        if (c == 0xC2 && next >= 0x80 && next <= 0x9F) return true;
        // U+2028 and U+2029
        if (c == 0xE2 && next == 0x80 && i + 2 < text.size() &&
            (static_cast<unsigned char>(text[i + 2]) == 0xA8 ||
             static_cast<unsigned char>(text[i + 2]) == 0xA9))
            return true;
    }
    return false;
}

std::string_view withoutFinalLineBreak(std::string_view text) {
    // CR LF is tested first, or only its LF would go. Just one break is removed: "a\n\n" becomes
    // "a\n".
    if (text.ends_with("\r\n")) return text.substr(0, text.size() - 2);
    if (!text.empty() && isLineBreak(text.back())) return text.substr(0, text.size() - 1);
    return text;
}

}  // namespace fieldtext
