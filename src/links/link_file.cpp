/*
 * Reads a links file whole into memory and replaces or creates files so that a reader sees either
 * the old content or the complete new one. Both writers gather content into a temporary file in
 * the destination folder, flush it, rename it into place and then flush the folder; they differ in
 * that one replaces an existing target and the other refuses to. Symbolic links are resolved
 * before a replacing write, so the temporary file lands beside the real target. Stamps taken from
 * open descriptors let a caller notice later writes by others. Two sweeps remove temporary files
 * that a killed run left behind.
 */
#include "links/link_file.h"

#include "base/message.h"
#include "base/no_replace.h"
#include "base/own_temp_name.h"
#include "io/file_system.h"
#include "io/own_temp_files.h"
#include "links/file_pieces.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <random>
#include <vector>

namespace {

// A write may take only part of the data, so the loop goes on from where the last one ended. On
// false, errno still holds the reason, and callers build their message from it.
bool writeAll(int fd, const char* data, size_t len) {
    while (len > 0) {
        const ssize_t n = ::write(fd, data, len);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        len -= static_cast<size_t>(n);
    }
    return true;
}

// Gathers small pieces into writes of a megabyte; large ones go out as they are.
class PieceWriter {
public:
    explicit PieceWriter(int fd) : fd_(fd) { buffer_.reserve(kSize); }
    bool put(std::string_view piece) {
        // Flushing before a large piece is sent directly keeps the bytes in order. With 1,000,000
        // bytes held, a piece of 100,000 would pass 1,048,576, so the buffer goes out first and
        // the piece starts a new one.
        if (buffer_.size() + piece.size() > kSize && !flush()) return false;
        if (piece.size() >= kSize) return writeAll(fd_, piece.data(), piece.size());
        buffer_.append(piece);
        return true;
    }
    // Must be called once after the last piece: there is no destructor that writes out what is
    // still buffered. The buffer is emptied even on failure, so a failed flush cannot be repeated.
    bool flush() {
        const bool ok = writeAll(fd_, buffer_.data(), buffer_.size());
        buffer_.clear();
        return ok;
    }

private:
    static constexpr size_t kSize = size_t{1} << 20;
    int fd_;
    std::string buffer_;
};

// Device and inode are part of the stamp because a file swapped in by rename can have the same
// size and time as the one before it.
FileStamp stampFrom(const struct stat& st) {
    FileStamp s;
    s.exists = true;
    s.device = st.st_dev;
    s.inode = st.st_ino;
    s.size = st.st_size;
    s.mtimeSec = st.st_mtim.tv_sec;
    s.mtimeNsec = st.st_mtim.tv_nsec;
    return s;
}

// Folder part with its trailing "/" ("./" for a bare name), and the name.
std::string folderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    // Keeping the slash lets callers join folder and name by plain appending, and makes the folder
    // of "/links.txt" come out as "/" instead of an empty string.
    return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}
std::string nameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// No write bit at all is the owner's word that the file stays as it is; root would pass the
// access test regardless, so the bits are asked first.
bool mayWrite(const std::string& path, const struct stat& st) {
    // The rename needs write permission on the folder, not on the file, so without this test a
    // read-only file would be replaced all the same. AT_EACCESS asks for the effective user, the
    // one the writes run as.
    return (st.st_mode & 0222) != 0 && ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

constexpr size_t kTempRandomLength = 6;  // the XXXXXX of mkstemp

bool isTempName(std::string_view name, std::string_view prefix) {
    // For links.txt the prefix ".links.txt.saving-" has 18 characters, so only names of exactly 24
    // pass. The length test also keeps a longer name that merely begins alike from being deleted.
    if (name.size() != prefix.size() + kTempRandomLength || !name.starts_with(prefix)) return false;
    for (char c : name.substr(prefix.size()))
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    return true;
}

}  // namespace

FileStamp fileStampOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return {};
    return stampFrom(st);
}

