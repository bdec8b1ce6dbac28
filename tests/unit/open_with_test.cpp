/*
 * Checks how a command template and a selected entry's path become a program, a list of arguments
 * and a working folder without a shell taking part. The first suite covers splitTemplate alone,
 * which cuts the template into words and reports malformed quoting. The second covers
 * openWithCommand, whose placeholders %f, %n, %d and %u take their values from the path. Both
 * suites are tables of exact expected results, so an extra, missing or split word fails the row.
 */
#include "explorer/open_with.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Words = std::vector<std::string>;

// Each row: a template and the words it splits into, or the error it gives.
struct SplitCase {
    const char* tmpl;
    Words words;
    // Rows that succeed rely on this default, so success has to be reported as an empty error.
    // Rows that fail expect no words at all, even where an earlier word such as echo was already
    // complete.
    const char* error = "";
};

TEST(OpenWith, SplitTable) {
    const SplitCase cases[] = {
        {"gimp %f", {"gimp", "%f"}},
        {"  code\t--goto   %f  ", {"code", "--goto", "%f"}},
        {"'my editor' %f", {"my editor", "%f"}},
        {"\"my editor\" \"%f\"", {"my editor", "%f"}},
        {"a\\ b c", {"a b", "c"}},
        {"echo 'it''s'", {"echo", "its"}},  // quoted pieces join into one word
        {"echo \"say \\\"hi\\\" \\\\ \\$HOME \\`x\\` \\n\"",
         {"echo", "say \"hi\" \\ $HOME `x` \\n"}},
        {"echo '$(rm -rf ~)' `date` $HOME ~ *",
         {"echo", "$(rm -rf ~)", "`date`", "$HOME", "~", "*"}},
        {"echo \"\" ''", {"echo", "", ""}},  // empty quotes are empty words
        {"echo 'a\"b' \"c'd\"", {"echo", "a\"b", "c'd"}},
        {"prog --opt=%f;ls", {"prog", "--opt=%f;ls"}},  // no shell: ";" is a byte like others
        {"", {}},
        {"   ", {}},
        {"echo 'open", {}, "a single quote is not closed"},
        {"echo \"open", {}, "a double quote is not closed"},
        {"echo \"ends \\\"", {}, "a double quote is not closed"},
        {"echo tail\\", {}, "a backslash at the end"},
    };
    for (const SplitCase& c : cases) {
        // Starts non-empty so that a row without an error passes only if splitTemplate clears the
        // string itself. A caller may therefore reuse one string for several calls.
        std::string error = "stale";
        EXPECT_EQ(splitTemplate(c.tmpl, error), c.words) << c.tmpl;
        EXPECT_EQ(error, c.error) << c.tmpl;
    }
}

// Each row: a template, the selected entry, then the program and arguments, or the error.
struct CommandCase {
    // Names the row in a failure message, because many rows share the template "gimp %f" and could
    // not be told apart by it.
    const char* what;
    const char* tmpl;
    std::string path;
    // Stays empty, like args, in each row that expects an error, so a refused template leaves
    // nothing that could be started.
    std::string program;
    Words args;
    const char* error = "";
};

TEST(OpenWith, HostileNamesStayOneArgument) {
    // The dash rule looks at the filled word, not at the name. For /p/-- the word %n would become
    // "--", which a program reads as an option, so "./--" is expected. In x%n the same kind of
    // name gives x-rf, which starts with x and needs no prefix. A template without a placeholder
    // gets the path as an extra last argument, and a lone % does not count as one.
    const CommandCase cases[] = {
        {"plain", "gimp %f", "/p/a.png", "gimp", {"/p/a.png"}},
        {"spaces", "gimp %f", "/p/my holiday photo.png", "gimp", {"/p/my holiday photo.png"}},
        {"quotes", "gimp %f", "/p/it's \"x\".png", "gimp", {"/p/it's \"x\".png"}},
        {"command substitution", "gimp %f", "/p/$(rm -rf ~).png", "gimp", {"/p/$(rm -rf ~).png"}},
        {"backticks and semicolon", "gimp %f", "/p/`id`;ls", "gimp", {"/p/`id`;ls"}},
        {"newline and tab", "gimp %f", "/p/a\nb\tc", "gimp", {"/p/a\nb\tc"}},
        {"not UTF-8", "gimp %f", "/p/\xff\xfe.png", "gimp", {"/p/\xff\xfe.png"}},
        {"a percent in the name is not a placeholder",
         "gimp %f",
         "/p/100%f.png",
         "gimp",
         {"/p/100%f.png"}},
        {"quoted placeholder", "code --goto \"%f\"", "/p/a b", "code", {"--goto", "/p/a b"}},
        {"inside a word", "prog --file=%f", "/p/-x y", "prog", {"--file=/p/-x y"}},
        {"name alone starting with -", "rm %n", "/p/-rf", "rm", {"./-rf"}},
        {"name alone that is --", "cat %n", "/p/--", "cat", {"./--"}},
        {"name inside a word keeps its dash", "prog x%n", "/p/-rf", "prog", {"x-rf"}},
        {"folder and name", "prog %d %n", "/p/q/a.txt", "prog", {"/p/q", "a.txt"}},
        {"folder of an entry at the root", "prog %d", "/a.txt", "prog", {"/"}},
        {"a folder as the entry", "prog %f", "/p/sub", "prog", {"/p/sub"}},
        {"address percent-encoded from the bytes",
         "browser %u",
         "/p/a b%\xff.html",
         "browser",
         {"file:///p/a%20b%25%FF.html"}},
        {"no placeholder: the path goes last", "xdg-open", "/p/a b", "xdg-open", {"/p/a b"}},
        {"no placeholder after options", "prog -v --", "/p/x", "prog", {"-v", "--", "/p/x"}},
        {"%% is a percent, unknown ones stay",
         "prog 50%% %x %f",
         "/p/a",
         "prog",
         {"50%", "%x", "/p/a"}},
        {"a lone % at the end", "prog %", "/p/a", "prog", {"%", "/p/a"}},
        {"the program is never taken from the entry",
         "%f --help",
         "/p/evil",
         "",
         {},
         "the program must be named, not taken from the entry"},
        {"nor built from it",
         "/opt/%n",
         "/p/evil",
         "",
         {},
         "the program must be named, not taken from the entry"},
        {"empty", "   ", "/p/a", "", {}, "no program is named"},
        {"an empty program word", "'' %f", "/p/a", "", {}, "no program is named"},
        {"unclosed quote", "gimp '%f", "/p/a", "", {}, "a single quote is not closed"},
    };
    for (const CommandCase& c : cases) {
        const OpenWithCommand got = openWithCommand(c.tmpl, c.path);
        EXPECT_EQ(got.error, c.error) << c.what;
        EXPECT_EQ(got.program, c.program) << c.what;
        EXPECT_EQ(got.args, c.args) << c.what;
        // The folder is required only where a command results; for refused rows the test leaves it
        // open.
        if (got.error.empty()) {
            EXPECT_FALSE(got.folder.empty()) << c.what;
        }
    }
    // The folder is the one that holds the entry, and it is set although this template has no %d.
    EXPECT_EQ(openWithCommand("gimp %f", "/p/q/a.png").folder, "/p/q");
    EXPECT_EQ(openWithKey(3), "-settings-Open-With-3");
}

}  // namespace
