#include "viewers/exif_orientation.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "io/file_system.h"

namespace {

uint16_t read16(std::string_view s, size_t at, bool big) {
    const auto b0 = static_cast<unsigned char>(s[at]), b1 = static_cast<unsigned char>(s[at + 1]);
    return big ? uint16_t(b0 << 8 | b1) : uint16_t(b1 << 8 | b0);
}

uint32_t read32(std::string_view s, size_t at, bool big) {
    const uint32_t a = read16(s, at, big), b = read16(s, at + 2, big);
    return big ? (a << 16 | b) : (b << 16 | a);
}

// Orientation as a mirror and quarter turns clockwise after it: 1 6 3 8 plain, 2 7 4 5 mirrored.
constexpr std::array<int, 4> kPlain = {1, 6, 3, 8};
constexpr std::array<int, 4> kMirrored = {2, 7, 4, 5};

// What the head of a JPEG may take before its tag is out of reach: EXIF lives in APP1 near
// the start, and a segment is at most 64 KB.
constexpr size_t kHeadBytes = 256 * 1024;

}  // namespace

std::optional<ExifOrientation> findExifOrientation(std::string_view s) {
    if (s.size() < 4 || static_cast<unsigned char>(s[0]) != 0xFF ||
        static_cast<unsigned char>(s[1]) != 0xD8)
        return std::nullopt;
    size_t at = 2;
    while (at + 4 <= s.size()) {
        if (static_cast<unsigned char>(s[at]) != 0xFF) return std::nullopt;
        const auto marker = static_cast<unsigned char>(s[at + 1]);
        // Start of scan or end of image: the head is over.
        if (marker == 0xDA || marker == 0xD9) return std::nullopt;
        const size_t length = read16(s, at + 2, true);
        if (length < 2) return std::nullopt;
        const size_t body = at + 4, end = at + 2 + length;
        if (marker == 0xE1 && end <= s.size() && length >= 8 + 8 &&
            s.substr(body, 6) == std::string_view("Exif\0\0", 6)) {
            const size_t tiff = body + 6;
            const std::string_view order = s.substr(tiff, 2);
            const bool big = order == "MM";
            if (!big && order != "II") return std::nullopt;
            if (read16(s, tiff + 2, big) != 42) return std::nullopt;
            const size_t ifd = tiff + read32(s, tiff + 4, big);
            if (ifd + 2 > end) return std::nullopt;
            const int count = read16(s, ifd, big);
            for (int i = 0; i < count; ++i) {
                const size_t e = ifd + 2 + size_t(i) * 12;
                if (e + 12 > end) return std::nullopt;
                // Tag 0x0112, a SHORT, one of it: the value is in the entry itself.
                if (read16(s, e, big) != 0x0112) continue;
                if (read16(s, e + 2, big) != 3 || read32(s, e + 4, big) != 1) return std::nullopt;
                ExifOrientation o;
                o.offset = static_cast<int64_t>(e + 8);
                o.bigEndian = big;
                o.value = read16(s, e + 8, big);
                return o;
            }
            return std::nullopt;
        }
        at = end;
    }
    return std::nullopt;
}

int turnedOrientation(int orientation, int turns) {
    const int t = ((turns % 4) + 4) % 4;
    for (int k = 0; k < 4; ++k) {
        if (kPlain[k] == orientation) return kPlain[(k + t) % 4];
        if (kMirrored[k] == orientation) return kMirrored[(k + t) % 4];
    }
    // Unknown values read as upright.
    return kPlain[t];
}

std::string writeTurnIntoJpeg(const std::string& path, int turns) {
    // Only a regular file, and no link followed: this writes into the user's picture.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return "Cannot open: " + fileErrorText(errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return "No orientation tag to change";
    }
    std::string head(kHeadBytes, '\0');
    ssize_t n;
    do {
        n = ::pread(fd, head.data(), head.size(), 0);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        const int e = errno;
        ::close(fd);
        return "Cannot read: " + fileErrorText(e);
    }
    head.resize(static_cast<size_t>(n));
    const std::optional<ExifOrientation> o = findExifOrientation(head);
    if (!o) {
        ::close(fd);
        return "No orientation tag to change";
    }
    const int value = turnedOrientation(o->value, turns);
    const char bytes[2] = {
        static_cast<char>(o->bigEndian ? 0 : value),
        static_cast<char>(o->bigEndian ? value : 0),
    };
    ssize_t w;
    do {
        w = ::pwrite(fd, bytes, 2, o->offset);
    } while (w < 0 && errno == EINTR);
    const int e = errno;
    const bool synced = w == 2 && ::fsync(fd) == 0;
    ::close(fd);
    if (w != 2) return "Cannot write: " + fileErrorText(w < 0 ? e : EIO);
    if (!synced) return "Cannot write: " + fileErrorText(errno);
    return {};
}
