#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "viewers/text_encoding.h"

// A file shown by the text viewer, read in windows with pread. Nothing of it is held in
// memory, and a file that shrinks while it is shown only gives shorter reads: a mapping would
// fault (SIGBUS) on the pages past the new end.
class TextSource {
public:
    // Opens path for reading; a file that cannot be read gives size 0 and error() says why.
    explicit TextSource(const std::string& path);
    ~TextSource();
    TextSource(const TextSource&) = delete;
    TextSource& operator=(const TextSource&) = delete;

    bool ok() const { return fd_ >= 0; }
    // The reason the file could not be opened, as the system words it; empty when it could.
    const std::string& error() const { return error_; }
    // The size when it was opened; the file may have shrunk or grown since.
    uint64_t size() const { return size_; }
    // Decided from the first megabyte when the file is opened (text_encoding.h); the text
    // begins after its byte-order mark.
    TextEncoding encoding() const { return encoding_; }
    uint64_t textStart() const { return bom_; }

    // The file's size now, and what a path names now: this file (the same device and inode),
    // another (a log that is rotated gets a new file under the old name), or nothing.
    uint64_t currentSize() const;
    enum class Named { ThisFile, AnotherFile, Nothing };
    Named named(const std::string& path) const;

    // Reads up to n bytes at offset into out and returns how many were read: fewer past the
    // current end of the file or on a read error, never more than n. Safe from any thread.
    size_t read(uint64_t offset, size_t n, char* out) const;
    std::string read(uint64_t offset, size_t n) const;

private:
    int fd_ = -1;
    uint64_t size_ = 0;
    uint64_t device_ = 0, inode_ = 0;
    TextEncoding encoding_ = TextEncoding::Utf8;
    uint64_t bom_ = 0;
    std::string error_;
};
