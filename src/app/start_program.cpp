#include "app/start_program.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "io/file_system.h"

namespace {

void tell(int fd, int err) {
    while (::write(fd, &err, sizeof err) < 0 && errno == EINTR) {
    }
}

}  // namespace

std::string startDetachedProgram(const std::string& program, const std::vector<std::string>& args,
                                 const std::string& folder) {
    // Everything the children need is made before the fork: after it, in a program with
    // threads, only calls that allocate nothing are safe.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const char* where = folder.empty() ? nullptr : folder.c_str();

    // The exec's failure comes back through this pipe; its success closes it unwritten.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) return fileErrorText(errno);
    const pid_t child = ::fork();
    if (child == 0) {
        ::setsid();
        const pid_t grandchild = ::fork();
        if (grandchild == 0) {
            sigset_t none;
            sigemptyset(&none);
            ::sigprocmask(SIG_SETMASK, &none, nullptr);
            // The program gets none of our open files.
            ::syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC);
            if (where && ::chdir(where) != 0) {
                // Started where we stand instead: the folder may have gone meanwhile.
            }
            ::execvp(argv[0], argv.data());
            tell(report[1], errno);
            ::_exit(127);
        }
        if (grandchild < 0) tell(report[1], errno);
        ::_exit(0);
    }
    ::close(report[1]);
    int err = 0;
    ssize_t got = 0;
    if (child < 0) {
        err = errno;
    } else {
        do got = ::read(report[0], &err, sizeof err);
        while (got < 0 && errno == EINTR);
        while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    ::close(report[0]);
    if (child >= 0 && got != sizeof err) return {};
    return fileErrorText(err);
}
