/*
 * Follows a command from its raw arguments to its effect on the links file. parseCommandLine turns
 * the arguments into an action with its operands, or into a usage error; runCommand carries the
 * result out on a model and returns an exit code and a message. Parsing is tested alone first,
 * then both together, comparing the file's lines before and after. absolutePath, which anchors
 * relative paths to the working folder, is tested by itself.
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
    // The tag after --add is optional: a following --links is read as the next option, not as the
    // tag. A file name that is not valid UTF-8, here with the byte FF, must come through
    // unchanged.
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
        // With a usage error only the message counts, so the other columns of those rows are not
        // compared.
        if (!c.error.empty()) continue;
        EXPECT_EQ(l.action, c.action);
        EXPECT_EQ(l.url, c.url);
        EXPECT_EQ(l.tag, c.tag);
        EXPECT_EQ(l.file, c.file);
        EXPECT_EQ(l.linksFile, c.links);
    }
}

TEST(CommandLine, AddRefusesWhatALineCannotHoldAndChangesNothing) {
    // All rows of the table run on this one model, so each of them must leave the file as it was
    // for the next.
    ModelFixture f({"https://a.example/^news^0^22.01.01 10:00:00^22.01.01 10:00:00"});
    const std::vector<std::string> before = f.fileLines();
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string message;
    };
    // A line break would split the record in two and a caret would start a new field, so both are
    // refused. An address that is already there, whatever its case, is no failure: the exit code
    // is 0 and nothing is written.
    const std::vector<Case> cases = {
        {{"--add", "ftp:/broken"}, 1, "Not a web address: ftp:/broken"},
        {{"--add", "https://x/\nhttps://y/"}, 1, "Not a web address: https://x/\nhttps://y/"},
        {{"--add", "https://x/", "a^b"}, 1, "A path or tag cannot contain ^"},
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
        // Needs at least two arguments in each row.
        SCOPED_TRACE(c.args[1]);
        const CommandResult r = runCommand(parseCommandLine(c.args), f.m);
        EXPECT_EQ(r.exitCode, c.code);
        EXPECT_EQ(r.message, c.message);
        EXPECT_EQ(f.fileLines(), before);
    }
    // One final line break is dropped rather than refused, unlike the one inside an address above.
    // Without a tag argument the link gets tag1.
    const CommandResult added =
        runCommand(parseCommandLine({"--add", "https://new.example/\n"}), f.m);
    EXPECT_EQ(added.exitCode, 0);
    EXPECT_TRUE(f.fileHas("https://new.example/^tag1^0^" + std::string(ModelFixture::kNow) + "^" +
                          ModelFixture::kNow));
}

// An empty path stays empty instead of turning into the working folder. The folder the tests run
// in is not known, so only the two ends of the relative result are checked.
TEST(CommandLine, AbsolutePathsStayAndRelativeOnesGainTheWorkingFolder) {
    EXPECT_EQ(absolutePath("/a/b"), "/a/b");
    EXPECT_EQ(absolutePath(""), "");
    const std::string rel = absolutePath("x.html");
    EXPECT_TRUE(rel.starts_with("/"));
    EXPECT_TRUE(rel.ends_with("/x.html"));
}

}  // namespace
