#include "app/link_file_watch.h"

#include "links/link_file.h"

LinkFileWatch::LinkFileWatch(std::string path, std::function<std::string()> target,
                             std::function<void()> changed)
    : path_(std::move(path)),
      target_(std::move(target)),
      changed_(std::move(changed)),
      settle_(new QTimer(this)) {
    settle_->setObjectName("linkFileSettle");
    settle_->setSingleShot(true);
    // A writer's temporary file, rename and flush come as a burst; look once it is over.
    settle_->setInterval(300);
    connect(settle_, &QTimer::timeout, this, &LinkFileWatch::check);
    auto settle = [this] { settle_->start(); };
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, settle);
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, settle);
}

void LinkFileWatch::check() {
    follow();
    changed_();
}

void LinkFileWatch::follow() {
    // The folders show files coming and going; the file itself shows edits made in place.
    QStringList paths;
    for (const std::string& p : {path_, target_()}) {
        if (p.empty()) continue;
        const size_t slash = p.rfind('/');
        if (slash != std::string::npos) paths << QString::fromStdString(p.substr(0, slash + 1));
        if (fileStampOf(p).exists) paths << QString::fromStdString(p);
    }
    paths.removeDuplicates();
    for (const QString& p : paths)
        if (!watcher_.files().contains(p) && !watcher_.directories().contains(p))
            watcher_.addPath(p);
}
