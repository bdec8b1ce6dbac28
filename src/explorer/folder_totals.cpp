#include "explorer/folder_totals.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <iterator>
#include <thread>
#include <unordered_set>

#include "explorer/size_text.h"
#include "io/two_parts.h"

namespace totals_detail {

// An open folder shared by the subfolders still waiting to be opened inside it, so a walk
// goes by handles (no path grows past the longest the system takes) and closes each folder
// once its last subfolder is open.
struct Handle {
    Handle(FileSystem& f, int d) : fs(f), fd(d) {}
    ~Handle() { fs.closeFolder(fd); }
    FileSystem& fs;
    int fd;
};

struct FolderId {
    uint64_t device;
    uint64_t inode;
    bool operator==(const FolderId&) const = default;
};
struct FolderIdHash {
    size_t operator()(const FolderId& id) const {
        return std::hash<uint64_t>()(id.inode * 0x9E3779B97F4A7C15ull ^ id.device);
    }
};

struct Walk {
    explicit Walk(FileSystem& f) : fs(f) {}

    FileSystem& fs;
    std::atomic<bool> cancelled{false};
    std::atomic<bool> finished{false};  // completed without being cancelled
    std::atomic<bool> exited{false};    // every thread of this walk has returned
    std::atomic<int64_t> bytes{0};
    std::atomic<int32_t> files{0};
    std::atomic<int32_t> folders{0};

    std::mutex m;
    std::condition_variable cv;
    // Every folder met, so one reached again through a link (a cycle, or links that branch
    // and meet again) is neither counted nor walked twice.
    std::unordered_set<FolderId, FolderIdHash> seen;
    struct Item {
        std::shared_ptr<Handle> parent;  // null: name is the path of the top folder
        std::string name;
    };
    std::vector<Item> stack;  // depth first keeps the pending list short
    int busy = 0;
    bool drained = false;

    // The job's owner while it listens; cleared (under ownerMutex) when it goes away.
    std::mutex ownerMutex;
    FolderTotalsJob* owner = nullptr;

    FolderTotals snapshot() const {
        return {bytes.load(std::memory_order_relaxed), files.load(std::memory_order_relaxed),
                folders.load(std::memory_order_relaxed)};
    }

    void run(int threads);
    void work();
};

namespace {

// Reads one folder: files are added to the totals as they come (in small batches, so a
// huge folder shows progress too), subfolders are collected for the stack.
class Reader : public FolderSink {
public:
    explicit Reader(Walk& w) : w_(w) {}

    struct Sub {
        size_t at;
        size_t len;
        FolderId id;
    };
    std::string names;
    std::vector<Sub> subs;

    void reset() {
        names.clear();
        subs.clear();
    }
    void entry(std::string_view name, const EntryStat& st) override {
        if (st.isFolder) {
            subs.push_back({names.size(), name.size(), {st.device, st.inode}});
            names.append(name);
            return;
        }
        bytes_ += st.size;
        if (++files_ == 256) flush();
    }
    bool wantsMore() const override { return !w_.cancelled.load(std::memory_order_relaxed); }
    void flush() {
        w_.bytes.fetch_add(bytes_, std::memory_order_relaxed);
        w_.files.fetch_add(files_, std::memory_order_relaxed);
        bytes_ = 0;
        files_ = 0;
    }

private:
    Walk& w_;
    int64_t bytes_ = 0;
    int32_t files_ = 0;
};

}  // namespace

static bool isPseudoFileSystem(int64_t type) {
    // The kernel's views of itself: endless, changing, or slow to read, and no disk space.
    // (devtmpfs answers as tmpfs and cannot be told apart here; it is small and finite.)
    static constexpr uint32_t kPseudo[] = {
        0x9fa0,      // proc
        0x62656572,  // sysfs
        0x27e0eb,    // cgroup
        0x63677270,  // cgroup2
        0x1cd1,      // devpts
        0x64626720,  // debugfs
        0x74726163,  // tracefs
        0x73636673,  // securityfs
        0x6165676c,  // pstore
        0xcafe4a11,  // bpf
        0x62656570,  // configfs
        0x65735543,  // fusectl
        0x42494e4d,  // binfmt_misc
        0x6e736673,  // nsfs
        0xf97cff8c,  // selinuxfs
        0x43415d53,  // smackfs
        0xde5e81e4,  // efivarfs
        0x19800202,  // mqueue
        0x7655821,   // resctrl
        0x0187,      // autofs: entering it would wake a mount
    };
    const auto t = static_cast<uint32_t>(type);
    return std::find(std::begin(kPseudo), std::end(kPseudo), t) != std::end(kPseudo);
}

void Walk::work() {
    Reader reader(*this);
    std::unique_lock lock(m);
    for (;;) {
        if (cancelled.load(std::memory_order_relaxed)) break;
        if (stack.empty()) {
            if (busy == 0) break;
            cv.wait(lock);
            continue;
        }
        Item item = std::move(stack.back());
        stack.pop_back();
        ++busy;
        lock.unlock();

        reader.reset();
        int fd = -1;
        // A folder that cannot be opened or read counts as empty.
        const int opened = item.parent
                               ? fs.openFolderAt(item.parent->fd, item.name, Follow::Links, fd)
                               : fs.openFolder(item.name, fd);
        item.parent.reset();
        std::shared_ptr<Handle> here;
        if (opened == 0) {
            here = std::make_shared<Handle>(fs, fd);
            int64_t type = 0;
            if (fs.fileSystemType(fd, type) == 0 && isPseudoFileSystem(type))
                here.reset();  // counted as a folder, never entered
            else
                fs.readFolderAt(fd, reader, Follow::Links);
        }
        reader.flush();

        lock.lock();
        --busy;
        int32_t added = 0;
        if (here)
            for (const Reader::Sub& s : reader.subs) {
                if (!seen.insert(s.id).second) continue;  // met before: not again
                ++added;
                stack.push_back({here, reader.names.substr(s.at, s.len)});
            }
        folders.fetch_add(added, std::memory_order_relaxed);
        if (!stack.empty() || busy == 0) cv.notify_all();
    }
    drained = true;
    cv.notify_all();
}

void Walk::run(int threads) {
    if (threads <= 0) threads = std::clamp(int(std::thread::hardware_concurrency()), 2, 8);
    runParts(threads, [this](int) { work(); });
    if (!cancelled.load()) finished.store(true);
}

}  // namespace totals_detail

