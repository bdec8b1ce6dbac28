// Bookmarks in and out: Alt+I imports a browser's bookmark file, Alt+O exports one, drops
// onto the window add what they carry, and a second launch hands its command over. The work
// itself lives in transfer/ and browser/; here it is only started and shown.
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <cstdlib>
#include <memory>

#include "app/form1.h"
#include "base/message.h"
#include "browser/command_line.h"
#include "browser/drop_intake.h"
#include "explorer/file_job.h"
#include "transfer/bookmark_export.h"
#include "transfer/bookmark_source.h"
#include "transfer/browser_profiles.h"
#include "transfer/link_tag.h"

// One import under way: the file is read on a worker, the list is only touched when it is
// done, so a cancelled or failed import changes nothing.
struct TForm1::ImportWork {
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

// One export under way: the lines are copied when it starts, the HTML is made and written on
// a worker. What the worker touches it holds by a shared pointer, so a worker left behind
// (see ThreadJobRunner) still has it after the window is gone.
struct TForm1::ExportWork {
    struct Job {
        ExportProgress progress;
        BigString content;
        std::string path;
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
    explicit DropCatcher(TForm1& form) : QObject(&form), form_(form) {}

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        const QEvent::Type t = e->type();
        if (t != QEvent::DragEnter && t != QEvent::DragMove && t != QEvent::Drop) return false;
        auto* w = qobject_cast<QWidget*>(o);
        if (!w || w->window() != &form_) return false;
        auto* d = static_cast<QDropEvent*>(e);
        if (!form_.model.settings.importExportOn() || !d->mimeData() ||
            !mayHoldItems(*d->mimeData())) {
            d->ignore();
            return true;
        }
        d->acceptProposedAction();
        if (t == QEvent::Drop) form_.FormDrop(*d->mimeData());
        return true;
    }

private:
    TForm1& form_;
};

}  // namespace

void TForm1::useImportRunner(std::unique_ptr<JobRunner> runner) {
    import_->runner = std::move(runner);
}

void TForm1::useExportRunner(std::unique_ptr<JobRunner> runner) {
    export_->runner = std::move(runner);
}

void TForm1::wireTransfer() {
    import_ = std::make_shared<ImportWork>();
    import_->runner = std::make_unique<ThreadJobRunner>();
    export_ = std::make_shared<ExportWork>();
    export_->runner = std::make_unique<ThreadJobRunner>();
    TimerImportProgress = new QTimer(this);
    TimerImportProgress->setObjectName("TimerImportProgress");
    connect(TimerImportProgress, &QTimer::timeout, this, [this] {
        auto percent = [](int64_t done, int64_t total) {
            return std::to_string(total > 0 ? static_cast<int>(done * 100 / total) : 0);
        };
        if (importBusy())
            NoticeBanner(
                ImageSearch,
                msg("importing", "Importing bookmarks: {percent}% (Esc stops)",
                    {{"percent", percent(import_->progress.done, import_->progress.total)}}));
        else if (exportBusy())
            NoticeBanner(ImageSearch,
                         msg("exporting", "Exporting bookmarks: {percent}% (Esc stops)",
                             {{"percent", percent(export_->job->progress.done,
                                                  export_->job->progress.total)}}));
        else
            return;
        TimerImportProgress->setInterval(100);
    });
    setAcceptDrops(true);
    qApp->installEventFilter(new DropCatcher(*this));
}

bool TForm1::importBusy() const { return import_ && import_->collector != nullptr; }

void TForm1::cancelImport() {
    if (importBusy()) import_->progress.cancel = true;
}

void TForm1::ImportBookmarks() {
    if (importBusy()) return;
    // The browsers of this user first; a bookmark file from anywhere is the first choice.
    const char* home = std::getenv("HOME");
    const std::vector<BrowserProfile> profiles =
        home ? findBrowserProfiles(home) : std::vector<BrowserProfile>();
    if (!profiles.empty()) {
        std::vector<std::string> items{msg("bookmark-file-choice", "A bookmark file...")};
        for (const BrowserProfile& p : profiles) items.push_back(p.label);
        const std::optional<int> picked =
            platform.chooseItem(msg("import-from", "Import bookmarks from"), items);
        if (!picked || *picked < 0 || *picked > static_cast<int>(profiles.size())) return;
        if (*picked > 0) {
            StartImport(profiles[static_cast<size_t>(*picked - 1)].file);
            return;
        }
    }
    const std::optional<std::string> file = platform.chooseFile();
    if (file) StartImport(*file);
}

