#include "links/link_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>


namespace {

std::string errnoText(const char* what, const std::string& path) {
    return std::string(what) + " " + path + ": " + std::strerror(errno);
}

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

}  // namespace

LoadResult loadLinksFile(const std::string& path) {
    LoadResult r;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return r;
        r.status = LoadResult::Failed;
        r.error = errnoText("Cannot open", path);
        return r;
    }
    struct stat st {};
    size_t have = 0;
    if (::fstat(fd, &st) == 0 && st.st_size > 0) r.content.resize(static_cast<size_t>(st.st_size));
    for (;;) {
        if (have == r.content.size()) r.content.resize(have + (1 << 16));
        const ssize_t n = ::read(fd, r.content.data() + have, r.content.size() - have);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            r.status = LoadResult::Failed;
            r.error = errnoText("Cannot read", path);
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

std::string saveLinksFile(const std::string& path, std::string_view content) {
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    std::string tmp = folder + (slash == std::string::npos ? "/" : "") + ".links.txt.XXXXXX";
    const int fd = ::mkstemp(tmp.data());
    if (fd < 0) return errnoText("Cannot create a file in", folder);

    mode_t mode = 0644;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) mode = st.st_mode & 07777;

    std::string error;
    if (!writeAll(fd, content.data(), content.size()))
        error = errnoText("Cannot write", path);
    else if (::fchmod(fd, mode) != 0)
        error = errnoText("Cannot set permissions of", path);
    else if (::fsync(fd) != 0)
        error = errnoText("Cannot flush", path);
    if (::close(fd) != 0 && error.empty()) error = errnoText("Cannot write", path);
    if (error.empty() && ::rename(tmp.c_str(), path.c_str()) != 0)
        error = errnoText("Cannot replace", path);
    if (!error.empty()) {
        ::unlink(tmp.c_str());
        return error;
    }
    // Make the rename itself durable.
    const int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return {};
}

std::string linkFilePathIn(const std::string& folder) {
    std::string p = folder;
    if (p.empty() || p.back() != '/') p += '/';
    return p + "links.txt";
}
