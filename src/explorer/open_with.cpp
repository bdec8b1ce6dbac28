/*
 * Turns a command template and an entry's path into a program, its arguments and a start folder,
 * and starts nothing itself. openWithCommand has splitTemplate cut the words, then passes them one
 * by one through fill, so bytes of a path are never read as quotes or blanks. Failure is carried
 * by the error text alone, which openWithCommand checks before using the words. A single used flag
 * runs through the fill calls and decides whether the path still has to be appended.
 */
#include "explorer/open_with.h"

#include "base/message.h"
#include "text/byte_codes.h"

#include "base/path_parts.h"

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// "%" is left out because "%%" stands for no value of the entry: such a word goes through the loop
// in fill.
bool isPlaceholder(char c) { return c == 'f' || c == 'd' || c == 'n' || c == 'u'; }

// "file://" and the path, every byte but the unreserved ones and "/" percent-encoded.
std::string fileAddress(std::string_view path) {
    std::string url = "file://";
    text::appendPercentEncoded(path, url);
    return url;
}

struct Entry {
    std::string path, folder, name, url;
};

// One word with its placeholders filled; used tells whether it held one.
std::string fill(const std::string& word, const Entry& e, bool& used) {
    // A word that is only a placeholder is one argument that must not pass for an option.
    if (word.size() == 2 && word[0] == '%' && isPlaceholder(word[1])) {
        used = true;
        const std::string& v = word[1] == 'f'   ? e.path
                               : word[1] == 'd' ? e.folder
                               : word[1] == 'n' ? e.name
                                                : e.url;
        return !v.empty() && v[0] == '-' ? "./" + v : v;
    }
    std::string out;
    for (size_t i = 0; i < word.size(); ++i) {
        // A "%" that ends the word is kept, so "50%" stays "50%", and reading the next byte below
        // stays in range.
        if (word[i] != '%' || i + 1 == word.size()) {
            out += word[i];
            continue;
        }
        // Steps over the byte after "%", so "%%f" gives "%f". Filled-in values go to out and are
        // not scanned again: a path holding "%n" keeps it.
        const char c = word[++i];
        switch (c) {
            case 'f':
                out += e.path;
                used = true;
                break;
            case 'd':
                out += e.folder;
                used = true;
                break;
            case 'n':
                out += e.name;
                used = true;
                break;
            case 'u':
                out += e.url;
                used = true;
                break;
            case '%':
                out += '%';
                break;
            default:
                out += '%';
                out += c;
                break;  // not ours: left as written
        }
    }
    return out;
}

}  // namespace

std::string openWithKey(int n) { return "-settings-Open-With-" + std::to_string(n); }

std::vector<std::string> splitTemplate(std::string_view t, std::string& error) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;  // "" is a word too
    error.clear();
    for (size_t i = 0; i < t.size(); ++i) {
        const char c = t[i];
        if (isBlank(c)) {
            if (inWord) words.push_back(std::move(word));
            // Needed after the move above, which leaves word with an unspecified value.
            word.clear();
            inWord = false;
            continue;
        }
        // Set before the quotes are looked at, so '' counts as an empty word. Only a blank ends a
        // word: a"b c"d is the one word ab cd.
        inWord = true;
        if (c == '\\') {
            if (++i == t.size()) {
                error = msg("open-with-backslash", "a backslash at the end");
                return {};
            }
            word += t[i];
        } else if (c == '\'') {
            const size_t end = t.find('\'', i + 1);
            if (end == std::string_view::npos) {
                error = msg("open-with-single-quote", "a single quote is not closed");
                return {};
            }
            word.append(t.substr(i + 1, end - i - 1));
            // Stops on the closing quote; the loop's own ++i then steps past it.
            i = end;
        } else if (c == '"') {
            for (++i;; ++i) {
                if (i == t.size()) {
                    error = msg("open-with-double-quote", "a double quote is not closed");
                    return {};
                }
                if (t[i] == '"') break;
                // Before any other byte the backslash itself is kept: "a\n" in double quotes stays
                // a, backslash, n.
                if (t[i] == '\\' && i + 1 < t.size() &&
                    (t[i + 1] == '"' || t[i + 1] == '\\' || t[i + 1] == '$' || t[i + 1] == '`'))
                    ++i;
                word += t[i];
            }
        } else {
            word += c;
        }
    }
    if (inWord) words.push_back(std::move(word));
    return words;
}

OpenWithCommand openWithCommand(std::string_view tmpl, const std::string& path) {
    OpenWithCommand cmd;
    std::vector<std::string> words = splitTemplate(tmpl, cmd.error);
    if (!cmd.error.empty()) return cmd;
    // The second test catches a template that begins with an empty quoted word.
    if (words.empty() || words[0].empty()) {
        cmd.error = msg("open-with-no-program", "no program is named");
        return cmd;
    }
    Entry e;
    e.path = path;
    e.folder = std::string(pathparts::withoutTrailingSeparator(pathparts::folderOf(path)));
    if (e.folder.empty()) e.folder = "/";
    e.name = std::string(pathparts::nameOf(path));
    e.url = fileAddress(path);
    bool used = false;
    // The program is the user's own word: an entry's name never decides what runs.
    cmd.program = fill(words[0], e, used);
    // Returning here also means used is false when the arguments are filled.
    if (used) {
        cmd.error =
            msg("open-with-program-named", "the program must be named, not taken from the entry");
        cmd.program.clear();
        return cmd;
    }
    for (size_t i = 1; i < words.size(); ++i) cmd.args.push_back(fill(words[i], e, used));
    // "gimp" with /a/b.png gets that path as its argument; going through fill keeps the "./" rule
    // for it.
    if (!used) cmd.args.push_back(fill("%f", e, used));
    cmd.folder = e.folder;
    return cmd;
}
