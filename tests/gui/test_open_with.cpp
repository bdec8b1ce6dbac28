// F7 to F10 in the explorer: the selected entry handed to the program of an "Open with"
// line, through the platform, which records the start; and the real start itself.
#include <fcntl.h>
#include <sys/stat.h>

#include "app/start_program.h"
#include "browser/link_painter.h"
#include "explorer_fixture.h"

namespace {

constexpr const char* kOpenWithHelpText =
    "F7-F10 = open the selected file / folder with the program of the settings Open-With-1..4";

class OpenWithWindowTest : public ExplorerWindowTest {
protected:
    QStringList helpLines() {
        form->PanelAboutMouseDown(Qt::LeftButton, {}, {1, 1});
        const QStringList lines = form->PanelMessage->MemoMessage->text().split('\n');
        form->PanelAboutMouseDown(Qt::LeftButton, {}, {1, 1});
        return lines;
    }
};

TEST_F(OpenWithWindowTest, WithoutItsLinesTheKeysDoNothing) {
    startWithTree();
    openRoot();
    const QImage before = form->PanelFiles->ImageFiles->image().copy();
    for (int k : {Qt::Key_F7, Qt::Key_F8, Qt::Key_F9, Qt::Key_F10}) key(k);
    EXPECT_TRUE(platform.startedPrograms.empty());
    EXPECT_EQ(form->PanelFiles->ImageFiles->image(), before);
    EXPECT_FALSE(helpLines().contains(kOpenWithHelpText));
}

TEST_F(OpenWithWindowTest, EachKeyStartsItsProgramOnTheSelectedEntry) {
    makeFolder("");
    makeFile("-rf", 3);
    makeFile("my $(photo).png", 3);
    startWithTree({"gimp %f^-settings-Open-With-1^^^", "^-settings-Open-With-2^^^",
                   "'/opt/my tools/rm' -i %n^-settings-Open-With-3^^^"});
    openRoot();
    // Only while the explorer shows.
    form->PanelFiles->hide();
    key(Qt::Key_F7);
    EXPECT_TRUE(platform.startedPrograms.empty());
    openRoot();

    clickEntry("my $(photo).png", Qt::LeftButton);
    key(Qt::Key_F7);
    ASSERT_EQ(platform.startedPrograms.size(), 1u);
    EXPECT_EQ(platform.startedPrograms[0].program, "gimp");
    EXPECT_EQ(platform.startedPrograms[0].args,
              std::vector<std::string>{root + "/my $(photo).png"});
    EXPECT_EQ(platform.startedPrograms[0].folder, root);

    clickEntry("-rf", Qt::LeftButton);
    key(Qt::Key_F9);
    ASSERT_EQ(platform.startedPrograms.size(), 2u);
    EXPECT_EQ(platform.startedPrograms[1].program, "/opt/my tools/rm");
    EXPECT_EQ(platform.startedPrograms[1].args, (std::vector<std::string>{"-i", "./-rf"}));

    // An empty line and a missing one say what to do; nothing starts.
    key(Qt::Key_F8);
    EXPECT_TRUE(
        bannerShows("F8: no program yet; write one like  gimp %f  into -settings-Open-With-2"));
    key(Qt::Key_F10);
    EXPECT_TRUE(
        bannerShows("F10: no program yet; write one like  gimp %f  into -settings-Open-With-4"));
    EXPECT_EQ(platform.startedPrograms.size(), 2u);

    // A program that cannot start says why.
    platform.startFailure = "No such file or directory";
    key(Qt::Key_F7);
    EXPECT_TRUE(bannerShows("Cannot start gimp: No such file or directory"));

    const QStringList help = helpLines();
    const qsizetype at = help.indexOf(kOpenWithHelpText);
    ASSERT_GT(at, 0);
    EXPECT_EQ(help[at - 1], "Alt+Z = move file");
}

TEST_F(OpenWithWindowTest, ABrokenTemplateIsNamedAndStartsNothing) {
    startWithTree({"gimp '%f^-settings-Open-With-1^^^", "%f^-settings-Open-With-2^^^"});
    openRoot();
    key(Qt::Key_F7);
    EXPECT_TRUE(bannerShows("F7: -settings-Open-With-1: a single quote is not closed"));
    key(Qt::Key_F8);
    EXPECT_TRUE(bannerShows(
        "F8: -settings-Open-With-2: the program must be named, not taken from the entry"));
    EXPECT_TRUE(platform.startedPrograms.empty());
}

// The real start: a shell script (named by the test, never built from a file name) writes
// its arguments into a pipe the test reads; the read waits for the writer, so no clock.
TEST(StartProgram, ArgumentsArriveAsBytesInTheFolderGiven) {
    QTemporaryDir dir;
    const std::string root = dir.path().toStdString();
    const std::string fifo = root + "/args";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::vector<std::string> args = {
        "sh",    "-c",       "pwd > where; printf '%s\\0' \"$@\" > args",
        "sh",    "-rf",      "a b",
        "$(id)", "\xff\xfe", "it's \"q\""};
    EXPECT_EQ(startDetachedProgram("/bin/sh", {args.begin() + 1, args.end()}, root), "");
    const int fd = ::open(fifo.c_str(), O_RDONLY);  // waits for the script to open it
    ASSERT_GE(fd, 0);
    std::string got;
    char buf[256];
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) got.append(buf, size_t(n));
    ::close(fd);
    std::string expected;
    for (size_t i = 4; i < args.size(); ++i) expected += args[i] + '\0';
    EXPECT_EQ(got, expected);
    std::ifstream where(root + "/where");
    std::string line;
    std::getline(where, line);
    EXPECT_EQ(line, root);

    EXPECT_EQ(startDetachedProgram("no-such-program-here", {}, root), "No such file or directory");
    EXPECT_EQ(startDetachedProgram(root, {}, root), "Permission denied");  // a folder
}

}  // namespace
