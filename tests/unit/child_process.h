#pragma once

#include <grp.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

// Runs a test's body in a child process and hands back what it returns ("" when all went as
// expected, else what did not). Two reasons to do so: root passes every permission check, so
// a test about permissions needs an ordinary user, and a body that might block for good (an
// open on a FIFO) must not take the whole test run with it.
inline constexpr uid_t kNobody = 65534;

struct ChildOptions {
    bool ordinaryUser = false;  // under root, become nobody first
    unsigned guardSeconds = 0;  // kill the child if it is still running then (0: never)
};

inline std::string inChild(const std::function<std::string()>& body, ChildOptions o) {
    int fds[2];
    if (::pipe(fds) != 0) return "no pipe";
    const pid_t pid = ::fork();
    if (pid < 0) return "no fork";
    if (pid == 0) {
        ::close(fds[0]);
        if (o.guardSeconds) ::alarm(o.guardSeconds);
        std::string out;
        if (o.ordinaryUser && ::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
            out = "could not become an ordinary user";
        else
            out = body();
        for (size_t at = 0; at < out.size();) {
            const ssize_t n = ::write(fds[1], out.data() + at, out.size() - at);
            if (n <= 0) break;
            at += static_cast<size_t>(n);
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string out;
    char buf[512];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, size_t(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM) return "blocked: " + out;
    if (!WIFEXITED(status)) return "the child died: " + out;
    return out;
}

// Permissions as an ordinary user sees them; a non-root run needs no child for that.
inline std::string asOrdinaryUser(const std::function<std::string()>& body) {
    if (::geteuid() != 0) return body();
    return inChild(body, {.ordinaryUser = true});
}
