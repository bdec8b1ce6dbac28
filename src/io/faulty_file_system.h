#pragma once

#include <unistd.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "io/file_system.h"

// The real disk with chosen calls made to fail, for tests: an unreadable folder, an entry
// that vanished, a rename that loses a race, a delete that stops half way. Running as root
// makes permission bits useless for that, so failures are injected here instead.
// Safe to share between the threads of a folder walk; set the rules before it starts.
// The calls on an open folder match rules by the path the folder has now plus the name, so a
// rule on a path holds whichever way the call reaches it.
enum class FsOp {
    ReadFolder,
    Stat,
    Rename,
    RemoveFile,
    RemoveFolder,
    MakeFolder,
    CreateFile,
    OpenRead,
    OpenFolder,  // by path or inside an open folder
    FileSystemType,
    RealPath,
    Read,  // the calls on an opened file have no path: a rule for them names none
    Write,
    FinishCopy,
    Close,
    CopyRange,  // no path, as Read and Write
    KeepAttributes,
    ReadLink,
    MakeLink
};

class FaultyFileSystem : public FileSystem {
public:
    explicit FaultyFileSystem(FileSystem& real = systemFileSystem()) : real_(real) {}

    // Calls of op on path (on any path when path is empty) fail with err: the first `skip`
    // matching calls pass, then `times` of them fail (every one after that when times < 0).
    void fail(FsOp op, std::string path, int err, int times = -1, int skip = 0) {
        rules_.push_back({op, std::move(path), err, times, skip});
    }
    // Runs before every call of op, with its (first) path: a test can create the file a
    // rename is about to land on.
    void before(FsOp op, std::function<void(const std::string&)> hook) {
        hooks_.push_back({op, std::move(hook)});
    }
    // Forgets every rule, hook and count, for the next case of a table.
    void reset() {
        std::lock_guard lock(mutex_);
        rules_.clear();
        hooks_.clear();
        for (auto& c : counts_) c = 0;
    }
    int calls(FsOp op) const { return counts_[static_cast<int>(op)]; }

    int readFolder(const std::string& folder, FolderSink& sink, Follow follow) override {
        if (const int e = enter(FsOp::ReadFolder, folder)) return e;
        return real_.readFolder(folder, sink, follow);
    }
    int stat(const std::string& path, EntryStat& out, Follow follow) override {
        if (const int e = enter(FsOp::Stat, path)) return e;
        return real_.stat(path, out, follow);
    }
    int renameNoReplace(const std::string& from, const std::string& to) override {
        if (const int e = enter(FsOp::Rename, from)) return e;
        return real_.renameNoReplace(from, to);
    }
    int removeFile(const std::string& path) override {
        if (const int e = enter(FsOp::RemoveFile, path)) return e;
        return real_.removeFile(path);
    }
    int removeFolder(const std::string& path) override {
        if (const int e = enter(FsOp::RemoveFolder, path)) return e;
        return real_.removeFolder(path);
    }
    int makeFolder(const std::string& path) override {
        if (const int e = enter(FsOp::MakeFolder, path)) return e;
        return real_.makeFolder(path);
    }
    int makePrivateFolder(const std::string& path) override {
        if (const int e = enter(FsOp::MakeFolder, path)) return e;
        return real_.makePrivateFolder(path);
    }
    int realPath(const std::string& path, std::string& out) override {
        if (const int e = enter(FsOp::RealPath, path)) return e;
        return real_.realPath(path, out);
    }
    int createFile(const std::string& path, uint32_t mode, int& fd) override {
        if (const int e = enter(FsOp::CreateFile, path)) return e;
        return real_.createFile(path, mode, fd);
    }
    int openRead(const std::string& path, int& fd) override {
        if (const int e = enter(FsOp::OpenRead, path)) return e;
        return real_.openRead(path, fd);
    }
    int openFolder(const std::string& path, int& fd) override {
        fd = -1;
        if (const int e = enter(FsOp::OpenFolder, path)) return e;
        return real_.openFolder(path, fd);
    }
    int openFolderAt(int dir, const std::string& name, Follow follow, int& fd) override {
        fd = -1;
        if (const int e = enter(FsOp::OpenFolder, pathAt(dir, name))) return e;
        return real_.openFolderAt(dir, name, follow, fd);
    }
    int statAt(int dir, const std::string& name, EntryStat& out) override {
        if (const int e = enter(FsOp::Stat, pathAt(dir, name))) return e;
        return real_.statAt(dir, name, out);
    }
    int readFolderAt(int dir, FolderSink& sink, Follow follow) override {
        if (const int e = enter(FsOp::ReadFolder, pathAt(dir, {}))) return e;
        return real_.readFolderAt(dir, sink, follow);
    }
    int removeAt(int dir, const std::string& name, bool folder) override {
        if (const int e = enter(folder ? FsOp::RemoveFolder : FsOp::RemoveFile, pathAt(dir, name)))
            return e;
        return real_.removeAt(dir, name, folder);
    }
    int fileSystemType(int dir, int64_t& type) override {
        if (const int e = enter(FsOp::FileSystemType, pathAt(dir, {}))) return e;
        return real_.fileSystemType(dir, type);
    }
    void closeFolder(int dir) override { real_.closeFolder(dir); }
    int readSome(int fd, char* buf, size_t n, size_t& got) override {
        got = 0;
        if (const int e = enter(FsOp::Read, {})) return e;
        return real_.readSome(fd, buf, n, got);
    }
    int writeAll(int fd, const char* data, size_t n) override {
        if (const int e = enter(FsOp::Write, {})) return e;
        return real_.writeAll(fd, data, n);
    }
    int finishCopy(int fd, const EntryStat& source) override {
        if (const int e = enter(FsOp::FinishCopy, {})) return e;
        return real_.finishCopy(fd, source);
    }
    int closeFile(int fd) override {
        // The descriptor is released even when the close is made to fail, as on Linux.
        const int e = enter(FsOp::Close, {});
        const int r = real_.closeFile(fd);
        return e ? e : r;
    }

