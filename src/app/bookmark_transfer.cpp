// Bookmarks in and out of the window (see the header). Work runs on a worker; the list is
// only touched when it is done, so a cancelled or failed import changes nothing.
#include "app/bookmark_transfer.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTimer>
#include <QWidget>
#include <cstdlib>
#include <memory>

#include "base/message.h"
#include "base/path_parts.h"
#include "browser/drop_intake.h"
#include "links/link_file.h"
#include "transfer/bookmark_export.h"
#include "transfer/bookmark_source.h"
#include "transfer/browser_profiles.h"
#include "transfer/link_tag.h"

// One import under way: the file is read on a worker, the list is only touched when it is
// done, so a cancelled or failed import changes nothing.
struct BookmarkTransfer::ImportWork {
    ImportProgress progress;
    std::unique_ptr<ImportCollector> collector;
    CollectResult result;
    std::string path;
    std::function<void(int, const std::string&)> done;
    // Last, so it goes first: its worker still reads the members above until it is joined.
    std::unique_ptr<JobRunner> runner;

    ~ImportWork() {
        progress.cancel = true;
        runner.reset();
    }
};

// One export under way: a snapshot of the lines is taken when it starts, the HTML is made and
// written on a worker. What the worker touches it holds by a shared pointer, so a worker left
// behind (see ThreadJobRunner) still has it after the window is gone.
struct BookmarkTransfer::ExportWork {
    struct Job {
        ExportProgress progress;
        LinkSnapshot lines;
        std::string path;
        int64_t now = 0;  // seconds, for telling temporary files left behind
        ExportCounts counts;
        std::string outcome;  // the notice
    };
    std::shared_ptr<Job> job;
    bool busy = false;
    std::unique_ptr<JobRunner> runner;

    ~ExportWork() {
        if (job) job->progress.cancel = true;
        runner.reset();
    }
};

namespace {

// Catches drags over any widget of the window: the text boxes would otherwise take a dropped
// address as typed text.
class DropCatcher : public QObject {
public:
    DropCatcher(QWidget& window, BookmarkTransfer& transfer, const BrowserModel& model)
        : QObject(&transfer), window_(window), transfer_(transfer), model_(model) {}

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        const QEvent::Type t = e->type();
        if (t != QEvent::DragEnter && t != QEvent::DragMove && t != QEvent::Drop) return false;
        auto* w = qobject_cast<QWidget*>(o);
        if (!w || w->window() != &window_) return false;
        auto* d = static_cast<QDropEvent*>(e);
        if (!model_.settings.importExportOn() || !d->mimeData() || !mayHoldItems(*d->mimeData())) {
            d->ignore();
            return true;
        }
        d->acceptProposedAction();
        if (t == QEvent::Drop) transfer_.drop(*d->mimeData());
        return true;
    }

private:
    QWidget& window_;
    BookmarkTransfer& transfer_;
    const BrowserModel& model_;
};

}  // namespace

void BookmarkTransfer::useImportRunner(std::unique_ptr<JobRunner> runner) {
    import_->runner = std::move(runner);
}

void BookmarkTransfer::useExportRunner(std::unique_ptr<JobRunner> runner) {
    export_->runner = std::move(runner);
}

BookmarkTransfer::BookmarkTransfer(QWidget& window, Platform& platform, BrowserModel& model,
                                   Host host)
    : platform_(platform),
      model_(model),
      host_(std::move(host)),
      import_(std::make_shared<ImportWork>()),
      export_(std::make_shared<ExportWork>()) {
    import_->runner = std::make_unique<ThreadJobRunner>();
    export_->runner = std::make_unique<ThreadJobRunner>();
    TimerImportProgress = new QTimer(this);
    TimerImportProgress->setObjectName("TimerImportProgress");
    connect(TimerImportProgress, &QTimer::timeout, this, &BookmarkTransfer::showProgress);
    window.setAcceptDrops(true);
    qApp->installEventFilter(new DropCatcher(window, *this, model_));
}

// The works go with their runners: each joins its worker before its members go.
BookmarkTransfer::~BookmarkTransfer() = default;

void BookmarkTransfer::showProgress() {
    auto percent = [](int64_t done, int64_t total) {
        return std::to_string(total > 0 ? static_cast<int>(done * 100 / total) : 0);
    };
    if (importBusy())
        host_.notice(msg("importing", "Importing bookmarks: {percent}% (Esc stops)",
                         {{"percent", percent(import_->progress.done, import_->progress.total)}}));
    else if (exportBusy())
        host_.notice(
            msg("exporting", "Exporting bookmarks: {percent}% (Esc stops)",
                {{"percent", percent(export_->job->progress.done, export_->job->progress.total)}}));
    else
        return;
    TimerImportProgress->setInterval(100);
}

bool BookmarkTransfer::importBusy() const { return import_->collector != nullptr; }

bool BookmarkTransfer::cancel() {
    if (importBusy()) {
        import_->progress.cancel = true;
        return true;
    }
    if (exportBusy()) {
        export_->job->progress.cancel = true;
        return true;
    }
    return false;
}

