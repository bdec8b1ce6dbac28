/*
 * Moves a file or folder to a free name, trying the kernel's no-replace rename first, then a hard
 * link plus unlink, and last a check followed by a plain rename.
 */
#include "base/no_replace.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace {

// renameat2 without relying on the C library exposing it.
int renameNoReplaceCall(const char* from, const char* to) {
#ifdef SYS_renameat2
    return static_cast<int>(
        ::syscall(SYS_renameat2, AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE));
#else
    errno = ENOSYS;
    return -1;
#endif
}

}  // namespace

int renameNoReplace(const char* from, const char* to) {
    if (renameNoReplaceCall(from, to) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    struct stat st {};
    if (::lstat(from, &st) != 0) return errno;
    if (!S_ISDIR(st.st_mode)) {
        if (::link(from, to) == 0) {
            if (::unlink(from) == 0) return 0;
            // Saved first, since taking the new link back may change errno.
            const int err = errno;
            ::unlink(to);
            return err;
        }
        // Any other link error, such as EPERM where hard links are unsupported, goes on to the
        // check and rename below.
        if (errno == EEXIST || errno == EXDEV) return errno;
    }
    if (::lstat(to, &st) == 0) return EEXIST;
    if (errno != ENOENT) return errno;
    return ::rename(from, to) == 0 ? 0 : errno;
}