void TForm1::StartImport(const std::string& path,
                         std::function<void(int, const std::string&)> done) {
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
    w->collector = std::make_unique<ImportCollector>(model.now());
    TimerImportProgress->start(300);  // a quick import shows no progress at all
    // The window owns the work and outlives the worker: the runner is joined before the work
    // goes, and a finish not yet delivered goes with the runner.
    ImportWork* raw = w.get();
    raw->runner->start(
        [raw] { raw->result = collectBookmarksFrom(raw->path, *raw->collector, &raw->progress); },
        [this] { finishImport(); });
}

void TForm1::finishImport() {
    if (!exportBusy()) TimerImportProgress->stop();
    ImportWork& w = *import_;
    std::unique_ptr<ImportCollector> collector = std::move(w.collector);
    std::string notice;
    int code = 1;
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
            changeLinks([&] {
                collector->dropPresent(model.links);
                model.lastError.clear();
                model.addLines(collector->lines());
            });
            code = model.lastError.empty() ? 0 : 1;
            notice = code == 0 ? importNotice(collector->counts())
                               : msg("links-not-written", "links.txt was not written: {reason}",
                                     {{"reason", model.lastError}});
            break;
        }
    }
    PaintLinkList();
    NoticeBanner(ImageSearch, notice);
    if (w.done) {
        auto done = std::move(w.done);
        w.done = nullptr;
        done(code, notice);
    }
}

bool TForm1::exportBusy() const { return export_ && export_->busy; }

void TForm1::cancelExport() {
    if (exportBusy()) export_->job->progress.cancel = true;
}

void TForm1::ExportBookmarks() {
    if (exportBusy()) return;
    const std::optional<std::string> file = platform.chooseSaveFile("bookmarks.html");
    if (!file) return;
    auto job = std::make_shared<ExportWork::Job>();
    job->path = *file;
    // The one copy made here is of the bytes links.txt holds, a memory copy; the rest is the
    // worker's.
    job->content = model.links.content();
    export_->job = job;
    export_->busy = true;
    if (!TimerImportProgress->isActive()) TimerImportProgress->start(300);
    export_->runner->start(
        [job] {
            // The file takes its name only when complete, and only while no file has it.
            const std::optional<std::string> why = exportBookmarkFile(
                job->path, std::string_view(job->content.data(), job->content.size()), job->counts,
                &job->progress);
            job->content = BigString();
            if (!why)
                job->outcome = exportCancelledNotice();
            else
                job->outcome = why->empty() ? exportNotice(job->counts) : *why;
        },
        [this] { finishExport(); });
}

void TForm1::finishExport() {
    export_->busy = false;
    if (!importBusy()) TimerImportProgress->stop();
    PaintLinkList();
    NoticeBanner(ImageSearch, export_->job->outcome);
}

void TForm1::FormDrop(const QMimeData& data) {
    const std::vector<DroppedItem> items = droppedItems(data, realDropDisk());
    for (const DroppedItem& item : items) {
        changeLinks([&] {
            switch (item.kind) {
                case DroppedItem::Address:
                    // As a captured address: once, with the title the browser gave when it did.
                    if (model.links.findByPath(item.text) < 0)
                        model.addItem(item.text, linktag::composeTag(item.title, {}, {}));
                    break;
                case DroppedItem::File:
                    model.addFile(item.text);
                    break;
                case DroppedItem::Folder:
                    model.addFolder(item.text);
                    break;
                case DroppedItem::BookmarkFile:
                    StartImport(item.text);
                    break;
            }
        });
    }
}

void TForm1::HandOver(const std::vector<std::string>& words,
                      std::function<void(int, const std::string&)> done) {
    if (words.empty()) {
        // A second launch: this window comes to the front instead.
        if (isMinimized()) showNormal();
        show();
        raise();
        activateWindow();
        done(0, msg("already-running", "Murrowen is already running; its window is in front"));
        return;
    }
    const CommandLine cmd = parseCommandLine(words);
    if (!cmd.usageError.empty()) {
        done(2, cmd.usageError);
        return;
    }
    if (cmd.action == CommandLine::Action::Import) {
        StartImport(cmd.file, std::move(done));
        return;
    }
    if (cmd.action != CommandLine::Action::Add) {
        done(2, msg("not-for-running-window", "Not a command for a running window"));
        return;
    }
    CommandResult r;
    changeLinks([&] { r = runCommand(cmd, model); });
    done(r.exitCode, r.message);
}
