/*
 * Checks the helpers that place per-user files for a program which may run from any folder. One
 * group turns the program's path into the Exec value of a desktop entry, then installs, updates
 * and removes that entry and its icon under a data folder. The other picks where links.txt lives:
 * beside the program while that can be written, otherwise under the data folder. Each test that
 * touches the disk works in its own TempFolder, so none relies on files left by another.
 */
#include "base/user_files.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "file_bytes.h"
#include "temp_folder.h"

namespace {

TEST(MenuEntry, ExecValueQuotesThePathAsOneArgument) {
    struct Case {
        const char* path;
        std::optional<std::string> want;
    };
    // The wanted values show two layers at work. In /a/back\slash/m the quoting turns the one
    // backslash into two, and the value's own escaping turns those into four. A percent sign is
    // doubled because desktop entries use it to start field codes such as %f. Spaces and valid
    // UTF-8 need nothing beyond the quotes.
    const Case cases[] = {
        {"/opt/m/murrowen", R"("/opt/m/murrowen")"},
        {"/media/USB STICK/murrowen", R"("/media/USB STICK/murrowen")"},
        // Inside the quotes $ ` " \ take a backslash, which the value's escaping doubles.
        {"/a/$(rm x)/m", R"("/a/\\$(rm x)/m")"},
        {"/a/`b`/m", R"("/a/\\`b\\`/m")"},
        {"/a/\"q\"/m", R"("/a/\\"q\\"/m")"},
        {"/a/back\\slash/m", R"("/a/back\\\\slash/m")"},
        {"/a/100%/m", R"("/a/100%%/m")"},
        {"/a/caf\xC3\xA9/m", "\"/a/caf\xC3\xA9/m\""},
        {"/a/\xFF/m", std::nullopt},         // not UTF-8: a desktop file cannot hold it
        {"/a/\xC0\xAF/m", std::nullopt},     // an overlong form is not UTF-8 either
        {"/a/line\nbreak/m", std::nullopt},  // would start a new key
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(desktopExecValue(c.path), c.want);
    }
}

const std::string kTemplate =
    "[Desktop Entry]\nType=Application\nName=Murrowen\nExec=murrowen\nIcon=murrowen\n";

TEST(MenuEntry, InstallWritesOursUpdatesItAndRemovesIt) {
    TempFolder t;
    const std::string entry = t.path() + "/applications/murrowen.desktop";
    const std::string icon = t.path() + "/icons/hicolor/scalable/apps/murrowen.svg";
    // The applications and icon folders do not exist yet, so installing has to create them.
    MenuEntryResult r = installMenuEntry(t.path(), "/media/a b/murrowen", kTemplate, "<svg/>");
    ASSERT_TRUE(r.ok) << r.message;
    // The whole text is compared, so a lost or reordered template line fails too: only the Exec
    // value is replaced, and the X-Murrowen-Portable line is added at the end.
    EXPECT_EQ(readFile(entry),
              "[Desktop Entry]\nType=Application\nName=Murrowen\nExec=\"/media/a b/murrowen\"\n"
              "Icon=murrowen\nX-Murrowen-Portable=true\n");
    EXPECT_EQ(readFile(icon), "<svg/>");
    // The program moved: our entry follows it.
    r = installMenuEntry(t.path(), "/opt/murrowen", kTemplate, "<svg/>");
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_NE(readFile(entry).find("Exec=\"/opt/murrowen\"\n"), std::string::npos);
    r = removeMenuEntry(t.path());
    EXPECT_TRUE(r.ok) << r.message;
    EXPECT_FALSE(pathExists(entry));
    EXPECT_FALSE(pathExists(icon));
    // Nothing left to remove is no failure.
    r = removeMenuEntry(t.path());
    EXPECT_TRUE(r.ok);
    EXPECT_NE(r.message.find("No menu entry"), std::string::npos);
}

TEST(MenuEntry, AnEntrySomeoneElseWroteIsNeverReplacedOrRemoved) {
    TempFolder t;
    ::mkdir((t.path() + "/applications").c_str(), 0700);
    const std::string entry = t.path() + "/applications/murrowen.desktop";
    // Unlike an installed entry, this one carries no X-Murrowen-Portable line.
    const std::string theirs = "[Desktop Entry]\nType=Application\nName=Mine\nExec=/usr/bin/mine\n";
    writeFile(entry, theirs);
    MenuEntryResult r = installMenuEntry(t.path(), "/opt/murrowen", kTemplate, "<svg/>");
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.message.find("did not write"), std::string::npos) << r.message;
    r = removeMenuEntry(t.path());
    EXPECT_FALSE(r.ok);
    // Read after both calls, so neither the refused install nor the refused removal may have
    // changed a byte.
    EXPECT_EQ(readFile(entry), theirs);
}

