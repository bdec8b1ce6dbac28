/*
 * Chooses the text shown for a message key and fills in its placeholders. setMessageTranslations
 * publishes a finished table by exchanging a shared pointer under the mutex, and msg takes its own
 * reference to it, so a lookup keeps reading the table it started with while another thread
 * installs the next. A translation replaces the English only when translationFits accepts it, and
 * whichever text wins goes through fillPlaceholders. Check and filling both use walkPlaceholders,
 * so they agree on what a placeholder is.
 */
#include "base/message.h"

#include <memory>
#include <mutex>
#include <set>

namespace {

using Table = std::unordered_map<std::string, std::string>;

std::mutex tableMutex;
std::shared_ptr<const Table> table = std::make_shared<const Table>();

std::shared_ptr<const Table> currentTable() {
    std::lock_guard lock(tableMutex);
    return table;
}

bool isNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_';
}

// Calls out(literal) and at(name) in order over text; "{" not opening a placeholder is text.
template <class Literal, class At>
void walkPlaceholders(std::string_view text, Literal&& literal, At&& at) {
    size_t from = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '{') continue;
        size_t j = i + 1;
        while (j < text.size() && isNameChar(text[j])) ++j;
        // Rejects "{}", a name that runs to the end and one cut off by another character. The scan
        // then goes on at i + 1, so "{a{b}" gives the literal "{a" and the name "b".
        if (j == i + 1 || j >= text.size() || text[j] != '}') continue;
        literal(text.substr(from, i - from));
        at(text.substr(i + 1, j - i - 1));
        from = j + 1;
        i = j;
    }
    literal(text.substr(from));
}

std::set<std::string_view> placeholderNames(std::string_view text) {
    std::set<std::string_view> names;
    walkPlaceholders(
        text, [](std::string_view) {}, [&](std::string_view n) { names.insert(n); });
    return names;
}

// C0 controls, DEL and the C1 controls (UTF-8 C2 80 to C2 9F), which a terminal may obey.
bool hasControlCharacters(std::string_view s) {
    for (size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x20 || c == 0x7F) return true;
        if (c == 0xC2 && i + 1 < s.size()) {
            const auto d = static_cast<unsigned char>(s[i + 1]);
            if (d >= 0x80 && d <= 0x9F) return true;
        }
    }
    return false;
}

}  // namespace

std::string messageKeyUpper(std::string_view key) {
    std::string k(key);
    for (char& c : k)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return k;
}

void setMessageTranslations(std::unordered_map<std::string, std::string> byUpperKey) {
    // Built before the lock is taken, so readers wait only for the pointer exchange.
    auto next = std::make_shared<const Table>(std::move(byUpperKey));
    std::lock_guard lock(tableMutex);
    table = std::move(next);
}

bool translationFits(std::string_view english, std::string_view translated) {
    return !translated.empty() && !hasControlCharacters(translated) &&
           placeholderNames(english) == placeholderNames(translated);
}

std::string fillPlaceholders(std::string_view text, std::initializer_list<MessageArg> args) {
    std::string out;
    out.reserve(text.size());
    walkPlaceholders(
        text, [&](std::string_view s) { out += s; },
        [&](std::string_view name) {
            for (const MessageArg& a : args)
                if (a.name == name) {
                    out += a.value;
                    return;
                }
            // A name without an argument goes back in with its braces, so it stays visible in the
            // result.
            out += '{';
            out += name;
            out += '}';
        });
    return out;
}

std::string msg(std::string_view key, std::string_view english,
                std::initializer_list<MessageArg> args) {
    std::string_view text = english;
    // Held until the return, because text may point into this table while fillPlaceholders reads
    // it.
    const std::shared_ptr<const Table> t = currentTable();
    if (!t->empty()) {
        const auto it = t->find(messageKeyUpper(key));
        if (it != t->end() && translationFits(english, it->second)) text = it->second;
    }
    return fillPlaceholders(text, args);
}
