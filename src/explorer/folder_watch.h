#pragma once

#include <QObject>
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

class QSocketNotifier;
class QTimer;

// What changed in a watched folder since the changes were last taken.
struct FolderChanges {
    // Entry names (bytes) that came, went, were renamed or written, each once. A listing
    // stats just these instead of reading the whole folder again.
    std::vector<std::string> names;
    // Too many names to be worth keeping, or the kernel's queue overflowed and some were
    // lost: only a whole listing tells.
    bool all = false;
    // The folder itself was removed, moved away or unmounted.
    bool gone = false;
    bool empty() const { return names.empty() && !all && !gone; }
};

// Watches the listed folder for changes made by other programs (inotify, by the bytes of
// the path: QFileSystemWatcher would take it as text) and gathers them by name, coalesced:
// the first change starts a single-shot timer, and whatever else arrives before it fires is
// reported with it, so a folder receiving ten thousand files is looked at a few times, not
// ten thousand. The changes wait until someone takes them: a hidden explorer takes them when
// it shows again.
//
// Events are read on the thread this object lives in, from a socket notifier; a test may
// read them at once with readEvents() (the kernel queues an event before the call that caused
// it returns) and fire the timer by hand, so no test waits on the clock.
class FolderWatch : public QObject {
    Q_OBJECT
public:
    explicit FolderWatch(QObject* parent = nullptr);
    ~FolderWatch() override;

    // Beyond this many names gathered a change counts as "all". Looking up names is far
    // cheaper than listing (a stat each, against a stat for every entry), so this only bounds
    // the memory; the explorer itself lists again when most of its entries changed.
    static constexpr size_t kMaxNames = 100000;
    void setMaxNames(size_t n) { maxNames_ = n; }

    // Watches folder ("" is the root, as the explorer lists it) instead of the one before.
    // Called just before the folder is listed, so what was gathered so far is dropped (the
    // listing shows it) and only what happens from now on is reported. False when the folder
    // cannot be watched: nothing is reported then.
    bool watch(const std::string& folder);
    void unwatch();
    const std::string& folder() const { return folder_; }

    // Takes what the kernel has queued for us. True when something changed in the folder.
    bool readEvents();
    // Changes gathered and not taken yet.
    bool pending() const { return !names_.empty() || all_ || gone_; }
    // The changes gathered so far, forgotten here.
    FolderChanges takeChanges();

    // The wait between the first change and the report, in ms; the window lengthens it for a
    // folder that takes long to list, so listing never takes most of the time.
    void setDelay(int ms);
    // The wait after a refresh that took tookMs: twice that, so the window spends at most a
    // third of a burst refreshing, but short enough that a change shows within half a second.
    static int delayAfter(int64_t tookMs);
    QTimer* timer() const { return timer_; }  // named "TimerFolderWatch"
    // What the timer does when it runs out: reports the changes gathered (tests call it).
    void fire();

signals:
    // Changes are waiting to be taken.
    void changed();

private:
    void forget();

    int fd_ = -1;
    int wd_ = -1;
    std::string folder_;
    std::unordered_set<std::string> names_;
    size_t maxNames_ = kMaxNames;
    bool all_ = false;
    bool gone_ = false;
    QSocketNotifier* notifier_ = nullptr;
    QTimer* timer_ = nullptr;
};