WriteTarget writeTargetOf(const std::string& path) {
    std::string p = path;
    // As many hops as the kernel itself follows.
    for (int hop = 0; hop < 40; ++hop) {
        struct stat st {};
        if (::lstat(p.c_str(), &st) != 0) {
            // At the first hop a missing path is simply a file yet to be created. At a later hop p
            // came out of a link, so the same errno means the link leads nowhere.
            if (errno == ENOENT && hop == 0) return {p, {}};
            if (errno == ENOENT)
                return {{},
                        msg("link-to-missing", "{path} is a link to {target}, which does not exist",
                            {{"path", path}, {"target", p}})};
            return {{},
                    msg("cannot-look-at", "Cannot look at {path}: {reason}",
                        {{"reason", std::strerror(errno)}, {"path", p}})};
        }
        if (!S_ISLNK(st.st_mode)) return {p, {}};
        // Some file systems report size 0 for a link, hence the fallback of 4096. readlink adds no
        // terminating null, so the string is cut to the returned length below.
        std::string to(static_cast<size_t>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
        const ssize_t n = ::readlink(p.c_str(), to.data(), to.size());
        if (n < 0)
            return {{},
                    msg("cannot-read-link", "Cannot read the link {path}: {reason}",
                        {{"reason", std::strerror(errno)}, {"path", p}})};
        to.resize(static_cast<size_t>(n));
        // A relative target counts from the folder of the link, not from the working directory:
        // /a/b/links.txt pointing to ../c/x becomes /a/b/../c/x, and the kernel resolves the dots
        // at the next lstat.
        p = to.starts_with('/') ? to : folderOf(p) + to;
    }
    return {{},
            msg("link-circle", "{path} is a link that leads round in a circle", {{"path", path}})};
}

LoadResult loadLinksFile(const std::string& path) {
    LoadResult r;
    // Without O_NONBLOCK a FIFO would hold the start until someone writes into it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int openErrno = errno;
        if (openErrno == ENOENT) {
            // open gives ENOENT both for a path that is not there and for a link whose target is
            // gone. Walking the chain tells them apart: no error leaves the status at Missing, a
            // broken link becomes Failed.
            const WriteTarget t = writeTargetOf(path);
            if (t.error.empty()) return r;
            r.status = LoadResult::Failed;
            r.error = t.error;
            return r;
        }
        r.status = LoadResult::Failed;
        errno = openErrno;
        r.error = msg("cannot-open", "Cannot open {path}: {reason}",
                      {{"reason", std::strerror(errno)}, {"path", path}});
        return r;
    }
    struct stat st {};
    // Asking the descriptor instead of the path makes sure that the file checked is the very one
    // read below.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        r.status = LoadResult::Failed;
        r.error = msg("not-a-regular-file", "{path} is not a regular file", {{"path", path}});
        ::close(fd);
        return r;
    }
    // Taken before the first read, so a write that comes during the load leaves the file with a
    // newer stamp than this one and shows up as a change later.
    r.stamp = stampFrom(st);
    size_t have = 0;
    // Room past what the file holds, so neither the read that finds its end nor the lines
    // stored after the load need a bigger block: growing copies the whole file with both
    // copies alive. The room is reserved, not filled: room never written to costs no memory.
    const size_t size = static_cast<size_t>(std::max<off_t>(st.st_size, 0));
    if (size > 0) {
        // The spare room is 64 KiB up to a file size of 2 MiB and a thirty-second of the size
        // above that; a 64 MiB file gets 2 MiB.
        r.content.reserve(size + std::max<size_t>(size_t{1} << 16, size / 32));
        // The one extra byte lets the end be found without growing: a file of 100 bytes gets 101,
        // the first read returns 100, and the second asks for 1 and returns 0.
        r.content.resize(size + 1);
    }
    for (;;) {
        // A read into zero bytes of room returns 0 and would pass for the end of the file, so
        // there must be room before each read. This also serves files that report size 0 or grow
        // while being read.
        if (have == r.content.size()) r.content.resize(have + (1 << 16));
        const ssize_t n = ::read(fd, r.content.data() + have, r.content.size() - have);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            r.status = LoadResult::Failed;
            r.error = msg("cannot-read-file", "Cannot read {path}: {reason}",
                          {{"reason", std::strerror(errno)}, {"path", path}});
            r.content.clear();
            ::close(fd);
            return r;
        }
        have += static_cast<size_t>(n);
    }
    ::close(fd);
    r.content.resize(have);
    r.status = LoadResult::Loaded;
    return r;
}

std::string tempFilePrefix(std::string_view name) { return "." + std::string(name) + ".saving-"; }

