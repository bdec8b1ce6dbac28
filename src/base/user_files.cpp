/*
 * Installs and removes the program's desktop menu entry under the user's data folder, and picks
 * where links.txt lives. Both menu functions derive their paths from the data folder through
 * pathsOf and ask entryOwner first, so an entry without the marker line is neither replaced nor
 * deleted. The entry and its icon are written to a temporary file and renamed into place, while
 * links.txt is copied only to a name that is still free. Nothing is kept between calls; failures
 * come back as a result or a note holding text for the user.
 */
#include "base/user_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/message.h"

namespace {

// installMenuEntry ends each entry with this line and entryOwner looks for it. If the text
// changes, entries already written count as someone else's and can no longer be replaced or
// removed.
constexpr const char* kMarker = "X-Murrowen-Portable=true";

// Strict check: the lead byte gives the number n of continuation bytes, and cp gathers the code
// point so that overlong forms can be told. C3 A9 gives n = 1 and cp = 3, then 3 << 6 | 0x29 =
// 0xE9, which passes. An empty string is valid.
bool validUtf8(const std::string& s) {
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t n = 0;
        uint32_t cp = 0;
        if (c >= 0xC2 && c <= 0xDF)
            n = 1, cp = c & 0x1F;
        else if (c >= 0xE0 && c <= 0xEF)
            n = 2, cp = c & 0x0F;
        else if (c >= 0xF0 && c <= 0xF4)
            n = 3, cp = c & 0x07;
        else
            return false;
        // i + n is the index of the last continuation byte, so a sequence cut off by the end of
        // the string fails here before it is read.
        if (i + n >= s.size()) return false;
        for (size_t k = 1; k <= n; ++k) {
            const unsigned char b = static_cast<unsigned char>(s[i + k]);
            if ((b >> 6) != 2) return false;
            cp = cp << 6 | (b & 0x3F);
        }
        // Two-byte overlongs are already gone, as C0 and C1 are no accepted leads. Here E0 80 80
        // (cp 0) fails as overlong and ED A0 80 (cp 0xD800) as a surrogate.
        if ((n == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
            (n == 3 && (cp < 0x10000 || cp > 0x10FFFF)))
            return false;
        i += n + 1;
    }
    return true;
}

std::string errnoText(int e) { return std::strerror(e); }

// Creates each missing folder of path (mode 0700), like mkdir -p.
bool makeFolders(const std::string& path) {
    // Each prefix that ends before a "/" or at the end of the path is made in turn: "/a/b" makes
    // "/a", then "/a/b". Starting at 1 skips the leading slash.
    for (size_t at = 1; at <= path.size(); ++at) {
        if (at != path.size() && path[at] != '/') continue;
        const std::string part = path.substr(0, at);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    // EEXIST is also what mkdir reports for a plain file of that name, so the finished path must
    // still prove to be a folder.
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool readAll(const std::string& path, std::string& out) {
    // O_NOFOLLOW makes a symbolic link fail to open, and O_NONBLOCK keeps a FIFO from hanging the
    // open before fstat can turn it down. Files of 1 MiB or more are refused; after a false
    // return, out may hold part of the content.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size < (1 << 20);
    char buf[4096];
    for (ssize_t n; ok && (n = ::read(fd, buf, sizeof buf)) != 0;) {
        if (n < 0) {
            // An interrupted read leaves ok true, so the loop reads again; another error ends it.
            ok = errno == EINTR;
            continue;
        }
        out.append(buf, size_t(n));
    }
    ::close(fd);
    return ok;
}

// Writes a temporary file beside path and renames it over path: never a half-written entry.
std::string writeReplacing(const std::string& path, const std::string& content, mode_t mode) {
    const std::string temp = path + ".new-" + std::to_string(::getpid());
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) return errnoText(errno);
    size_t done = 0;
    while (done < content.size()) {
        const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // Kept before the clean-up calls, which may set errno themselves.
            const int e = errno;
            ::close(fd);
            ::unlink(temp.c_str());
            return errnoText(e);
        }
        done += size_t(n);
    }
    // The order matters: the data is flushed before the rename, so the final name does not come to
    // stand for content that has not reached the disk.
    if (::fsync(fd) != 0 || ::close(fd) != 0 || ::rename(temp.c_str(), path.c_str()) != 0) {
        const int e = errno;
        ::unlink(temp.c_str());
        return errnoText(e);
    }
    return {};
}

// Copies from to a new file at to (never over one); false leaves no partial copy behind.
bool copyToNew(const std::string& from, const std::string& to) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (in < 0) return false;
    struct stat st {};
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(in);
        return false;
    }
    // O_EXCL makes an existing target fail here, before the unlink further down could touch it;
    // from this point on the file at to is our own.
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0) {
        ::close(in);
        return false;
    }
    bool ok = true;
    std::string buf(1 << 16, '\0');
    for (ssize_t n; ok && (n = ::read(in, buf.data(), buf.size())) != 0;) {
        if (n < 0) {
            ok = errno == EINTR;
            continue;
        }
        // write may take fewer bytes than asked, so the rest is offered again until all n are out;
        // a write of 0 bytes counts as failure.
        for (ssize_t done = 0; ok && done < n;) {
            const ssize_t w = ::write(out, buf.data() + done, size_t(n - done));
            if (w < 0 && errno == EINTR) continue;
            ok = w > 0;
            done += w > 0 ? w : 0;
        }
    }
    ok = ok && ::fsync(out) == 0;
    ::close(in);
    // A late write error may be reported only by close, so it too makes the copy fail and be
    // removed.
    if (::close(out) != 0) ok = false;
    if (!ok) ::unlink(to.c_str());
    return ok;
}

