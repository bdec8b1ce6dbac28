/*
 * Drives the command line in two stages: parseCommandLine turns arguments into an action, its
 * texts and a usage error, and runCommand carries that out on a browser model and returns an exit
 * code and a message. The first test reads the parsed fields alone; the next two pass the parsed
 * result on to a model fixture and look at the lines it stored. A stored line is a row of fields
 * joined by carets: address, tag, a number and two dates. The last test takes absolutePath by
 * itself.
 */
#include "browser/command_line.h"

#include <gtest/gtest.h>

#include "model_fixture.h"

namespace {

using A = CommandLine::Action;

TEST(CommandLine, ReadsEachCommand) {
    struct Case {
        std::vector<std::string> args;
        A action;
        std::string url, tag, file, links, error;
    };
    // --links goes along with a command, while a second command is an error that names the later
    // one: --install-menu-entry --remove-menu-entry reports --remove-menu-entry. After an address,
    // --links is read as the option and not as the tag.
    const std::vector<Case> cases = {
        {{}, A::Window, "", "", "", "", ""},
        {{"--links", "/x/l.txt"}, A::Window, "", "", "", "/x/l.txt", ""},
        {{"--add", "https://a/"}, A::Add, "https://a/", "", "", "", ""},
        {{"--add", "https://a/", "my tag", "--links", "l.txt"},
         A::Add,
         "https://a/",
         "my tag",
         "",
         "l.txt",
         ""},
        {{"--add", "https://a/", "--links", "l.txt"}, A::Add, "https://a/", "", "", "l.txt", ""},
        {{"--import", "b.html"}, A::Import, "", "", "b.html", "", ""},
        {{"--export", "\xFF.html"}, A::Export, "", "", "\xFF.html", "", ""},
        {{"--help"}, A::Help, "", "", "", "", ""},
        {{"--version"}, A::Version, "", "", "", "", ""},
        {{"--install-menu-entry"}, A::InstallMenuEntry, "", "", "", "", ""},
        {{"--remove-menu-entry", "--links", "l.txt"}, A::RemoveMenuEntry, "", "", "", "l.txt", ""},
        {{"--install-menu-entry", "--remove-menu-entry"},
         A::RemoveMenuEntry,
         "",
         "",
         "",
         "",
         "Only one command at a time: --remove-menu-entry"},
        {{"--add"}, A::Add, "", "", "", "", "--add needs an address"},
        {{"--import", ""}, A::Import, "", "", "", "", "--import needs a file"},
        {{"--links"}, A::Window, "", "", "", "", "--links needs a file"},
        {{"--bogus"}, A::Window, "", "", "", "", "Unknown argument: --bogus"},
        {{"--import", "a", "--export", "b"},
         A::Export,
         "",
         "",
         "b",
         "",
         "Only one command at a time: --export"},
    };
    for (const Case& c : cases) {
        std::string joined;
        for (const std::string& a : c.args) joined += a + " ";
        SCOPED_TRACE(joined);
        const CommandLine l = parseCommandLine(c.args);
        EXPECT_EQ(l.usageError, c.error);
        // A row with an expected error is compared by its error text alone, so its action, address
        // and file columns are not checked.
        if (!c.error.empty()) continue;
        EXPECT_EQ(l.action, c.action);
        EXPECT_EQ(l.url, c.url);
        EXPECT_EQ(l.tag, c.tag);
        EXPECT_EQ(l.file, c.file);
        EXPECT_EQ(l.linksFile, c.links);
    }
}

TEST(CommandLine, AddRefusesWhatALineCannotHoldAndChangesNothing) {
    ModelFixture f({"https://a.example/^news^0^22.01.01 10:00:00^22.01.01 10:00:00"});
    const std::vector<std::string> before = f.fileLines();
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string message;
    };
    const std::vector<Case> cases = {
        {{"--add", "ftp:/broken"}, 1, "Not a web address: ftp:/broken"},
        {{"--add", "https://x/\nhttps://y/"}, 1, "Not a web address: https://x/\nhttps://y/"},
        {{"--add", "https://x/", "\t.dir\n"},
         1,
         "That tag would make it a settings, folder or note line: .dir"},
        {{"--add", "https://x/", "-settings-Font-Size"},
         1,
         "That tag would make it a settings, folder or note line: -settings-Font-Size"},
        {{"--add", "https://x/", ".dir"},
         1,
         "That tag would make it a settings, folder or note line: .dir"},
        {{"--add", "HTTPS://A.EXAMPLE/"}, 0, "Already present: HTTPS://A.EXAMPLE/"},
        {{"--import", f.dir.filePath("missing.html").toStdString()},
         1,
         f.dir.filePath("missing.html").toStdString() + ": No such file"},
    };
    for (const Case& c : cases) {
        // Each row has at least two arguments, which this index relies on.
        SCOPED_TRACE(c.args[1]);
        const CommandResult r = runCommand(parseCommandLine(c.args), f.m);
        EXPECT_EQ(r.exitCode, c.code);
        EXPECT_EQ(r.message, c.message);
        // Compared after each row, so a command that wrote something is caught in its own row.
        EXPECT_EQ(f.fileLines(), before);
    }
    // A line break at the end of the address is dropped and the address is added, while one in the
    // middle was refused above. Without a tag argument the line gets tag1.
    const CommandResult added =
        runCommand(parseCommandLine({"--add", "https://new.example/\n"}), f.m);
    EXPECT_EQ(added.exitCode, 0);
    EXPECT_TRUE(f.fileHas("https://new.example/^tag1^0^" + std::string(ModelFixture::kNow) + "^" +
                          ModelFixture::kNow));
}

