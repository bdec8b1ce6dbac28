#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QTimer>
#include <functional>
#include <string>

// Watches links.txt for other writers (a second running copy, the user's editor) and calls
// changed once a burst of writes has settled. What to do then is the window's: the watch only
// keeps itself on the file that is there now, since a rename replaces the file and the watch
// goes with the old one.
class LinkFileWatch : public QObject {
public:
    // path: the links file; target: where its writes land (the same, or a symbolic link's
    // target).
    LinkFileWatch(std::string path, std::function<std::string()> target,
                  std::function<void()> changed);

    // Follows the file again and calls changed; the window calls this once at start.
    void check();
    // Tries again a little later (the user is busy, or a dialog is open).
    void later() { settle_->start(); }
    bool waiting() const { return settle_->isActive(); }

private:
    void follow();

    std::string path_;
    std::function<std::string()> target_;
    std::function<void()> changed_;
    QFileSystemWatcher watcher_;
    QTimer* settle_;
};