struct Paths {
    std::string apps, entry, icons, icon;
};
Paths pathsOf(const std::string& dataHome) {
    Paths p;
    p.apps = dataHome + "/applications";
    p.entry = p.apps + "/murrowen.desktop";
    p.icons = dataHome + "/icons/hicolor/scalable/apps";
    p.icon = p.icons + "/murrowen.svg";
    return p;
}

// 1 ours, 0 none there, -1 someone else's (or unreadable: treated as theirs).
int entryOwner(const std::string& entry) {
    struct stat st {};
    // lstat does not follow links, so even a dangling symbolic link counts as present; readAll
    // then refuses it and it is treated as foreign.
    if (::lstat(entry.c_str(), &st) != 0) return errno == ENOENT ? 0 : -1;
    std::string content;
    if (!readAll(entry, content)) return -1;
    // Appended piece by piece: GCC 12 takes the joins of temporaries for an overflow.
    std::string line = "\n";
    // The newlines on both sides demand the marker as a whole line, not as a part of a longer one.
    line.append(kMarker).append("\n");
    return content.find(line) != std::string::npos ? 1 : -1;
}

}  // namespace

// Relative values are passed over: XDG_DATA_HOME counts only if absolute, then HOME. An empty
// result means no folder is known, which the menu functions report as an error.
std::string userDataHome() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') return xdg;
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return std::string(home) + "/.local/share";
    return {};
}

std::optional<std::string> desktopExecValue(const std::string& program) {
    if (program.empty() || !validUtf8(program)) return std::nullopt;
    for (unsigned char c : program)
        if (c < 0x20 || c == 0x7f) return std::nullopt;
    // Quoted as one argument: inside the quotes ", `, $ and \ take a backslash; then the
    // value's own escaping doubles every backslash, and a field code's % is doubled.
    std::string quoted = "\"";
    // Two passes, in this order: the second must also double the backslashes the first put in. A
    // program /a$b becomes "/a\$b" and then "/a\\$b", quotes included; /a%b becomes "/a%%b".
    for (char c : program) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        quoted += c;
    }
    quoted += '"';
    std::string value;
    for (char c : quoted) {
        if (c == '\\') value += '\\';
        if (c == '%') value += '%';
        value += c;
    }
    return value;
}

