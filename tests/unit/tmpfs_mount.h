#pragma once

#include <sys/mount.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>

// A tmpfs mounted for one test, so a move really crosses file systems. Mounting needs root;
// without it the tests that need one skip and say why.
class Tmpfs {
public:
    Tmpfs(const std::string& at, const char* size) : at_(at) {
        ::mkdir(at.c_str(), 0755);
        const std::string opts = std::string("size=") + size;
        mounted_ = ::mount("tmpfs", at.c_str(), "tmpfs", 0, opts.c_str()) == 0;
        if (!mounted_) why_ = std::strerror(errno);
    }
    ~Tmpfs() {
        if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
    }
    Tmpfs(const Tmpfs&) = delete;
    Tmpfs& operator=(const Tmpfs&) = delete;
    bool mounted() const { return mounted_; }
    std::string why() const {
        return "cannot mount a tmpfs here (" + why_ + "), so no second file system";
    }

private:
    std::string at_;
    bool mounted_ = false;
    std::string why_;
};