    int copyRange(int in, int out, size_t n, size_t& got) override {
        got = 0;
        if (const int e = enter(FsOp::CopyRange, {})) return e;
        return real_.copyRange(in, out, n, got);
    }
    int keepAttributes(int fd, const EntryStat& source) override {
        if (const int e = enter(FsOp::KeepAttributes, {})) return e;
        return real_.keepAttributes(fd, source);
    }
    int readLink(const std::string& path, std::string& target) override {
        if (const int e = enter(FsOp::ReadLink, path)) return e;
        return real_.readLink(path, target);
    }
    int makeLink(const std::string& target, const std::string& path,
                 const EntryStat& source) override {
        if (const int e = enter(FsOp::MakeLink, path)) return e;
        return real_.makeLink(target, path, source);
    }

private:
    struct Rule {
        FsOp op;
        std::string path;
        int err;
        int times;
        int skip;
    };
    struct Hook {
        FsOp op;
        std::function<void(const std::string&)> run;
    };

    // Where the open folder dir is now, and name inside it.
    static std::string pathAt(int dir, const std::string& name) {
        std::string p(4096, '\0');
        const std::string proc = "/proc/self/fd/" + std::to_string(dir);
        const ssize_t n = ::readlink(proc.c_str(), p.data(), p.size());
        p.resize(n > 0 ? static_cast<size_t>(n) : 0);
        if (name.empty()) return p;
        return (p == "/" ? std::string() : p) + "/" + name;
    }

    int enter(FsOp op, const std::string& path) {
        ++counts_[static_cast<int>(op)];
        for (auto& h : hooks_)
            if (h.op == op) h.run(path);
        std::lock_guard lock(mutex_);
        for (auto& r : rules_) {
            if (r.op != op || (!r.path.empty() && r.path != path)) continue;
            if (r.skip > 0) {
                --r.skip;
                continue;
            }
            if (r.times == 0) continue;
            if (r.times > 0) --r.times;
            return r.err;
        }
        return 0;
    }

    FileSystem& real_;
    std::vector<Rule> rules_;
    std::vector<Hook> hooks_;
    std::atomic<int> counts_[static_cast<int>(FsOp::MakeLink) + 1] = {};
    std::mutex mutex_;
};
