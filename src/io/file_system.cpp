/*
 * Turns Linux file calls into the FileSystem interface: each call reports 0 or an error number,
 * and results come back through reference parameters. Calls by path and calls relative to an open
 * folder share two helpers, one that lists an open folder and one that converts a struct stat. A
 * descriptor handed out belongs to the caller until closeFile or closeFolder. PosixFileSystem has
 * no fields, so one instance serves the whole program.
 */
#include "io/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "base/message.h"
#include "base/no_replace.h"

namespace {

void fill(const struct stat& st, EntryStat& out) {
    // True only after a call that does not follow links; otherwise st_mode is already the
    // target's.
    out.isLink = S_ISLNK(st.st_mode);
    out.isFolder = S_ISDIR(st.st_mode);
    out.size = out.isFolder ? 0 : static_cast<int64_t>(st.st_size);
    out.mtime = static_cast<int64_t>(st.st_mtim.tv_sec);
    out.mtimeNsec = static_cast<int64_t>(st.st_mtim.tv_nsec);
    out.ctime = static_cast<int64_t>(st.st_ctim.tv_sec);
    out.device = static_cast<uint64_t>(st.st_dev);
    out.inode = static_cast<uint64_t>(st.st_ino);
    // Kept whole, type bits included, so S_ISREG works on it; finishCopy and keepAttributes mask
    // those bits off.
    out.mode = st.st_mode;
    out.owner = st.st_uid;
}

// Lists the folder open at dfd; the descriptor stays open and the caller's.
int listOpenFolder(int dfd, FolderSink& sink, Follow follow) {
    // A duplicate, since closedir closes the descriptor it was given; the two share the read
    // position, so the listing starts over from the top.
    const int own = ::fcntl(dfd, F_DUPFD_CLOEXEC, 0);
    if (own < 0) return errno;
    DIR* dir = ::fdopendir(own);
    if (!dir) {
        // Saved before close, which may overwrite errno. A failed fdopendir has not taken the
        // descriptor over, so it is closed here.
        const int err = errno;
        ::close(own);
        return err;
    }
    ::rewinddir(dir);
    const int statFlags = follow == Follow::Links ? 0 : AT_SYMLINK_NOFOLLOW;
    // Reused for every entry; fill sets each field, so nothing carries over from the entry before.
    EntryStat es;
    struct stat st {};
    int err = 0;
    for (;;) {
        // readdir tells its end from a failure only through errno, and a failed fstatat
        // before it must not look like one.
        errno = 0;
        const dirent* d = ::readdir(dir);
        if (!d) {
            // Still 0 at the end of the folder. After a real failure the sink keeps the entries it
            // already received.
            err = errno;
            break;
        }
        const char* n = d->d_name;
        // Drops "." and ".." by their bytes alone: ".git" passes because its second byte is
        // neither 0 nor a dot, "..a" because of its third.
        if (n[0] == 0 || (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0)))) continue;
        // Looked up relative to dfd, so renaming the folder during the listing does no harm.
        if (::fstatat(dfd, n, &st, statFlags) != 0) continue;  // broken link or gone meanwhile
        fill(st, es);
        sink.entry(std::string_view(n), es);
        // Stopping here leaves err at 0, so the caller cannot tell a cancelled listing from a
        // complete one by the result.
        if (!sink.wantsMore()) break;
    }
    ::closedir(dir);
    return err;
}

}  // namespace

std::string fileErrorText(int err) {
    // Tested first because strerror knows only the system's own numbers.
    return err == kNotRegularFile ? msg("not-regular-file", "Not a regular file")
                                  : std::strerror(err);
}

int openRegularFile(const std::string& path, int& fd) {
    // Non-blocking, so a named pipe with no writer cannot hold the open; what is not a
    // regular file is then refused before anything is read from it.
    fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return errno;
    struct stat st {};
    int err = 0;
    // Asks the descriptor, not the path, so the answer holds for the very file that was opened.
    if (::fstat(fd, &st) != 0)
        err = errno;
    else if (S_ISDIR(st.st_mode))
        err = EISDIR;
    else if (!S_ISREG(st.st_mode))
        err = kNotRegularFile;
    if (err) {
        ::close(fd);
        fd = -1;
        return err;
    }
    // Reads of a regular file block as usual; clear the flag anyway for the odd file system
    // that would answer EAGAIN.
    const int fl = ::fcntl(fd, F_GETFL);
    if (fl >= 0) ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
    return 0;
}

