#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <unordered_map>

// Every text the program shows the user (notices, message boxes, dialog titles, the command
// line's output) comes from msg(key, english): the "-translation-" line of links.txt for key
// when there is one that fits, otherwise the English text written at the call.
//
// Names and numbers go in as placeholders, "{name}" in the text and {"name", value} in the
// arguments, never by pasting text around a translation: a translation may move them, but it
// can neither drop one, invent one nor bring control characters. One that tries is ignored
// and the English text shows instead. Values are put in as they are and never read for
// placeholders themselves.
//
// The translations are the program's one shared table; any thread may call msg().
struct MessageArg {
    std::string_view name;
    std::string value;
};

std::string msg(std::string_view key, std::string_view english,
                std::initializer_list<MessageArg> args = {});

// The table msg() reads: upper-cased key (without "-translation-") to text. Replaces the one
// before.
void setMessageTranslations(std::unordered_map<std::string, std::string> byUpperKey);

// Whether translated may stand in for english: the same placeholder names, each at least
// once, and no control characters.
bool translationFits(std::string_view english, std::string_view translated);

// text with each "{name}" of args replaced by its value; other braces stay as they are.
std::string fillPlaceholders(std::string_view text, std::initializer_list<MessageArg> args);

// The ASCII upper-case form of a key, as the table holds it.
std::string messageKeyUpper(std::string_view key);
