#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Every call the explorer and the viewers make on the disk goes through FileSystem, so tests
// run on real temporary folders and can still make one call fail. Paths are bytes as the
// kernel takes them; nothing here passes through display text. Each call answers 0 or an
// errno value, so a caller can name the reason without a global.

// What a listing knows of one entry. A symbolic link answers for its target unless the call
// says it does not follow links; then isLink is set and the rest describes the link itself.
struct EntryStat {
    bool isFolder = false;
    bool isLink = false;
    int64_t size = 0;       // bytes; 0 for a folder
    int64_t mtime = 0;      // whole seconds since 1970
    int64_t mtimeNsec = 0;  // and the nanoseconds past it, so a copy keeps the exact time
    int64_t ctime = 0;      // the last change of contents or status, whole seconds
    uint64_t device = 0;
    uint64_t inode = 0;
    uint32_t mode = 0;   // st_mode
    uint32_t owner = 0;  // st_uid
};

// Not an errno value: a file opened for reading that is not a regular one (a pipe, a socket,
// a device) is refused, since a silent writer at its other end would hold the reader forever.
inline constexpr int kNotRegularFile = 100000;
// The reason behind a call's answer, as the system words it.
std::string fileErrorText(int err);

// Opens a regular file for reading, never waiting in the open itself (a named pipe with no
// writer) and refusing anything else with kNotRegularFile or EISDIR. The one way every
// reader of a user's file opens it; fd on success.
int openRegularFile(const std::string& path, int& fd);

// Receives the entries of one folder read, in the order the directory gives them. The name
// is valid only during the call, so a listing allocates nothing per entry beyond its copy.
class FolderSink {
public:
    virtual ~FolderSink() = default;
    virtual void entry(std::string_view name, const EntryStat& st) = 0;
    // Checked after every entry: false ends the read early (a cancelled walk).
    virtual bool wantsMore() const { return true; }
};

enum class Follow { Links, NoLinks };

class FileSystem {
public:
    virtual ~FileSystem() = default;

    // Lists one folder without "." and "..". Following links, an entry whose attributes
    // cannot be read (a broken link, one that vanished meanwhile) is left out.
    virtual int readFolder(const std::string& folder, FolderSink& sink, Follow follow) = 0;
    virtual int stat(const std::string& path, EntryStat& out, Follow follow) = 0;

    // Moves from to to and fails with EEXIST rather than replace anything at to.
    virtual int renameNoReplace(const std::string& from, const std::string& to) = 0;
    // Removes a file, or a link as a link.
    virtual int removeFile(const std::string& path) = 0;
    // Removes an empty folder.
    virtual int removeFolder(const std::string& path) = 0;
    // Creates one folder level; an existing one is EEXIST.
    virtual int makeFolder(const std::string& path) = 0;
    // The same, readable by its owner only (a trash folder).
    virtual int makePrivateFolder(const std::string& path) = 0;
    // The absolute path with every link and "." or ".." resolved; the path must exist.
    virtual int realPath(const std::string& path, std::string& out) = 0;
    // Opens a new file that must not exist yet (EEXIST otherwise), for writing; fd on success.
    virtual int createFile(const std::string& path, uint32_t mode, int& fd) = 0;
    // Opens a regular file for reading (see openRegularFile); fd on success.
    virtual int openRead(const std::string& path, int& fd) = 0;