std::string writeFileAtomically(const std::string& path, std::string_view content,
                                FileStamp* written) {
    // The view is handed on as a single piece and used only during this call, so the caller's text
    // has to live no longer than that.
    return writeFileAtomically(
        path, [content](const PutPiece& put) { return put(content); }, written);
}

std::string writeFileAtomically(const std::string& path, const ContentPieces& content,
                                FileStamp* written) {
    const WriteTarget target = writeTargetOf(path);
    if (!target.error.empty()) return target.error;
    const std::string& file = target.path;

    struct stat old {};
    const bool existed = ::stat(file.c_str(), &old) == 0;
    if (!existed && errno != ENOENT)
        return msg("cannot-look-at", "Cannot look at {path}: {reason}",
                   {{"reason", std::strerror(errno)}, {"path", file}});
    if (existed && !S_ISREG(old.st_mode))
        return msg("not-a-regular-file", "{path} is not a regular file", {{"path", file}});
    if (existed && !mayWrite(file, old))
        return msg("read-only", "{path} is read-only", {{"path", file}});

    const std::string folder = folderOf(file);
    // The temporary file lies in the target's own folder because rename cannot cross file systems.
    // mkstemp writes the chosen letters into tmp itself, so tmp names the real file afterwards.
    std::string tmp = folder + tempFilePrefix(nameOf(file)) + "XXXXXX";
    const int fd = ::mkstemp(tmp.data());
    if (fd < 0)
        return msg("cannot-create-in", "Cannot create a file in {path}: {reason}",
                   {{"reason", std::strerror(errno)}, {"path", folder}});

    std::string error;
    PieceWriter out(fd);
    if (!content([&out](std::string_view piece) { return out.put(piece); }) || !out.flush())
        error = msg("cannot-write", "Cannot write {path}: {reason}",
                    {{"reason", std::strerror(errno)}, {"path", file}});
    // Owner and group first: changing them may clear mode bits that the chmod then restores.
    // Only root may give a file away, and only a member may set a group; what we may not
    // keep stays ours.
    if (error.empty() && existed && ::fchown(fd, old.st_uid, old.st_gid) != 0)
        (void)!::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
    // mkstemp creates the file with mode 0600, so a new file needs the chmod too; 0644 is set
    // regardless of the umask.
    if (error.empty() && ::fchmod(fd, existed ? old.st_mode & 07777 : 0644) != 0)
        error = msg("cannot-set-permissions", "Cannot set permissions of {path}: {reason}",
                    {{"reason", std::strerror(errno)}, {"path", file}});
    // The data has to reach the disk before the rename does, or a crash could leave the target's
    // name on a file without its content.
    if (error.empty() && ::fsync(fd) != 0)
        error = msg("cannot-flush", "Cannot flush {path}: {reason}",
                    {{"reason", std::strerror(errno)}, {"path", file}});
    struct stat now {};
    // Read from the descriptor, so it describes what was written here even if another program
    // replaces the path right after the rename. Renaming keeps inode, size and modification time,
    // so the stamp still fits the file under its final name.
    const bool stamped = error.empty() && ::fstat(fd, &now) == 0;
    if (::close(fd) != 0 && error.empty())
        error = msg("cannot-write", "Cannot write {path}: {reason}",
                    {{"reason", std::strerror(errno)}, {"path", file}});
    if (error.empty() && ::rename(tmp.c_str(), file.c_str()) != 0)
        error = msg("cannot-replace", "Cannot replace {path}: {reason}",
                    {{"reason", std::strerror(errno)}, {"path", file}});
    if (!error.empty()) {
        ::unlink(tmp.c_str());
        return error;
    }
    // Make the rename itself durable.
    const int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A failure here is not reported: the new content is already in place under its name.
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    // An empty stamp has exists false and so equals no existing file's stamp; LinkFileSync::save
    // then reads the file again and merges instead of assuming it is unchanged.
    if (written) *written = stamped ? stampFrom(now) : FileStamp{};
    return {};
}

