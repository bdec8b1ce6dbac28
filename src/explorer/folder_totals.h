#pragma once

#include <QObject>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "io/file_system.h"
#include "io/leavable_thread.h"

// What a folder's whole tree holds: every file's bytes, the files and the folders at every
// depth, the folder itself not counted.
struct FolderTotals {
    int64_t bytes = 0;
    int32_t files = 0;
    int32_t folders = 0;
    bool operator==(const FolderTotals&) const = default;
};

// A folder whose tree holds more than this may not be deleted from the details panel.
inline constexpr int64_t kDeletableTreeBytes = 5'000'000'000;

// "   3.50 KB   /   3 500 bytes   /   Dirs: 1   /   Files: 2"
std::string folderTotalsCaption(const FolderTotals& t);
// The same while the walk is still going: "   counting…   /   3.50 KB   /   Dirs: 1   /   Files: 2"
std::string countingCaption(const FolderTotals& t);

// Walks the tree below path on `threads` threads (0: one per core, at least two) and
// returns when it is done. Symbolic links to folders are followed, but each folder (device
// and inode) is counted and walked once, so neither a cycle of links nor links that branch
// and meet again multiply the work. Folders on the kernel's pseudo file systems (proc,
// sysfs, cgroup, ...) count as folders and are not entered. The walk goes by open folders,
// so a tree deeper than the longest path is counted too. A folder that cannot be read counts
// as empty.
FolderTotals folderTotals(FileSystem& fs, const std::string& path, int threads = 0);

namespace totals_detail {
struct Walk;
}

// The same walk off the GUI thread. start() returns at once; totals() can be read at any
// time from any thread and grows as the walk goes on; finished() is emitted (from the
// walking thread, so connect queued or auto) when a walk that was not cancelled is done.
// A cancelled walk stops at its next entry and never reports; its threads wind down on their
// own, so cancel() never waits on a slow disk. The destructor waits a moment for them, then
// leaves a walk held in a system call to end by itself.
class FolderTotalsJob : public QObject {
    Q_OBJECT
public:
    explicit FolderTotalsJob(FileSystem& fs = systemFileSystem(), QObject* parent = nullptr);
    ~FolderTotalsJob() override;

    // Cancels any walk still going, then counts path.
    void start(const std::string& path, int threads = 0);
    void cancel();
    // A walk was started and neither finished nor cancelled.
    bool running() const;
    // The last started walk finished and was not cancelled: totals() is final.
    bool done() const;
    FolderTotals totals() const;
    // The folder of the last start().
    const std::string& path() const { return path_; }

signals:
    void finished();

private:
    void reap(bool all);

    FileSystem& fs_;
    std::string path_;
    std::shared_ptr<totals_detail::Walk> walk_;
    struct Running {
        LeavableThread thread;
        std::shared_ptr<totals_detail::Walk> walk;
    };
    std::vector<Running> threads_;
};