    // Walks that must not be steered elsewhere by a name swapped meanwhile go by open
    // folders: each step is relative to a folder already held, so a link renamed over a
    // subfolder between a look and an act cannot lead outside. dir is an open folder.
    // Opens a folder by its path (links followed); fd on success.
    virtual int openFolder(const std::string& path, int& fd) = 0;
    // Opens name inside dir as a folder; with NoLinks a link at name fails (ELOOP) instead
    // of being followed. ".." opens dir's parent.
    virtual int openFolderAt(int dir, const std::string& name, Follow follow, int& fd) = 0;
    // The entry name inside dir, never following a link; an empty name is dir itself.
    virtual int statAt(int dir, const std::string& name, EntryStat& out) = 0;
    // Lists the open folder dir, as readFolder does.
    virtual int readFolderAt(int dir, FolderSink& sink, Follow follow) = 0;
    // Removes name inside dir: a file or link, or an empty folder.
    virtual int removeAt(int dir, const std::string& name, bool folder) = 0;
    // The kind of file system dir is on (statfs f_type).
    virtual int fileSystemType(int dir, int64_t& type) = 0;
    // Closes a folder opened above.
    virtual void closeFolder(int dir) = 0;

    // The reads and writes on an opened file go through here too, so a test can make a copy
    // fail half way. got is 0 at the end of the file.
    virtual int readSome(int fd, char* buf, size_t n, size_t& got) = 0;
    // Writes all n bytes or fails.
    virtual int writeAll(int fd, const char* data, size_t n) = 0;
    // Gives a copy its source's permissions and modification time, then flushes it to the
    // disk, so a rename that follows never publishes a file the disk does not hold yet.
    virtual int finishCopy(int fd, const EntryStat& source) = 0;
    // Closes fd; a write-back error shows here on some file systems. fd is closed either way.
    virtual int closeFile(int fd) = 0;

    // A copy that keeps its source: contents moved by the kernel, links made as links.
    // Copies up to n bytes from in to out at their offsets (copy_file_range: a reflink or a
    // copy in the kernel where the file system offers it); got is 0 at the end of in. EXDEV,
    // EINVAL, ENOSYS or EOPNOTSUPP before any byte: the caller reads and writes instead.
    virtual int copyRange(int in, int out, size_t n, size_t& got) = 0;
    // Gives fd (a file or a folder) source's permissions and modification time, unflushed.
    virtual int keepAttributes(int fd, const EntryStat& source) = 0;
    // The target a symbolic link holds, as bytes.
    virtual int readLink(const std::string& path, std::string& target) = 0;
    // A new symbolic link at path (EEXIST when anything is there) with source's modification
    // time.
    virtual int makeLink(const std::string& target, const std::string& path,
                         const EntryStat& source) = 0;
};

// The real disk.
class PosixFileSystem : public FileSystem {
public:
    int readFolder(const std::string& folder, FolderSink& sink, Follow follow) override;
    int stat(const std::string& path, EntryStat& out, Follow follow) override;
    int renameNoReplace(const std::string& from, const std::string& to) override;
    int removeFile(const std::string& path) override;
    int removeFolder(const std::string& path) override;
    int makeFolder(const std::string& path) override;
    int makePrivateFolder(const std::string& path) override;
    int realPath(const std::string& path, std::string& out) override;
    int createFile(const std::string& path, uint32_t mode, int& fd) override;
    int openRead(const std::string& path, int& fd) override;
    int openFolder(const std::string& path, int& fd) override;
    int openFolderAt(int dir, const std::string& name, Follow follow, int& fd) override;
    int statAt(int dir, const std::string& name, EntryStat& out) override;
    int readFolderAt(int dir, FolderSink& sink, Follow follow) override;
    int removeAt(int dir, const std::string& name, bool folder) override;
    int fileSystemType(int dir, int64_t& type) override;
    void closeFolder(int dir) override;
    int readSome(int fd, char* buf, size_t n, size_t& got) override;
    int writeAll(int fd, const char* data, size_t n) override;
    int finishCopy(int fd, const EntryStat& source) override;
    int closeFile(int fd) override;
    int copyRange(int in, int out, size_t n, size_t& got) override;
    int keepAttributes(int fd, const EntryStat& source) override;
    int readLink(const std::string& path, std::string& target) override;
    int makeLink(const std::string& target, const std::string& path,
                 const EntryStat& source) override;
};

// The one real disk the program uses.
FileSystem& systemFileSystem();
