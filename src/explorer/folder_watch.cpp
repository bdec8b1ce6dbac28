#include "explorer/folder_watch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <string_view>

#include "io/own_temp_files.h"

namespace {

// Entries that come, go, are renamed, written or get new times; and the folder itself going
// away. A log written to all the time costs one event read per write and one look per report.
constexpr uint32_t kMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MODIFY |
                           IN_CLOSE_WRITE | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR |
                           IN_EXCL_UNLINK;
constexpr uint32_t kGone = IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT | IN_IGNORED;

}  // namespace

FolderWatch::FolderWatch(QObject* parent) : QObject(parent) {
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    timer_ = new QTimer(this);
    timer_->setObjectName("TimerFolderWatch");
    timer_->setSingleShot(true);
    timer_->setInterval(150);
    connect(timer_, &QTimer::timeout, this, &FolderWatch::fire);
    if (fd_ < 0) return;  // no inotify here: folders are listed by hand only
    notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { readEvents(); });
}

FolderWatch::~FolderWatch() {
    if (fd_ >= 0) ::close(fd_);
}

void FolderWatch::setDelay(int ms) { timer_->setInterval(ms); }

int FolderWatch::delayAfter(int64_t tookMs) {
    return int(std::clamp<int64_t>(2 * tookMs, 100, 400));
}

void FolderWatch::forget() {
    names_.clear();
    all_ = gone_ = false;
    timer_->stop();
}

void FolderWatch::unwatch() {
    if (wd_ >= 0) ::inotify_rm_watch(fd_, wd_);
    wd_ = -1;
    readEvents();  // what is left of the folder before belongs to it
    folder_.clear();
    forget();
}

bool FolderWatch::watch(const std::string& folder) {
    if (folder == folder_ && wd_ >= 0) {
        // The same folder listed again: what came so far is in that listing.
        readEvents();
        if (wd_ >= 0) {
            forget();
            return true;
        }
        // It went away just now: whatever is at the path is watched afresh.
    }
    unwatch();
    if (fd_ < 0) return false;
    const std::string path = folder.empty() ? std::string("/") : folder;
    wd_ = ::inotify_add_watch(fd_, path.c_str(), kMask);
    if (wd_ < 0) return false;
    folder_ = folder;
    return true;
}

bool FolderWatch::readEvents() {
    if (fd_ < 0) return false;
    alignas(inotify_event) char buf[64 * (sizeof(inotify_event) + NAME_MAX + 1)];
    bool changed = false;
    for (;;) {
        const ssize_t n = ::read(fd_, buf, sizeof buf);
        if (n <= 0) break;  // EAGAIN: all read
        for (ssize_t at = 0; at < n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
            at += ssize_t(sizeof(inotify_event) + e->len);
            if (e->mask & IN_Q_OVERFLOW) {
                // Some were lost: a listing tells. Only of use while something is watched.
                if (wd_ >= 0) all_ = changed = true;
                continue;
            }
            if (e->wd != wd_ || wd_ < 0) continue;  // of a folder watched before
            if (e->mask & kGone) {
                // Watched no more (a folder moved away would still report): whatever is at
                // the path now is watched afresh when it is listed.
                gone_ = changed = true;
                ::inotify_rm_watch(fd_, wd_);
                wd_ = -1;
                continue;
            }
            if (!e->len) continue;
            // The name is NUL-padded to its record's length.
            const std::string_view name(e->name);
            // Our own copies in the making come and go; the finished one shows by its name.
            if (isOwnTempName(name)) continue;
            changed = true;
            if (all_) continue;
            names_.emplace(name);
            if (names_.size() > maxNames_) {
                names_.clear();
                all_ = true;
            }
        }
    }
    if (changed && !timer_->isActive()) timer_->start();
    return changed;
}

FolderChanges FolderWatch::takeChanges() {
    FolderChanges c;
    c.names.assign(names_.begin(), names_.end());
    c.all = all_;
    c.gone = gone_;
    names_.clear();
    all_ = gone_ = false;
    return c;
}

void FolderWatch::fire() {
    readEvents();  // whatever came meanwhile goes with this report
    timer_->stop();
    if (pending()) emit changed();
}