TEST(MenuEntry, RefusalsSayWhy) {
    TempFolder t;
    EXPECT_FALSE(installMenuEntry("", "/opt/murrowen", kTemplate, "").ok);
    const MenuEntryResult r = installMenuEntry(t.path(), "/opt/\xFF/murrowen", kTemplate, "");
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.message.find("cannot be written into a menu entry"), std::string::npos);
    // The refusal must leave no partly written entry behind.
    EXPECT_FALSE(pathExists(t.path() + "/applications/murrowen.desktop"));
    // A file where the applications folder should be.
    writeFile(t.path() + "/applications", "x");
    EXPECT_FALSE(installMenuEntry(t.path(), "/opt/murrowen", kTemplate, "").ok);
}

TEST(LinksLocation, BesideTheProgramWhileItCanBeWritten) {
    TempFolder t;
    const std::string data = t.path() + "/data";
    EXPECT_EQ(chooseLinksLocation(t.path(), data).path, t.path() + "/links.txt");  // no file yet
    writeFile(t.path() + "/links.txt", "a^b^0^^\n");
    const LinksLocation l = chooseLinksLocation(t.path(), data);
    EXPECT_EQ(l.path, t.path() + "/links.txt");
    EXPECT_EQ(l.note, "");
    // Choosing the place beside the program must not create the data folder as a side effect.
    EXPECT_FALSE(pathExists(data));
}

TEST(LinksLocation, AReadOnlyFileMovesToTheDataHomeSeededOnceFromIt) {
    TempFolder t;
    const std::string beside = t.path() + "/links.txt";
    const std::string data = t.path() + "/data";
    writeFile(beside, "a^b^0^^\n");
    ASSERT_EQ(::chmod(beside.c_str(), 0444), 0);
    LinksLocation l = chooseLinksLocation(t.path(), data);
    EXPECT_EQ(l.path, data + "/murrowen/links.txt");
    EXPECT_NE(l.note.find(data + "/murrowen/links.txt"), std::string::npos);
    EXPECT_EQ(readFile(l.path), "a^b^0^^\n");
    // Later starts keep what was added there; the file beside is never touched.
    writeFile(l.path, "a^b^0^^\nc^d^0^^\n");
    l = chooseLinksLocation(t.path(), data);
    // Seeding again on the second call would put back the one-line copy and lose the c^d line.
    EXPECT_EQ(readFile(l.path), "a^b^0^^\nc^d^0^^\n");
    EXPECT_EQ(readFile(beside), "a^b^0^^\n");
    // With no home known there is nowhere else: the file beside, whose saves then fail.
    EXPECT_EQ(chooseLinksLocation(t.path(), "").path, beside);
}

TEST(LinksLocation, AReadOnlyFolderMovesToo) {
    TempFolder t;
    const std::string ro = t.path() + "/ro";
    ::mkdir(ro.c_str(), 0755);
    // Mounting needs privileges an ordinary test run may lack, hence the skip. The mount refuses
    // writes whatever the folder's mode bits say.
    if (::mount("tmpfs", ro.c_str(), "tmpfs", MS_RDONLY, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a read-only tmpfs here (" << std::strerror(errno) << ")";
    const std::string data = t.path() + "/data";
    // The answer is taken while the mount is up. Unmounting comes before the checks, because a
    // failed ASSERT returns at once and would leave the mount inside the temporary folder.
    const LinksLocation l = chooseLinksLocation(ro, data);
    ::umount2(ro.c_str(), MNT_DETACH);
    EXPECT_EQ(l.path, data + "/murrowen/links.txt");
    EXPECT_FALSE(pathExists(l.path));  // nothing beside to copy: the first save creates it
    struct stat st {};
    ASSERT_EQ(::stat((data + "/murrowen").c_str(), &st), 0);
    // The mask drops the file type bits, leaving the permissions: the new folder is open to its
    // owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

}  // namespace
