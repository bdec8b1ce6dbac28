#pragma once

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "temp_folder.h"

// A temporary folder and the few byte-exact steps the file tests take in it: names are bytes,
// relative to root.
class TempTree {
public:
    std::string at(const std::string& name) const { return root + "/" + name; }
    void write(const std::string& name, const std::string& bytes = "x") const {
        std::ofstream(at(name), std::ios::binary) << bytes;
    }
    std::string read(const std::string& name) const {
        std::ifstream in(at(name), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    bool exists(const std::string& name) const {
        struct stat st {};
        return ::lstat(at(name).c_str(), &st) == 0;
    }
    void mkdir(const std::string& name, mode_t mode = 0755) const {
        ASSERT_EQ(::mkdir(at(name).c_str(), mode), 0) << name;
        ::chmod(at(name).c_str(), mode);  // past the umask, for the sticky bit
    }
    void link(const std::string& target, const std::string& name) const {
        ASSERT_EQ(::symlink(target.c_str(), at(name).c_str()), 0) << name;
    }
    // The names in a folder, sorted; none when it cannot be read.
    std::vector<std::string> namesIn(const std::string& folder) const {
        std::vector<std::string> out;
        DIR* d = ::opendir(at(folder).c_str());
        if (!d) return out;
        while (const dirent* e = ::readdir(d))
            if (std::string_view(e->d_name) != "." && std::string_view(e->d_name) != "..")
                out.emplace_back(e->d_name);
        ::closedir(d);
        std::sort(out.begin(), out.end());
        return out;
    }

    TempFolder dir;
    std::string root = dir.path();
};