NewFile writeNewFile(const std::string& path, const ContentPieces& content, std::string& error) {
    // Taken already: said before any work is done; the rename below still never replaces.
    struct stat st {};
    // lstat does not follow links, so a link counts as taken even when its target is missing.
    if (::lstat(path.c_str(), &st) == 0) {
        error = msg("file-already-exists", "The file already exists");
        return NewFile::Failed;
    }
    const std::string folder = folderOf(path);
    // Our own pattern, so one left by a killed run is known for ours and removed later
    // (removeStaleOwnTemps, and the explorer when it lists the folder).
    static std::atomic<uint64_t> counter{0};
    std::string tmp;
    int fd = -1;
    std::random_device seed;
    // O_EXCL makes open fail on a name already in use, and only that case is tried again with a
    // new number. Other errors, such as a folder without write permission, would repeat each time
    // and end the loop at once.
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        tmp = folder + ownTempName(nameOf(path), ::getpid(), counter.fetch_add(1) ^ seed());
        fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        error = std::strerror(errno);
        return NewFile::Failed;
    }
    bool stopped = false, failed = false;
    int err = 0;
    {
        PieceWriter out(fd);
        stopped = !content([&](std::string_view piece) {
            failed = !out.put(piece);
            // errno is saved right here because content may make other calls before it returns. A
            // later good piece does not reset err, so the write still fails if content ignores the
            // false it was given.
            if (failed) err = errno;
            return !failed;
        });
        if (!stopped && !out.flush()) {
            failed = true;
            err = errno;
        }
    }
    if (!stopped && !err && ::fchmod(fd, 0644) != 0) err = errno;
    if (!stopped && !err && ::fsync(fd) != 0) err = errno;
    // The descriptor is closed on each path, but its error counts only when nothing went wrong
    // earlier, so the first cause is the one reported.
    if (::close(fd) != 0 && !stopped && !err) err = errno;
    if (!stopped && !err) err = renameNoReplace(tmp.c_str(), path.c_str());
    if (stopped || err) {
        ::unlink(tmp.c_str());
        // content returning false has two meanings: with failed unset it chose to stop, which is
        // no error; with failed set it only passed on a write that went wrong.
        if (stopped && !failed) return NewFile::Stopped;
        error = err == EEXIST ? msg("file-already-exists", "The file already exists")
                              : std::strerror(err ? err : EIO);
        return NewFile::Failed;
    }
    const int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return NewFile::Written;
}

int removeStaleTempFiles(const std::string& path, int64_t nowSeconds, int maxAgeSeconds) {
    // Temporary files are made beside the end of the link chain, so the sweep has to look there
    // and not beside the link.
    const WriteTarget target = writeTargetOf(path);
    if (!target.error.empty()) return 0;
    const std::string folder = folderOf(target.path);
    const std::string prefix = tempFilePrefix(nameOf(target.path));
    DIR* d = ::opendir(folder.c_str());
    if (!d) return 0;
    int removed = 0;
    while (const dirent* e = ::readdir(d)) {
        if (!isTempName(e->d_name, prefix)) continue;
        const std::string full = folder + e->d_name;
        struct stat st {};
        if (::lstat(full.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        if (st.st_uid != ::geteuid()) continue;
        // The limit itself still counts as fresh: with 60 seconds allowed and a file written at
        // 1000, it stays at 1060 and goes at 1061. A time in the future gives a negative age and
        // is kept.
        if (nowSeconds - st.st_mtim.tv_sec <= maxAgeSeconds) continue;
        if (::unlink(full.c_str()) == 0) ++removed;
    }
    ::closedir(d);
    return removed;
}

int removeStaleOwnTemps(const std::string& folder, int64_t nowSeconds) {
    const std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    DIR* d = ::opendir(prefix.empty() ? "." : prefix.c_str());
    if (!d) return 0;
    // Names are collected first and files removed after closedir, so the folder does not change
    // while it is being listed.
    std::vector<std::string> names;
    while (const dirent* e = ::readdir(d))
        if (isOwnTempName(e->d_name)) names.emplace_back(e->d_name);
    ::closedir(d);
    // The explorer's own sweep: never through a link, never another user's, never one
    // written to within the minute.
    PosixFileSystem fs;
    int removed = 0;
    for (const std::string& name : names)
        removed += removeIfStaleTemp(fs, prefix, name, nowSeconds, ::geteuid()) ? 1 : 0;
    return removed;
}

std::string linkFilePathIn(const std::string& folder) {
    std::string p = folder;
    if (p.empty() || p.back() != '/') p += '/';
    return p + "links.txt";
}
