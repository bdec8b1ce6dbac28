#pragma once

#include <cstdint>
#include <string>

#include "io/file_job.h"
#include "io/file_system.h"

// Copies a file, a symbolic link or a whole folder into another folder, keeping the name.
//
// The copy is built under a hidden name of our own beside its final place and renamed to it
// only when complete, without replacing anything: a name that is taken is refused (EEXIST)
// before and at that rename, and a failure or a cancel (ECANCELED) removes what was built, so
// the destination either holds the whole copy or nothing new. Links are copied as links,
// never followed; pipes, sockets and devices inside a folder are left out and counted.
// Contents go by copy_file_range (a reflink where the file system offers one), falling back
// to reads and writes; every file and folder keeps its permissions and modification time.
// The copy is not flushed: the source stays, so a crash loses nothing that was there.
//
// A source that changes while it is copied gives EAGAIN. total counts the bytes of the files
// before the copy starts, done the bytes copied.
struct CopyOutcome {
    int err = 0;
    std::string where;   // the path the failure concerns; empty when it is the copy itself
    std::string target;  // the copy's final path
    int64_t bytes = 0;   // file contents copied
    int skipped = 0;     // pipes, sockets and devices left out
};
CopyOutcome copyInto(FileSystem& fs, const std::string& from, const std::string& folder,
                     JobControl& job);

// Bytes handed to the kernel per step: large for speed, small enough that Esc is felt soon.
constexpr size_t kCopyStep = size_t(8) << 20;
