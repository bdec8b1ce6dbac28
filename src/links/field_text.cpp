#include "links/field_text.h"

namespace fieldtext {

bool isLineBreak(char c) { return c == '\n' || c == '\r'; }

std::string unstorableReason(std::string_view text) {
    for (char c : text) {
        if (c == '^') return kCaretNotice;
        if (isLineBreak(c)) return kLineBreakNotice;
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
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        out += ' ';
    }
    return out;
}

std::string_view withoutFinalLineBreak(std::string_view text) {
    if (text.ends_with("\r\n")) return text.substr(0, text.size() - 2);
    if (!text.empty() && isLineBreak(text.back())) return text.substr(0, text.size() - 1);
    return text;
}

}  // namespace fieldtext
