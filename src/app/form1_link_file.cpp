// links.txt as other writers change it: a second running copy, or the user's editor. Saves
// merge on their own; this takes in what others wrote while we sat idle.
#include <QApplication>

#include "app/form1.h"
#include "links/link_file.h"

void TForm1::watchLinkFile() {
    if (linkFileWatcher_) return;
    linkFileWatcher_ = new QFileSystemWatcher(this);
    linkFileSettle = new QTimer(this);
    linkFileSettle->setObjectName("linkFileSettle");
    linkFileSettle->setSingleShot(true);
    // A writer's temporary file, rename and flush come as a burst; look once it is over.
    linkFileSettle->setInterval(300);
    connect(linkFileSettle, &QTimer::timeout, this, &TForm1::LinkFileChanged);
    auto settle = [this] { linkFileSettle->start(); };
    connect(linkFileWatcher_, &QFileSystemWatcher::directoryChanged, this, settle);
    connect(linkFileWatcher_, &QFileSystemWatcher::fileChanged, this, settle);
    LinkFileChanged();
}

void TForm1::LinkFileChanged() {
    if (!linkFileWatcher_) return;
    // Renames replace the file, and the watch goes with the old one: watch what is there now.
    // The folders show files coming and going; the file itself shows edits made in place.
    const std::string target = writeTargetOf(model.linkFilePath).path;
    QStringList paths;
    for (const std::string& p : {model.linkFilePath, target}) {
        if (p.empty()) continue;
        const size_t slash = p.rfind('/');
        if (slash != std::string::npos) paths << QString::fromStdString(p.substr(0, slash + 1));
        if (fileStampOf(p).exists) paths << QString::fromStdString(p);
    }
    paths.removeDuplicates();
    for (const QString& p : paths)
        if (!linkFileWatcher_->files().contains(p) && !linkFileWatcher_->directories().contains(p))
            linkFileWatcher_->addPath(p);

    if (PanelInfo->isVisible() || QApplication::activeModalWidget()) {
        linkFileSettle->start();
        return;
    }
    syncSearchToModel();  // a change re-runs the search with the box's text
    if (model.takeInOutsideChanges()) syncFromModel();
}
