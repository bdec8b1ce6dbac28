/*
 * Checks how links.txt is split, loaded and saved, first through the file functions and then
 * through BrowserModel. The fixture tests work in a temporary folder: they put known bytes or an
 * obstacle there, load or save, and compare what is left, be it bytes, permission bits or stray
 * names. Failures are forced by a folder in the file's place, a mode that forbids reading, a size
 * limit in a child process and a missing folder. The save functions return an error text, so an
 * empty string means success.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QDir>
#include <QTemporaryDir>
#include <csignal>
#include <fstream>
#include <sstream>

#include "browser/browser_model.h"
#include "child_process.h"
#include "link_file_lines.h"
#include "links/file_pieces.h"
#include "links/link_file.h"
#include "links/link_list.h"

namespace {

bool exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// Gives the twelve permission bits without the file type, or 0 when stat fails, because st starts
// zeroed.
mode_t modeOf(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

// Names in the folder other than links.txt: a save must never leave a temporary file behind.
QStringList strayFiles(const QTemporaryDir& dir) {
    // Hidden is asked for because QDir otherwise leaves out dot files, and a leftover temporary
    // file could be one.
    QStringList names = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    names.removeAll("links.txt");
    return names;
}

class LinkFileTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    std::string file() const { return linkFilePathIn(dir.path().toStdString()); }
    QTemporaryDir dir;
};

TEST(LinkFilePath, BesideTheFolder) {
    EXPECT_EQ(linkFilePathIn("/opt/m"), "/opt/m/links.txt");
    EXPECT_EQ(linkFilePathIn("/opt/m/"), "/opt/m/links.txt");
}

// An LF, a CR LF pair or a lone CR ends a line, and a line end that closes the content opens no
// further line: "a\n" is one line, "a\n\n" is two.
TEST(LinkFileSplit, AllThreeLineEnds) {
    const struct {
        std::string content;
        std::vector<std::string> want;
    } cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\n", {"a"}},
        {"a\nb", {"a", "b"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\rb\r", {"a", "b"}},
        {"a\n\nb", {"a", "", "b"}},
        {"a\r\r\nb", {"a", "", "b"}},  // lone CR, then CR LF
        {"a\n\r\nb", {"a", "", "b"}},
        {"\n", {""}},
        {"a\n\n", {"a", ""}},
    };
    for (const auto& c : cases) {
        LinkList l;
        l.assignContent(BigString(c.content));
        EXPECT_EQ(l.copyLines(), c.want) << c.content;
        // The merge reads another writer's file with the same splitter.
        const FileLines theirs(c.content);
        std::vector<std::string> split;
        for (int i = 0; i < theirs.size(); ++i) split.emplace_back(theirs.line(i));
        EXPECT_EQ(split, c.want) << c.content;
    }
}

TEST_F(LinkFileTest, PiecesOfAnySizeAreWrittenInOrder) {
    // Around the writer's one-megabyte buffer: pieces that fill it, overflow it and skip it.
    const size_t mb = size_t{1} << 20;
    // Each piece has its own letter, so a swapped or lost piece shows. One byte and then 1 MB less
    // one fill the buffer exactly, 2 bytes plus 1 MB run past it, and 3 MB and 5 bytes exceed it
    // alone.
    std::vector<std::string> pieces;
    for (size_t n : {size_t{0}, size_t{1}, mb - 1, size_t{2}, mb, 3 * mb + 5, size_t{7}})
        pieces.push_back(std::string(n, char('a' + pieces.size())));
    std::string want;
    for (const std::string& p : pieces) want += p;
    const std::string error = writeFileAtomically(file(), [&](const PutPiece& put) {
        for (const std::string& p : pieces)
            if (!put(p)) return false;
        return true;
    });
    ASSERT_EQ(error, "");
    EXPECT_EQ(readBytes(file()), want);
    EXPECT_TRUE(strayFiles(dir).isEmpty());
}

TEST_F(LinkFileTest, ContentThatStopsHalfWayLeavesOldFileIntact) {
    const std::string before = "old^a\n";
    writeBytes(file(), before);
    // The callback first puts 3 MB and only then returns false, so the stop comes when content has
    // already been handed over.
    const std::string error = writeFileAtomically(
        file(), [](const PutPiece& put) { return put(std::string(3 << 20, 'x')) && false; });
    EXPECT_NE(error, "");
    EXPECT_EQ(readBytes(file()), before);
    EXPECT_TRUE(strayFiles(dir).isEmpty()) << strayFiles(dir).join(",").toStdString();
}

TEST_F(LinkFileTest, RoundTripKeepsEveryByteOnlyLineEndsChange) {
    const std::vector<std::string> lines = {
        "https://a.example^tag1^0^22.05.27 14:03:09^22.05.27 14:03:09",
        "p^t^1^da^dm^six^seven",                  // seven fields survive
        "#1E2227^-settings-Color-Main",           // came with CR LF
        "lone^cr",                                // came with a lone CR
        std::string("bad\xff\xfe utf8 \xc3(^x"),  // invalid UTF-8 bytes
        "",                                       // empty line
        "\"quoted path^.dir",
        "straße привет^tag",
        "last line without end",
    };
    // Lines end in LF, CR LF or a lone CR, and the last has no end. The save gives each an LF, so
    // want differs from this text in its line ends alone.
    const std::string original = lines[0] + "\n" + lines[1] + "\n" + lines[2] + "\r\n" + lines[3] +
                                 "\r" + lines[4] + "\n" + lines[5] + "\n" + lines[6] + "\r\n" +
                                 lines[7] + "\n" + lines[8];
    writeBytes(file(), original);

    const LoadedLines r = loadLines(file());
    ASSERT_EQ(r.status, LoadResult::Loaded) << r.error;
    EXPECT_EQ(r.lines, lines);

    ASSERT_EQ(saveLines(file(), r.lines), "");
    std::string want;
    for (const auto& l : lines) want += l + "\n";
    EXPECT_EQ(readBytes(file()), want);
    EXPECT_TRUE(strayFiles(dir).isEmpty()) << strayFiles(dir).join(",").toStdString();

    // A second round changes nothing.
    const LoadedLines again = loadLines(file());
    ASSERT_EQ(again.status, LoadResult::Loaded);
    EXPECT_EQ(again.lines, lines);
}

TEST_F(LinkFileTest, MissingFileIsNotAnErrorAndIsNotCreated) {
    const LoadedLines r = loadLines(file());
    EXPECT_EQ(r.status, LoadResult::Missing);
    EXPECT_TRUE(r.lines.empty());
    EXPECT_FALSE(exists(file()));

    BrowserModel m;
    m.hooks.random = [] { return 7; };
    m.linkFilePath = file();
    EXPECT_TRUE(m.loadLinks());
    EXPECT_TRUE(m.links.empty());
    EXPECT_FALSE(exists(file()));
}

TEST_F(LinkFileTest, UnreadableFileFails) {
    // A folder in the file's place cannot be read, even by root.
    ASSERT_TRUE(QDir(dir.path()).mkdir("links.txt"));
    const LoadedLines r = loadLines(file());
    EXPECT_EQ(r.status, LoadResult::Failed);
    EXPECT_FALSE(r.error.empty());

    BrowserModel m;
    m.linkFilePath = file();
    // One line is set beforehand, so a load that cleared the list before failing would show.
    m.links.assign({"kept^x"});
    EXPECT_FALSE(m.loadLinks());
    EXPECT_FALSE(m.lastError.empty());
    EXPECT_EQ(m.links.size(), 1);  // memory keeps its state
}

TEST_F(LinkFileTest, UnreadableByPermissions) {
    writeBytes(file(), "a^b\n");
    ::chmod(file().c_str(), 0);
    ::chmod(dir.path().toStdString().c_str(), 0755);
    const std::string path = file();
    // Root can read a file whatever its mode, so the check runs as an ordinary user. The folder is
    // opened to 0755 so that the file's own mode is what refuses the read. The function gives an
    // empty string when the load failed with a reason.
    EXPECT_EQ(asOrdinaryUser([path] {
                  const LoadedLines r = loadLines(path);
                  if (r.status != LoadResult::Failed) return std::string("read it");
                  return r.error.empty() ? std::string("no reason given") : std::string();
              }),
              "");
}

TEST_F(LinkFileTest, EmptyListIsNeverWritten) {
    const std::string before = "only line^tag^0^^\n";
    writeBytes(file(), before);
    BrowserModel m;
    m.linkFilePath = file();
    m.memoPath = "p";
    m.memoTag = "t";
    // The model's list is empty here, because nothing was loaded. The save reports success yet
    // leaves the file alone, so an empty list cannot wipe stored lines.
    EXPECT_TRUE(m.saveLinks());
    EXPECT_EQ(readBytes(file()), before);
    EXPECT_EQ(m.memoPath, "");  // the editor boxes are emptied all the same
    EXPECT_EQ(m.memoTag, "");

    // Nor is a file created for it.
    ASSERT_TRUE(QFile::remove(QString::fromStdString(file())));
    EXPECT_TRUE(m.saveLinks());
    EXPECT_FALSE(exists(file()));
}

TEST_F(LinkFileTest, SuccessfulSaveKeepsPermissionBits) {
    for (mode_t mode : {mode_t(0600), mode_t(0640), mode_t(0664)}) {
        writeBytes(file(), "old\n");
        // chmod sets the exact mode, unaffected by the umask, and each round needs its own.
        ASSERT_EQ(::chmod(file().c_str(), mode), 0);
        ASSERT_EQ(saveLines(file(), {"new^x"}), "");
        EXPECT_EQ(modeOf(file()), mode);
        EXPECT_EQ(readBytes(file()), "new^x\n");
    }
}

TEST_F(LinkFileTest, SaveFailingHalfWayLeavesOldFileIntact) {
    const std::string before = "old line one^a\r\nold line two^b\n";
    writeBytes(file(), before);
    ASSERT_EQ(::chmod(file().c_str(), 0640), 0);
    // 2000 lines of 104 bytes and an LF each make 210,000 bytes, well past the 4096 allowed below.
    const std::vector<std::string> lines(2000, std::string(100, 'x') + "^tag");

    // The child may write only 4 KB; past that write() fails with EFBIG.
    int pipeFd[2];
    ASSERT_EQ(::pipe(pipeFd), 0);
    // The limit is set in a child because it holds for the whole process, and a lowered hard limit
    // cannot be raised again without privileges.
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::close(pipeFd[0]);
        // By default SIGXFSZ ends the process; ignored, it lets write() return the error that the
        // save must report.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit lim{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &lim);
        const std::string error = saveLines(file(), lines);
        ssize_t ignored = ::write(pipeFd[1], error.data(), error.size());
        (void)ignored;
        ::_exit(0);
    }
    ::close(pipeFd[1]);
    std::string error;
    char buf[512];
    // Reading ends at 0 once every write end is closed, which is why the parent has closed its own
    // before.
    for (ssize_t n; (n = ::read(pipeFd[0], buf, sizeof buf)) > 0;) error.append(buf, size_t(n));
    ::close(pipeFd[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));

    EXPECT_FALSE(error.empty());
    EXPECT_EQ(readBytes(file()), before);
    EXPECT_EQ(modeOf(file()), mode_t(0640));
    EXPECT_TRUE(strayFiles(dir).isEmpty()) << strayFiles(dir).join(",").toStdString();
}

TEST_F(LinkFileTest, FailedSaveThroughModelKeepsChangeInMemory) {
    // The folder of links.txt does not exist, so nothing can be written.
    BrowserModel m;
    m.hooks.random = [] { return 1; };
    m.linkFilePath = dir.path().toStdString() + "/missing-folder/links.txt";
    std::string reported;
    m.hooks.saveFailed = [&](const std::string& e) { reported = e; };
    m.links.assign({"a^x", "b^y"});
    // The same text must reach the hook and lastError, and the two lines stay in the list although
    // the save failed.
    EXPECT_FALSE(m.saveLinks());
    EXPECT_FALSE(reported.empty());
    EXPECT_EQ(m.lastError, reported);
    EXPECT_EQ(m.links.size(), 2);
}

}  // namespace
