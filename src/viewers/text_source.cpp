/*
 * Holds one regular file open and serves positioned reads from it. The constructor records the
 * size, device and inode, then samples the head of the file to settle the encoding and the length
 * of the byte-order mark. Later queries hold the descriptor or a path against those records. Reads
 * use pread, so threads share no file position.
 */
#include "viewers/text_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "io/file_system.h"

TextSource::TextSource(const std::string& path) {
    // Never waits in the open (a named pipe given a text name), and refuses what has no size
    // and no end to read up to: pipes, sockets, devices.
    int fd = -1;
    if (const int err = openRegularFile(path, fd)) {
        error_ = fileErrorText(err);
        return;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        error_ = std::strerror(errno);
        ::close(fd);
        return;
    }
    fd_ = fd;
    size_ = static_cast<uint64_t>(st.st_size);
    device_ = static_cast<uint64_t>(st.st_dev);
    inode_ = static_cast<uint64_t>(st.st_ino);
    // Needs fd_ and size_ set first: read() gives nothing without the descriptor, and the size
    // bounds the sample.
    const std::string head =
        read(0, static_cast<size_t>(std::min<uint64_t>(size_, kEncodingSampleBytes)));
    encoding_ = chooseEncoding(head, head.size() >= size_);
    bom_ = byteOrderMarkBytes(head, encoding_);
}

uint64_t TextSource::currentSize() const {
    struct stat st {};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0) return size_;
    return static_cast<uint64_t>(st.st_size);
}

TextSource::Named TextSource::named(const std::string& path) const {
    struct stat st {};
    // stat follows a symbolic link, so a link is judged by the file it leads to.
    if (::stat(path.c_str(), &st) != 0) return Named::Nothing;
    const bool same = fd_ >= 0 && static_cast<uint64_t>(st.st_dev) == device_ &&
                      static_cast<uint64_t>(st.st_ino) == inode_;
    return same ? Named::ThisFile : Named::AnotherFile;
}

TextSource::~TextSource() {
    if (fd_ >= 0) ::close(fd_);
}

size_t TextSource::read(uint64_t offset, size_t n, char* out) const {
    if (fd_ < 0) return 0;
    size_t done = 0;
    while (done < n) {
        // pread may return less than asked, so the loop ends only at n bytes, end of file or a
        // real error.
        const ssize_t got = ::pread(fd_, out + done, n - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += static_cast<size_t>(got);
    }
    return done;
}

std::string TextSource::read(uint64_t offset, size_t n) const {
    std::string s(n, '\0');
    s.resize(read(offset, n, s.data()));
    return s;
}
