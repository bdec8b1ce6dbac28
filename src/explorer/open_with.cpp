#include "explorer/open_with.h"

#include <algorithm>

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

std::string valueOf(char placeholder, const Entry& e) {
    return placeholder == 'f'   ? e.path
           : placeholder == 'd' ? e.folder
           : placeholder == 'n' ? e.name
                                : e.url;
}

// One word with its placeholders filled; used tells whether it held one.
std::string fill(const std::string& word, const Entry& e, bool& used) {
    // A word that is only a placeholder is one argument that must not pass for an option.
    if (word.size() == 2 && word[0] == '%' && isPlaceholder(word[1])) {
        used = true;
        const std::string v = valueOf(word[1], e);
        return !v.empty() && v[0] == '-' ? "./" + v : v;
    }
    std::string out;
    for (size_t i = 0; i < word.size(); ++i) {
        if (word[i] != '%' || i + 1 == word.size()) {
            out += word[i];
            continue;
        }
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

// The shells whose -c takes a script, told by the last part of the program word.
enum class Shell { None, Posix, Fish };

Shell shellOf(std::string_view program) {
    static constexpr std::string_view kPosix[] = {"sh",    "bash", "dash", "zsh",   "ksh",
                                                  "ksh93", "mksh", "lksh", "pdksh", "oksh",
                                                  "ash",   "yash", "posh", "rbash"};
    const std::string_view name = pathparts::nameOf(program);
    for (std::string_view p : kPosix)
        if (name == p) return Shell::Posix;
    return name == "fish" ? Shell::Fish : Shell::None;
}

// A word of the template that the shell reads as code, from byte `from` on.
struct CodeWord {
    size_t index;
    size_t from;
};

// sh [options] -c SCRIPT [name [args]]: the script is the first word after the options, once
// a cluster of them holds "c". -o and bash's -O take the next word; so do --rcfile and
// --init-file. An index of words.size() is the path the template gets last.
std::vector<CodeWord> posixCode(const std::vector<std::string>& w, size_t shellAt) {
    bool command = false;
    size_t i = shellAt + 1;
    for (; i < w.size(); ++i) {
        const std::string& a = w[i];
        if (a == "--" || a == "-") {
            ++i;
            break;
        }
        if (a.size() < 2 || (a[0] != '-' && a[0] != '+')) break;
        if (a[0] == '-' && a[1] == '-') {
            if (a == "--rcfile" || a == "--init-file") ++i;
            continue;
        }
        if (a[0] == '-' && a.find('c') != std::string::npos) command = true;
        if (a.back() == 'o' || a.back() == 'O') ++i;
    }
    // Without a script word, the path put last is the script.
    if (command) return {{std::min(i, w.size()), 0}};
    return {};
}

// fish takes code as the argument of -c/--command and of -C/--init-command, in the next word
// or joined to the option.
std::vector<CodeWord> fishCode(const std::vector<std::string>& w, size_t shellAt) {
    std::vector<CodeWord> code;
    for (size_t i = shellAt + 1; i < w.size(); ++i) {
        const std::string& a = w[i];
        if (a.size() < 2 || a[0] != '-' || a == "--") break;
        if (a[1] == '-') {
            const size_t eq = a.find('=');
            const std::string name = a.substr(0, eq);
            const bool isCode = name == "--command" || name == "--init-command";
            if (eq != std::string::npos) {
                if (isCode) code.push_back({i, eq + 1});
            } else if (isCode || name == "--debug" || name == "--debug-output" ||
                       name == "--profile" || name == "--profile-startup" || name == "--features") {
                if (isCode) code.push_back({i + 1, 0});
                ++i;
            }
            continue;
        }
        // A cluster of short options: the first that takes an argument takes the rest.
        for (size_t k = 1; k < a.size(); ++k) {
            const char o = a[k];
            if (o != 'c' && o != 'C' && o != 'd' && o != 'o' && o != 'f') continue;
            const bool isCode = o == 'c' || o == 'C';
            if (k + 1 < a.size()) {
                if (isCode) code.push_back({i, k + 1});
            } else {
                if (isCode) code.push_back({i + 1, 0});
                ++i;
            }
            break;
        }
    }
    return code;
}

// A value as one quoted piece of text the shell never reads as code: '...' with each "'" as
// '\'' (fish also escapes "\" inside single quotes).
std::string shellQuoted(const std::string& v, Shell shell) {
    std::string q = "'";
    for (char c : v) {
        if (c == '\'')
            q += shell == Shell::Fish ? "\\'" : "'\\''";
        else if (c == '\\' && shell == Shell::Fish)
            q += "\\\\";
        else
            q += c;
    }
    return q + "'";
}

// Where a byte of a script stands, as far as quoting goes. A value can be quoted in plain
// code, in a command substitution and in '...' or "..." (they are closed around it and opened
// again); nowhere else: not inside ${...}, $((...)), `...`, $'...' or a comment.
enum class Ctx { Plain, Sub, Single, Double, Brace, Arith, Backtick, AnsiC, Comment };

struct Frame {
    Ctx ctx;
    int depth = 0;  // parentheses or braces opened inside it
};

bool startsShellWord(const std::string& out, size_t from) {
    if (out.size() == from) return true;
    const char c = out.back();
    return isBlank(c) || c == ';' || c == '&' || c == '|' || c == '(' || c == ')' || c == '<' ||
           c == '>';
}

// One word of shell code with each placeholder's value quoted for where it stands. error
// tells why a placeholder stands where no quoting is sure to hold.
// NOLINTNEXTLINE(readability-function-size): one pass over the word, its state shared
std::string fillCode(const std::string& w, size_t from, Shell shell, const Entry& e, bool& used,
                     std::string& error) {
    const bool posix = shell == Shell::Posix;
    std::string out = w.substr(0, from);
    std::vector<Frame> st{{Ctx::Plain}};
    // After a here-document or a case inside $(...), quotes and parentheses are not what they
    // seem to a reader as short as this one: no value goes in after them.
    bool lost = false;
    bool dollar = false;  // the byte before is a "$" of plain code
    auto quotable = [&] {
        if (lost) return false;
        for (const Frame& f : st)
            if (f.ctx != Ctx::Plain && f.ctx != Ctx::Sub && f.ctx != Ctx::Single &&
                f.ctx != Ctx::Double)
                return false;
        return true;
    };
    auto next = [&](size_t i) { return i + 1 < w.size() ? w[i + 1] : '\0'; };
    for (size_t i = from; i < w.size(); ++i) {
        const char c = w[i];
        const Ctx ctx = st.back().ctx;
        const bool code = ctx == Ctx::Plain || ctx == Ctx::Sub;
        if (c == '%' && next(i) == '%') {
            out += '%';
            ++i;
            dollar = false;
            continue;
        }
        if (c == '%' && isPlaceholder(next(i))) {
            used = true;
            if (!quotable()) {
                error = msg("open-with-shell-place",
                            "a name cannot be quoted there in a shell script: inside ${...}, "
                            "$((...)), `...`, $'...' or a comment, or after a here-document");
                return {};
            }
            std::string v = valueOf(w[++i], e);
            if (code && startsShellWord(out, from) && !v.empty() && v[0] == '-') v = "./" + v;
            const std::string q = shellQuoted(v, shell);
            if (code)
                out += (dollar && posix ? "\"\"" : "") + q;  // $'...' would read escapes
            else if (ctx == Ctx::Single)
                out += "'" + q + "'";
            else
                out += "\"" + q + "\"";
            dollar = false;
            continue;
        }
        const bool wordStart = startsShellWord(out, from);
        const bool afterDollar = dollar;
        dollar = false;
        out += c;
        auto take = [&] { out += w[++i]; };
        // $( $(( and ${ open their frames alike in code and between double quotes.
        auto opensExpansion = [&] {
            if (c == '$' && next(i) == '(') {
                take();
                if (posix && next(i) == '(') {
                    take();
                    st.push_back({Ctx::Arith});
                } else {
                    st.push_back({Ctx::Sub});
                }
                return true;
            }
            if (c == '$' && next(i) == '{' && posix) {
                take();
                st.push_back({Ctx::Brace});
                return true;
            }
            return false;
        };
        switch (ctx) {
            case Ctx::Plain:
            case Ctx::Sub:
            case Ctx::Brace:
            case Ctx::Arith:
                // One case per construct, so two that do the same stay two (NOLINTs below).
                if (c == '\\') {
                    if (i + 1 < w.size()) take();
                } else if (c == '\'') {
                    st.push_back({posix && afterDollar ? Ctx::AnsiC : Ctx::Single});
                } else if (c == '"') {
                    st.push_back({Ctx::Double});
                } else if (c == '#' && code && wordStart) {
                    st.push_back({Ctx::Comment});
                } else if (opensExpansion()) {
                    // its frame is on the stack
                } else if (c == '$') {
                    dollar = code;
                } else if (c == '`' && posix) {
                    st.push_back({Ctx::Backtick});
                } else if (c == '<' && next(i) == '<' && posix) {  // NOLINT(bugprone-branch-clone)
                    lost = true;
                } else if (c == '(' && !posix && code) {
                    st.push_back({Ctx::Sub});  // fish's (command)
                } else if (c == '(' && (ctx == Ctx::Sub ||
                                        ctx == Ctx::Arith)) {  // NOLINT(bugprone-branch-clone)
                    ++st.back().depth;
                } else if (c == ')' && (ctx == Ctx::Sub || ctx == Ctx::Arith)) {
                    if (st.back().depth > 0) {
                        --st.back().depth;
                    } else {
                        if (ctx == Ctx::Arith && next(i) == ')') take();
                        st.pop_back();
                    }
                } else if (c == '{' && ctx == Ctx::Brace) {
                    ++st.back().depth;
                } else if (c == '}' && ctx == Ctx::Brace) {
                    if (st.back().depth > 0)
                        --st.back().depth;
                    else
                        st.pop_back();
                } else if (posix && ctx == Ctx::Sub && wordStart && w.compare(i, 4, "case") == 0 &&
                           (i + 4 == w.size() || isBlank(w[i + 4]))) {
                    lost = true;
                }
                break;
            case Ctx::Single:
                if (c == '\\' && !posix) {
                    // fish reads a backslash before ' or another backslash here; a lone one
                    // stays a backslash, written doubled so that a quote put after it closes.
                    if (next(i) == '\\' || next(i) == '\'')
                        take();
                    else
                        out += '\\';
                } else if (c == '\'') {
                    st.pop_back();
                }
                break;
            case Ctx::Double:
                if (c == '\\') {
                    if (i + 1 < w.size()) take();
                } else if (c == '"') {
                    st.pop_back();
                } else if (opensExpansion()) {
                    // its frame is on the stack
                } else if (c == '`' && posix) {
                    st.push_back({Ctx::Backtick});
                }
                break;
            case Ctx::Backtick:
            case Ctx::AnsiC:
                if (c == '\\') {
                    if (i + 1 < w.size()) take();
                } else if (c == (ctx == Ctx::Backtick ? '`' : '\'')) {
                    st.pop_back();
                }
                break;
            case Ctx::Comment:
                if (c == '\n') st.pop_back();
                break;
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
    if (used) {
        cmd.error =
            msg("open-with-program-named", "the program must be named, not taken from the entry");
        cmd.program.clear();
        return cmd;
    }
    // A shell's script gets each value quoted for the shell, so a name is text to it, never
    // code; the words after the script are its arguments and need nothing. The shell may be
    // started through another program (env, nice, a terminal's -e).
    Shell shell = Shell::None;
    std::vector<CodeWord> code;
    for (size_t k = 0; k < words.size() && shell == Shell::None; ++k) {
        shell = shellOf(words[k]);
        if (shell != Shell::None)
            code = shell == Shell::Posix ? posixCode(words, k) : fishCode(words, k);
    }
    // The path put last when no placeholder is used is a word of its own, after the others.
    words.push_back("%f");
    for (size_t i = 1; i < words.size(); ++i) {
        if (i + 1 == words.size() && used) break;
        const auto c = std::find_if(code.begin(), code.end(),
                                    [&](const CodeWord& cw) { return cw.index == i; });
        if (c == code.end()) {
            cmd.args.push_back(fill(words[i], e, used));
            continue;
        }
        cmd.args.push_back(fillCode(words[i], c->from, shell, e, used, cmd.error));
        if (!cmd.error.empty()) {
            cmd.program.clear();
            cmd.args.clear();
            return cmd;
        }
    }
    cmd.folder = e.folder;
    return cmd;
}
