#pragma once

#include <string>
#include <string_view>
#include "base/message.h"

// What may go into one field of a links.txt line. The line format has no escaping: a "^"
// starts a new field and a line break starts a new line, so a text holding either would be
// read back as different fields. Every operation that writes a line asks here first.
namespace fieldtext {

// The "^" goes in as a value: a links.txt line cannot hold one in its text.
inline std::string caretNotice() {
    return msg("field-caret", "A path or tag cannot contain {caret}", {{"caret", "^"}});
}
inline std::string lineBreakNotice() {
    return msg("field-line-break", "A path or tag cannot contain a line break");
}

bool isLineBreak(char c);

// "" when the text can be stored as one field, else the notice that says why not.
std::string unstorableReason(std::string_view text);
inline bool isStorable(std::string_view text) { return unstorableReason(text).empty(); }

// The text up to its first line break (LF, CR LF or a lone CR).
std::string_view firstLine(std::string_view text);

// A note keeps its words on one line: each line break (CR LF counts as one) becomes a space.
std::string noteText(std::string_view text);

// True when the text holds a C0 or C1 control character (DEL too) or a Unicode line or
// paragraph separator: bytes a terminal or a text box would act on, never part of an address.
bool hasControlCharacters(std::string_view text);

// The text without one final line break; a copied address often carries one.
std::string_view withoutFinalLineBreak(std::string_view text);

}  // namespace fieldtext