using totals_detail::Walk;

namespace {

std::shared_ptr<Walk> newWalk(FileSystem& fs, const std::string& path) {
    auto w = std::make_shared<Walk>(fs);
    EntryStat st;
    // Only a folder has a tree; anything else totals nothing.
    if (fs.stat(path.empty() ? std::string("/") : path, st, Follow::Links) == 0 && st.isFolder) {
        w->seen.insert({st.device, st.inode});
        w->stack.push_back({nullptr, path.empty() ? std::string("/") : path});
    }
    return w;
}

}  // namespace

FolderTotals folderTotals(FileSystem& fs, const std::string& path, int threads) {
    auto w = newWalk(fs, path);
    w->run(threads);
    return w->snapshot();
}

std::string folderTotalsCaption(const FolderTotals& t) {
    return "   " + sizeText(t.bytes) + "   /   " + sizeBytesText(t.bytes) + "   /   " +
           "Dirs: " + std::to_string(t.folders) + "   /   " + "Files: " + std::to_string(t.files);
}

std::string countingCaption(const FolderTotals& t) {
    return "   counting…   /   " + sizeText(t.bytes) + "   /   Dirs: " + std::to_string(t.folders) +
           "   /   Files: " + std::to_string(t.files);
}

FolderTotalsJob::FolderTotalsJob(FileSystem& fs, QObject* parent) : QObject(parent), fs_(fs) {}

FolderTotalsJob::~FolderTotalsJob() {
    cancel();
    reap(true);
}

void FolderTotalsJob::start(const std::string& path, int threads) {
    cancel();
    reap(false);
    path_ = path;
    walk_ = newWalk(fs_, path);
    walk_->owner = this;
    // The thread holds the walk, never this job: a walk held in a system call may outlive it.
    threads_.push_back({LeavableThread([w = walk_, threads] {
                            w->run(threads);
                            const bool report = w->finished.load();
                            {
                                // Emitted from this thread: receivers in the GUI thread get it
                                // queued.
                                std::lock_guard lock(w->ownerMutex);
                                if (report && w->owner) emit w->owner->finished();
                            }
                            w->exited.store(true);
                        }),
                        walk_});
}

void FolderTotalsJob::cancel() {
    if (!walk_) return;
    walk_->cancelled.store(true);
    std::lock_guard lock(walk_->ownerMutex);
    walk_->owner = nullptr;  // a cancelled walk never reports
}

bool FolderTotalsJob::running() const {
    return walk_ && !walk_->cancelled.load() && !walk_->finished.load();
}

bool FolderTotalsJob::done() const { return walk_ && walk_->finished.load(); }

FolderTotals FolderTotalsJob::totals() const { return walk_ ? walk_->snapshot() : FolderTotals{}; }

void FolderTotalsJob::reap(bool all) {
    // Threads of walks that already returned are joined at once (that cannot wait); the
    // destructor gives the rest a moment, then leaves them to wind down on their own.
    const auto deadline = std::chrono::steady_clock::now() + kWorkerMoment;
    std::erase_if(threads_, [all, deadline](Running& r) {
        if (!all && !r.walk->exited.load()) return false;
        r.thread.leaveBy(deadline);
        return true;
    });
}