void BookmarkTransfer::importBookmarks() {
    if (importBusy()) return;
    // The browsers of this user first; a bookmark file from anywhere is the first choice.
    const char* home = std::getenv("HOME");
    const std::vector<BrowserProfile> profiles =
        home ? findBrowserProfiles(home) : std::vector<BrowserProfile>();
    if (!profiles.empty()) {
        std::vector<std::string> items{msg("bookmark-file-choice", "A bookmark file...")};
        for (const BrowserProfile& p : profiles) items.push_back(p.label);
        const std::optional<int> picked =
            platform_.chooseItem(msg("import-from", "Import bookmarks from"), items);
        if (!picked || *picked < 0 || *picked > static_cast<int>(profiles.size())) return;
        if (*picked > 0) {
            startImport(profiles[static_cast<size_t>(*picked - 1)].file);
            return;
        }
    }
    const std::optional<std::string> file = platform_.chooseFile();
    if (file) startImport(*file);
}

void BookmarkTransfer::startImport(const std::string& path, Done done) {
    if (importBusy()) {
        if (done) done(1, msg("import-under-way", "An import is already under way"));
        return;
    }
    std::shared_ptr<ImportWork> w = import_;
    w->path = path;
    w->done = std::move(done);
    w->progress.done = 0;
    w->progress.total = 0;
    w->progress.cancel = false;
    w->collector = std::make_unique<ImportCollector>(model_.now());
    TimerImportProgress->start(300);  // a quick import shows no progress at all
    // This owns the work and outlives the worker: the runner is joined before the work goes,
    // and a finish not yet delivered goes with the runner.
    ImportWork* raw = w.get();
    raw->runner->start(
        [raw] { raw->result = collectBookmarksFrom(raw->path, *raw->collector, &raw->progress); },
        [this] { finishImport(); });
}

void BookmarkTransfer::finishImport() {
    if (!exportBusy()) TimerImportProgress->stop();
    ImportWork& w = *import_;
    std::unique_ptr<ImportCollector> collector = std::move(w.collector);
    std::string notice;
    int code = 1;
    // A failed save was reported already, by the box that reports every failed save.
    bool reported = false;
    switch (w.result.status) {
        case CollectResult::Unreadable:
            notice = w.result.error;
            break;
        case CollectResult::NotBookmarks:
            notice = notBookmarksNotice();
            break;
        case CollectResult::Cancelled:
            notice = importCancelledNotice();
            break;
        case CollectResult::Done: {
            host_.changeLinks([&] {
                collector->dropPresent(model_.links);
                model_.lastError.clear();
                model_.addLines(collector->batch());
            });
            code = model_.lastError.empty() ? 0 : 1;
            reported = code != 0;
            notice = code == 0 ? importNotice(collector->counts())
                               : msg("links-not-written", "links.txt was not written: {reason}",
                                     {{"reason", model_.lastError}});
            break;
        }
    }
    if (!reported) host_.notice(notice);
    if (w.done) {
        auto done = std::move(w.done);
        w.done = nullptr;
        done(code, notice);
    }
}

bool BookmarkTransfer::exportBusy() const { return export_->busy; }

void BookmarkTransfer::exportBookmarks() {
    if (exportBusy()) return;
    const std::optional<std::string> file = platform_.chooseSaveFile("bookmarks.html");
    if (!file) return;
    auto job = std::make_shared<ExportWork::Job>();
    job->path = *file;
    job->now = model_.hooks.now().toSecsSinceEpoch();
    // All the window's thread does: a copy of the order, not of the text.
    job->lines = model_.links.snapshot();
    export_->job = job;
    export_->busy = true;
    if (!TimerImportProgress->isActive()) TimerImportProgress->start(300);
    export_->runner->start(
        [job] {
            // What a killed export left beside it goes first, once surely no export in flight.
            removeStaleOwnTemps(std::string(pathparts::folderWithSeparator(job->path)), job->now);
            // The file takes its name only when complete, and only while no file has it.
            const std::optional<std::string> why =
                exportBookmarkFile(job->path, job->lines, job->counts, &job->progress);
            job->lines = LinkSnapshot();  // the list may let go of what it kept for us
            if (!why)
                job->outcome = exportCancelledNotice();
            else
                job->outcome = why->empty() ? exportNotice(job->counts) : *why;
        },
        [this] { finishExport(); });
}

void BookmarkTransfer::finishExport() {
    export_->busy = false;
    if (!importBusy()) TimerImportProgress->stop();
    host_.notice(export_->job->outcome);
}

void BookmarkTransfer::drop(const QMimeData& data) {
    const std::vector<DroppedItem> items = droppedItems(data, realDropDisk());
    for (const DroppedItem& item : items) {
        host_.changeLinks([&] {
            switch (item.kind) {
                case DroppedItem::Address:
                    // As a captured address: once, with the title the browser gave when it did.
                    if (model_.links.findByPath(item.text) < 0)
                        model_.addItem(item.text, linktag::composeTag(item.title, {}, {}));
                    break;
                case DroppedItem::File:
                    model_.addFile(item.text);
                    break;
                case DroppedItem::Folder:
                    model_.addFolder(item.text);
                    break;
                case DroppedItem::BookmarkFile:
                    startImport(item.text);
                    break;
            }
        });
    }
}
