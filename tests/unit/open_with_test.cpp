#include "explorer/open_with.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <set>
#include <string>
#include <vector>

#include "temp_folder.h"

namespace {

using Words = std::vector<std::string>;

// Each row: a template and the words it splits into, or the error it gives.
struct SplitCase {
    const char* tmpl;
    Words words;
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

// A shell's -c script gets each value single-quoted for where it stands in the script; the
// words after the script, and the words of programs that are no shell, get it as it is.
TEST(OpenWith, ShellScriptsGetQuotedValues) {
    const std::string p = "/p/it's $(x)";
    const std::string q = "'/p/it'\\''s $(x)'";  // the path quoted
    const std::string n = "'it'\\''s $(x)'";     // the name quoted
    const std::string shellPlace =
        "a name cannot be quoted there in a shell script: inside ${...}, $((...)), `...`, "
        "$'...' or a comment, or after a here-document";
    const CommandCase cases[] = {
        {"sh -c", "sh -c 'convert %f out.png'", p, "sh", {"-c", "convert " + q + " out.png"}},
        {"by its full path, options joined",
         "/usr/bin/bash -ec 'cat %n'",
         p,
         "/usr/bin/bash",
         {"-ec", "cat " + n}},
        {"an option that takes a word",
         "dash -o errexit -c 'cat %f'",
         p,
         "dash",
         {"-o", "errexit", "-c", "cat " + q}},
        {"long options first",
         "bash --norc -c 'cat %d/%n'",
         p,
         "bash",
         {"--norc", "-c", "cat '/p'/" + n}},
        {"inside the script's double quotes",
         "sh -c 'cp \"%f\" \"x-%n\"'",
         p,
         "sh",
         {"-c", "cp \"\"" + q + "\"\" \"x-\"" + n + "\"\""}},
        {"inside the script's single quotes",
         "sh -c \"echo '<%n>'\"",
         p,
         "sh",
         {"-c", "echo '<'" + n + "'>'"}},
        {"in a command substitution in double quotes",
         "sh -c 'echo \"$(basename %f)\"'",
         p,
         "sh",
         {"-c", "echo \"$(basename " + q + ")\""}},
        {"after a closed ${...}", "sh -c 'echo ${HOME} %n'", p, "sh", {"-c", "echo ${HOME} " + n}},
        {"after a comment line",
         "sh -c '# copy it\ncat %n'",
         p,
         "sh",
         {"-c", "# copy it\ncat " + n}},
        {"after a $ a quote would start $'...'",
         "sh -c 'echo $%n'",
         "/p/a",
         "sh",
         {"-c", "echo $\"\"'a'"}},
        {"the script's arguments stay as they are",
         "sh -c 'cat \"$1\"' sh %f",
         p,
         "sh",
         {"-c", "cat \"$1\"", "sh", p}},
        {"no placeholder: the path is $0", "sh -c 'ls'", p, "sh", {"-c", "ls", p}},
        {"no script: the path put last is the script", "sh -c", p, "sh", {"-c", q}},
        {"a shell started through another program",
         "xterm -e env bash -c 'less %f'",
         p,
         "xterm",
         {"-e", "env", "bash", "-c", "less " + q}},
        {"a script file is no script", "sh %f", p, "sh", {p}},
        {"nor is a shell without -c", "bash -e %f", p, "bash", {"-e", p}},
        {"nor the code of another program",
         "python3 -c 'print(%n)'",
         p,
         "python3",
         {"-c", "print(it's $(x))"}},
        {"a leading dash starts no option",
         "sh -c 'rm %n; echo x%n'",
         "/p/-rf",
         "sh",
         {"-c", "rm './-rf'; echo x'-rf'"}},
        {"percent signs",
         "sh -c 'printf \"%%s\" %n'",
         "/p/100%",
         "sh",
         {"-c", "printf \"%s\" '100%'"}},
        {"a newline stays inside the quotes",
         "sh -c 'cat %n'",
         "/p/a\nrm -rf b",
         "sh",
         {"-c", "cat 'a\nrm -rf b'"}},
        {"fish quotes backslashes too",
         "fish -c 'cat %n'",
         "/p/a\\'b",
         "fish",
         {"-c", "cat 'a\\\\\\'b'"}},
        {"fish's --command=", "fish --command='cat %n'", "/p/a", "fish", {"--command=cat 'a'"}},
        {"fish's (command)",
         "fish -c 'echo (basename %f)'",
         "/p/a",
         "fish",
         {"-c", "echo (basename '/p/a')"}},
        {"fish, a lone backslash before a quoted value",
         "fish -c \"echo '\\\\%n'\"",
         "/p/a",
         "fish",
         {"-c", "echo '\\\\''a'''"}},
        {"inside ${...}", "sh -c 'echo ${x:-%f}'", p, "", {}, shellPlace.c_str()},
        {"inside ${...} in double quotes",
         "sh -c 'echo \"${x:-%f}\"'",
         p,
         "",
         {},
         shellPlace.c_str()},
        {"inside $((...))", "sh -c 'echo $((%n))'", p, "", {}, shellPlace.c_str()},
        {"inside backquotes", "sh -c 'echo `cat %f`'", p, "", {}, shellPlace.c_str()},
        {"inside $'...'", "sh -c \"echo $'%f'\"", p, "", {}, shellPlace.c_str()},
        {"in a comment", "sh -c 'ls # %f'", p, "", {}, shellPlace.c_str()},
        {"after a here-document", "sh -c 'cat <<E\n%f\nE'", p, "", {}, shellPlace.c_str()},
        {"after a case in $(...)",
         "sh -c 'echo \"$(case a in a) ;; esac) %f\"'",
         p,
         "",
         {},
         shellPlace.c_str()},
    };
    for (const CommandCase& c : cases) {
        const OpenWithCommand got = openWithCommand(c.tmpl, c.path);
        EXPECT_EQ(got.error, c.error) << c.what;
        EXPECT_EQ(got.program, c.program) << c.what;
        EXPECT_EQ(got.args, c.args) << c.what;
    }
}

// Starts the command as the program does (in its folder, no shell of ours), waits for it and
// gives its exit status.
int runAndWait(const OpenWithCommand& c) {
    std::vector<char*> argv{const_cast<char*>(c.program.c_str())};
    for (const std::string& a : c.args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::chdir(c.folder.c_str()) == 0) ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::set<std::string> namesIn(const std::string& folder) {
    std::set<std::string> names;
    if (DIR* d = ::opendir(folder.c_str())) {
        while (const dirent* de = ::readdir(d))
            if (std::string n = de->d_name; n != "." && n != "..") names.insert(n);
        ::closedir(d);
    }
    return names;
}

std::string nameOnly(const std::string&, const std::string& name) { return name; }
std::string nameInBrackets(const std::string&, const std::string& name) { return "[" + name + "]"; }
std::string fullPath(const std::string& folder, const std::string& name) {
    return folder + "/" + name;
}

// Hostile names through real shells: each command writes the name to "out", and nothing
// else runs (no "pwned" appears, nothing else is made).
TEST(OpenWith, HostileNamesRunThroughARealShellAsText) {
    const std::string names[] = {
        "$(touch pwned)",       "a;touch pwned;b",        "`touch pwned`",
        "x' ; touch pwned ; '", "q\" ; touch pwned ; \"", "nl\ntouch pwned",
        "back\\slash'",         "$'\\x27';touch pwned",   "it's \"a\" $HOME * ~ |cat",
    };
    struct Run {
        const char* tmpl;
        std::string (*expected)(const std::string& folder, const std::string& name);
    };
    const Run runs[] = {
        {"sh -c 'printf %s %n > out'", nameOnly},
        {"bash -c 'printf %s %n > out'", nameOnly},
        {"dash -c 'printf \"[%%s]\" %n > out'", nameInBrackets},
        {"sh -c 'printf %s \"%n\" > out'", nameOnly},
        {"sh -c \"printf %s '%n' > out\"", nameOnly},
        {"sh -c 'printf %s \"$(printf %s %n)\" > out'", nameOnly},
        {"bash -ec 'cd %d && printf %s %f > out'", fullPath},
        {"sh -c 'printf %s \"$1\" > out' sh %n", nameOnly},
    };
    int ran = 0;
    for (const Run& r : runs) {
        const std::string program(r.tmpl, std::string_view(r.tmpl).find(' '));
        if (::access(("/bin/" + program).c_str(), X_OK) != 0) continue;
        for (const std::string& name : names) {
            SCOPED_TRACE(std::string(r.tmpl) + " on " + name);
            TempFolder dir;
            const std::string path = dir.path() + "/" + name;
            ASSERT_TRUE(QFile(QString::fromStdString(path)).open(QIODevice::WriteOnly));
            const OpenWithCommand c = openWithCommand(r.tmpl, path);
            ASSERT_EQ(c.error, "");
            EXPECT_EQ(runAndWait(c), 0);
            EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{name, "out"}));
            QFile out(QString::fromStdString(dir.path() + "/out"));
            ASSERT_TRUE(out.open(QIODevice::ReadOnly));
            EXPECT_EQ(out.readAll().toStdString(), r.expected(dir.path(), name));
            ++ran;
        }
    }
    EXPECT_GE(ran, 6 * 9);  // /bin/sh at least
}

}  // namespace