MenuEntryResult installMenuEntry(const std::string& dataHome, const std::string& program,
                                 const std::string& desktopTemplate, const std::string& svg) {
    if (dataHome.empty())
        return {false, msg("no-home", "No home folder is known (HOME is not set)")};
    // The path and the owner of an existing entry are checked before anything is created, so a
    // refusal leaves the disk as it was.
    const std::optional<std::string> exec = desktopExecValue(program);
    if (!exec)
        return {false, msg("menu-entry-path",
                           "The program's path cannot be written into a menu entry: {path}",
                           {{"path", program}})};
    const Paths p = pathsOf(dataHome);
    if (entryOwner(p.entry) < 0)
        return {false, msg("menu-entry-foreign",
                           "A menu entry that Murrowen did not write is there already: {path}",
                           {{"path", p.entry}})};
    // The delivered desktop file, with this executable in Exec and our marker added.
    std::string entry;
    size_t at = 0;
    while (at < desktopTemplate.size()) {
        size_t end = desktopTemplate.find('\n', at);
        // A last line without a newline is taken whole and gets one, so the marker appended after
        // the loop starts a line of its own, as entryOwner requires.
        if (end == std::string::npos) end = desktopTemplate.size();
        const std::string line = desktopTemplate.substr(at, end - at);
        entry += line.starts_with("Exec=") ? "Exec=" + *exec : line;
        entry += '\n';
        at = end + 1;
    }
    entry.append(kMarker).append("\n");
    if (!makeFolders(p.apps))
        return {false, msg("cannot-create", "Cannot create {path}: {reason}",
                           {{"path", p.apps}, {"reason", errnoText(errno)}})};
    if (!svg.empty() && makeFolders(p.icons))
        writeReplacing(p.icon, svg, 0644);  // a missing icon is no failure
    const std::string error = writeReplacing(p.entry, entry, 0644);
    if (!error.empty())
        return {false, msg("cannot-write", "Cannot write {path}: {reason}",
                           {{"path", p.entry}, {"reason", error}})};
    return {true, msg("menu-entry-written", "Menu entry written: {path}", {{"path", p.entry}})};
}

MenuEntryResult removeMenuEntry(const std::string& dataHome) {
    if (dataHome.empty())
        return {false, msg("no-home", "No home folder is known (HOME is not set)")};
    const Paths p = pathsOf(dataHome);
    // Having no entry counts as success, so removing twice does no harm. The icon goes only after
    // the entry is gone, and a failure to delete it is not reported.
    const int owner = entryOwner(p.entry);
    if (owner == 0)
        return {true,
                msg("menu-entry-none", "No menu entry to remove: {path}", {{"path", p.entry}})};
    if (owner < 0)
        return {false, msg("menu-entry-left-alone",
                           "The menu entry was not written by Murrowen; left alone: {path}",
                           {{"path", p.entry}})};
    if (::unlink(p.entry.c_str()) != 0)
        return {false, msg("cannot-remove", "Cannot remove {path}: {reason}",
                           {{"path", p.entry}, {"reason", errnoText(errno)}})};
    ::unlink(p.icon.c_str());
    return {true, msg("menu-entry-removed", "Menu entry removed: {path}", {{"path", p.entry}})};
}

LinksLocation chooseLinksLocation(const std::string& programFolder, const std::string& dataHome) {
    const std::string beside = programFolder + "/links.txt";
    struct stat st {};
    const bool exists = ::stat(beside.c_str(), &st) == 0;
    // As the save sees it: a file without any write bit is read-only, also for root.
    const bool fileWritable =
        !exists || ((st.st_mode & 0222) && ::access(beside.c_str(), W_OK) == 0);
    // The folder must be writable even when the file is; a missing file leaves the decision to the
    // folder alone. Without a data folder the place beside the program is returned all the same,
    // with no note.
    if (::access(programFolder.c_str(), W_OK) == 0 && fileWritable) return {beside, {}};
    if (dataHome.empty()) return {beside, {}};
    const std::string folder = dataHome + "/murrowen";
    LinksLocation where{
        folder + "/links.txt",
        msg("links-elsewhere", "links.txt beside the program cannot be written; using {path}",
            {{"path", folder + "/links.txt"}})};
    // A links.txt already in the data folder wins and is not refreshed from the one beside the
    // program, so changes saved there are kept.
    if (::stat(where.path.c_str(), &st) == 0) return where;
    if (makeFolders(folder) && exists && !copyToNew(beside, where.path))
        where.note +=
            msg("links-not-copied", " (the file beside the program could not be copied there)");
    return where;
}