int PosixFileSystem::readFolder(const std::string& folder, FolderSink& sink, Follow follow) {
    // An empty path means the root here, in openFolder and in realPath; stat passes it on as it is
    // and gets ENOENT.
    const int dfd =
        ::open(folder.empty() ? "/" : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd < 0) return errno;
    const int err = listOpenFolder(dfd, sink, follow);
    ::close(dfd);
    return err;
}

int PosixFileSystem::stat(const std::string& path, EntryStat& out, Follow follow) {
    struct stat st {};
    const int r = follow == Follow::Links ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st);
    if (r != 0) return errno;
    fill(st, out);
    return 0;
}

int PosixFileSystem::renameNoReplace(const std::string& from, const std::string& to) {
    // The leading :: matters: without it the member would be found first and call itself forever.
    return ::renameNoReplace(from.c_str(), to.c_str());
}

int PosixFileSystem::removeFile(const std::string& path) {
    return ::unlink(path.c_str()) == 0 ? 0 : errno;
}

int PosixFileSystem::removeFolder(const std::string& path) {
    return ::rmdir(path.c_str()) == 0 ? 0 : errno;
}

int PosixFileSystem::makeFolder(const std::string& path) {
    // The process umask still applies: with 022 the folder gets 0755.
    return ::mkdir(path.c_str(), 0777) == 0 ? 0 : errno;
}

int PosixFileSystem::makePrivateFolder(const std::string& path) {
    return ::mkdir(path.c_str(), 0700) == 0 ? 0 : errno;
}

int PosixFileSystem::realPath(const std::string& path, std::string& out) {
    char* r = ::realpath(path.empty() ? "/" : path.c_str(), nullptr);
    if (!r) return errno;
    out = r;
    ::free(r);
    return 0;
}

int PosixFileSystem::createFile(const std::string& path, uint32_t mode, int& fd) {
    // O_EXCL also refuses a symbolic link at path, even a broken one. The umask narrows mode.
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    return fd < 0 ? errno : 0;
}

int PosixFileSystem::openRead(const std::string& path, int& fd) {
    return openRegularFile(path, fd);
}

int PosixFileSystem::openFolder(const std::string& path, int& fd) {
    fd = ::open(path.empty() ? "/" : path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return fd < 0 ? errno : 0;
}

int PosixFileSystem::openFolderAt(int dir, const std::string& name, Follow follow, int& fd) {
    // O_NOFOLLOW covers only the last part of name. An absolute name would make openat ignore dir.
    const int flags =
        O_RDONLY | O_DIRECTORY | O_CLOEXEC | (follow == Follow::Links ? 0 : O_NOFOLLOW);
    fd = ::openat(dir, name.c_str(), flags);
    return fd < 0 ? errno : 0;
}

int PosixFileSystem::statAt(int dir, const std::string& name, EntryStat& out) {
    struct stat st {};
    // fstatat rejects an empty name without a special flag, so dir itself goes through fstat.
    const int r =
        name.empty() ? ::fstat(dir, &st) : ::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW);
    if (r != 0) return errno;
    fill(st, out);
    return 0;
}

// Can be repeated on the same dir, but not from two threads at once, since the listings would
// share one read position.
int PosixFileSystem::readFolderAt(int dir, FolderSink& sink, Follow follow) {
    return listOpenFolder(dir, sink, follow);
}

int PosixFileSystem::removeAt(int dir, const std::string& name, bool folder) {
    // The flag must match the entry: a folder is not removed without AT_REMOVEDIR, nor a file with
    // it.
    return ::unlinkat(dir, name.c_str(), folder ? AT_REMOVEDIR : 0) == 0 ? 0 : errno;
}

int PosixFileSystem::fileSystemType(int dir, int64_t& type) {
    struct statfs sf {};
    if (::fstatfs(dir, &sf) != 0) return errno;
    type = static_cast<int64_t>(sf.f_type);
    return 0;
}