// A script's Tag is made fit as an imported one is: nothing it holds is refused, nothing
// absurdly long is kept, and no cut splits a character.
TEST(CommandLine, AddMakesATagFitAsAnImportDoes) {
    ModelFixture f({"https://a.example/^news^0^22.01.01 10:00:00^22.01.01 10:00:00"});
    std::string accents;
    for (int i = 0; i < 3000; ++i) accents += "\xC3\xA9";
    auto repeat = [](const std::string& s, int n) {
        std::string out;
        for (int i = 0; i < n; ++i) out += s;
        return out;
    };
    struct Case {
        const char* name;
        std::string given, stored;
    };
    // The cuts between characters work out like this: x plus 511 two-byte accents is 1,023 bytes,
    // and one more accent would end at 1,025, past 1,024. For the whole Tag, 3 bytes plus 2,046
    // accents is 4,095, and one more would end at 4,097, past 4,096.
    const std::vector<Case> cases = {
        {"a 120 KB Tag keeps its first 1,024 bytes", std::string(120 << 10, 'x'),
         std::string(1024, 'x')},
        {"the title is cut, its folders and tags stay", std::string(2000, 'x') + " /Work #rust",
         std::string(1024, 'x') + " /Work #rust"},
        {"a cut ends before a character it would split", "x" + accents,
         "x" + repeat("\xC3\xA9", 511)},
        {"the whole Tag is cut at 4,096 bytes", "t /" + accents, "t /" + repeat("\xC3\xA9", 2046)},
        {"the caret becomes its look-alike", "2^10 /a^b",
         "2\xCB\x86"
         "10 /a\xCB\x86"
         "b"},
        {"control characters become single spaces",
         "a\tb\r\nc\x01\x7F d\xC2\x85"
         "e",
         "a b c d e"},
        {"nothing left gives the captured Tag", " \t\x01 ", "tag1"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new address per row, because a repeated one would be answered with Already present
        // instead of Added.
        const std::string url = "https://fit" + std::to_string(n++) + ".example/";
        const CommandResult r = runCommand(parseCommandLine({"--add", url, c.given}), f.m);
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.message, "Added " + url);
        EXPECT_TRUE(f.fileHas(url + "^" + c.stored + "^0^" + ModelFixture::kNow + "^" +
                              ModelFixture::kNow));
    }
}

TEST(CommandLine, AbsolutePathsStayAndRelativeOnesGainTheWorkingFolder) {
    EXPECT_EQ(absolutePath("/a/b"), "/a/b");
    EXPECT_EQ(absolutePath(""), "");
    // The working folder differs between runs, so just the two ends of the result are checked.
    const std::string rel = absolutePath("x.html");
    EXPECT_TRUE(rel.starts_with("/"));
    EXPECT_TRUE(rel.ends_with("/x.html"));
}

}  // namespace
