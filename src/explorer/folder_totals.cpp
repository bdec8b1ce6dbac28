#include "explorer/folder_totals.h"

#include <algorithm>
#include <condition_variable>
#include <deque>

#include "explorer/size_text.h"

namespace totals_detail {

// One folder on the way down: the chain of parents is what "already inside" means.
struct Node {
    uint64_t device;
    uint64_t inode;
    const Node* parent;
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
    std::deque<Node> nodes;  // stable addresses; freed with the walk
    struct Item {
        std::string path;
        const Node* node;
    };
    std::vector<Item> stack;  // depth first keeps the pending list short
    int busy = 0;
    bool drained = false;

    FolderTotals snapshot() const {
        return {bytes.load(std::memory_order_relaxed), files.load(std::memory_order_relaxed),
                folders.load(std::memory_order_relaxed)};
    }

    void run(int threads);
    void work();
};

namespace {

bool inside(const Node* n, uint64_t device, uint64_t inode) {
    for (; n; n = n->parent)
        if (n->device == device && n->inode == inode) return true;
    return false;
}

// Reads one folder: files are added to the totals as they come (in small batches, so a
// huge folder shows progress too), subfolders are collected for the stack.
class Reader : public FolderSink {
public:
    explicit Reader(Walk& w) : w_(w) {}

    struct Sub {
        size_t at;
        size_t len;
        uint64_t device;
        uint64_t inode;
    };
    std::string names;
    std::vector<Sub> subs;

    void reset() {
        names.clear();
        subs.clear();
    }
    void entry(std::string_view name, const EntryStat& st) override {
        if (st.isFolder) {
            subs.push_back({names.size(), name.size(), st.device, st.inode});
            names.append(name);
            if (++folders_ == 64) flush();
            return;
        }
        bytes_ += st.size;
        if (++files_ == 256) flush();
    }
    bool wantsMore() const override { return !w_.cancelled.load(std::memory_order_relaxed); }
    void flush() {
        w_.bytes.fetch_add(bytes_, std::memory_order_relaxed);
        w_.files.fetch_add(files_, std::memory_order_relaxed);
        w_.folders.fetch_add(folders_, std::memory_order_relaxed);
        bytes_ = 0;
        files_ = 0;
        folders_ = 0;
    }

private:
    Walk& w_;
    int64_t bytes_ = 0;
    int32_t files_ = 0;
    int32_t folders_ = 0;
};

}  // namespace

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
        fs.readFolder(item.path, reader, Follow::Links);  // unreadable: counts as empty
        reader.flush();
        std::string prefix = std::move(item.path);
        if (prefix.empty() || prefix.back() != '/') prefix += '/';

        lock.lock();
        --busy;
        for (const Reader::Sub& s : reader.subs) {
            if (inside(item.node, s.device, s.inode)) continue;  // a link back up: counted, not entered
            nodes.push_back({s.device, s.inode, item.node});
            std::string path;
            path.reserve(prefix.size() + s.len);
            path.append(prefix).append(reader.names, s.at, s.len);
            stack.push_back({std::move(path), &nodes.back()});
        }
        if (!stack.empty() || busy == 0) cv.notify_all();
    }
    drained = true;
    cv.notify_all();
}

void Walk::run(int threads) {
    if (threads <= 0) threads = std::clamp(int(std::thread::hardware_concurrency()), 2, 8);
    std::vector<std::thread> helpers;
    for (int i = 1; i < threads; ++i) helpers.emplace_back([this] { work(); });
    work();
    for (std::thread& t : helpers) t.join();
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
        w->nodes.push_back({st.device, st.inode, nullptr});
        w->stack.push_back({path, &w->nodes.back()});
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
    return "   counting…   /   " + sizeText(t.bytes) + "   /   Dirs: " +
           std::to_string(t.folders) + "   /   Files: " + std::to_string(t.files);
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
    threads_.push_back({std::thread([this, w = walk_, threads] {
        w->run(threads);
        const bool report = w->finished.load();
        w->exited.store(true);
        // Emitted from this thread: receivers in the GUI thread get it queued. The
        // destructor joins this thread, so the job is still alive here.
        if (report) emit finished();
    }), walk_});
}

void FolderTotalsJob::cancel() {
    if (walk_) walk_->cancelled.store(true);
}

bool FolderTotalsJob::running() const {
    return walk_ && !walk_->cancelled.load() && !walk_->finished.load();
}

bool FolderTotalsJob::done() const { return walk_ && walk_->finished.load(); }

FolderTotals FolderTotalsJob::totals() const { return walk_ ? walk_->snapshot() : FolderTotals{}; }

void FolderTotalsJob::reap(bool all) {
    // Threads of walks that already returned are joined at once (that cannot wait); the
    // destructor waits for the rest.
    std::erase_if(threads_, [all](Running& r) {
        if (!all && !r.walk->exited.load()) return false;
        r.thread.join();
        return true;
    });
}