void PosixFileSystem::closeFolder(int dir) {
    // Accepts the -1 a failed open leaves behind.
    if (dir >= 0) ::close(dir);
}

int PosixFileSystem::readSome(int fd, char* buf, size_t n, size_t& got) {
    got = 0;
    for (;;) {
        // May deliver fewer than n bytes before the end of the file; only got == 0 for a nonzero n
        // marks the end.
        const ssize_t r = ::read(fd, buf, n);
        if (r >= 0) {
            got = static_cast<size_t>(r);
            return 0;
        }
        if (errno != EINTR) return errno;
    }
}

int PosixFileSystem::writeAll(int fd, const char* data, size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, data, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        // A write may take only part: if 4 of 10 bytes go out, the next round starts at byte 4
        // with n at 6. After an error, earlier bytes stay written.
        data += w;
        n -= static_cast<size_t>(w);
    }
    return 0;
}

// Call it after the last write, which would otherwise set a new modification time. The flush comes
// last so that it covers the permissions and times too.
int PosixFileSystem::finishCopy(int fd, const EntryStat& source) {
    // The mask drops the file type: 0100644 becomes 0644. Unlike the mode given to open, this one
    // ignores the umask.
    if (::fchmod(fd, static_cast<mode_t>(source.mode & 07777)) != 0) return errno;
    const timespec times[2] = {
        {0, UTIME_OMIT}, {static_cast<time_t>(source.mtime), static_cast<long>(source.mtimeNsec)}};
    if (::futimens(fd, times) != 0) return errno;
    return ::fsync(fd) == 0 ? 0 : errno;
}

int PosixFileSystem::closeFile(int fd) {
    // Linux frees fd even when close reports an error, so it is never retried.
    return ::close(fd) == 0 || errno == EINTR ? 0 : errno;
}

int PosixFileSystem::copyRange(int in, int out, size_t n, size_t& got) {
    got = 0;
    // Null offsets make the kernel use and advance both files' own positions, so readSome and
    // writeAll can carry on from there.
    const ssize_t r = ::copy_file_range(in, nullptr, out, nullptr, n, 0);
    if (r < 0) return errno;
    got = static_cast<size_t>(r);
    return 0;
}

// For a folder, call this after its entries are in place, since adding one changes its
// modification time.
int PosixFileSystem::keepAttributes(int fd, const EntryStat& source) {
    if (::fchmod(fd, static_cast<mode_t>(source.mode & 07777)) != 0) return errno;
    const timespec times[2] = {
        {0, UTIME_OMIT}, {static_cast<time_t>(source.mtime), static_cast<long>(source.mtimeNsec)}};
    return ::futimens(fd, times) == 0 ? 0 : errno;
}

int PosixFileSystem::readLink(const std::string& path, std::string& target) {
    // A link's size from lstat may be 0 (/proc) or stale: grow until the answer fits.
    for (size_t size = 256;; size *= 2) {
        target.resize(size);
        const ssize_t n = ::readlink(path.c_str(), target.data(), size);
        if (n < 0) {
            target.clear();
            return errno;
        }
        // readlink cuts a long target without saying so, so a completely filled buffer counts as
        // too small: 255 bytes fit in 256, while 256 bytes take another round with 512.
        if (static_cast<size_t>(n) < size) {
            target.resize(static_cast<size_t>(n));
            return 0;
        }
    }
}

int PosixFileSystem::makeLink(const std::string& target, const std::string& path,
                              const EntryStat& source) {
    // The target is stored as given and need not exist, so relative and broken links can be made
    // too.
    if (::symlink(target.c_str(), path.c_str()) != 0) return errno;
    const timespec times[2] = {
        {0, UTIME_OMIT}, {static_cast<time_t>(source.mtime), static_cast<long>(source.mtimeNsec)}};
    // The link's own time; a file system that keeps none for links still has the link.
    ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
    return 0;
}

FileSystem& systemFileSystem() {
    // Built on the first call; the language makes that safe even when several threads arrive
    // together.
    static PosixFileSystem fs;
    return fs;
}
