#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/platform.h"
#include "browser/browser_model.h"
#include "io/file_job.h"

class QMimeData;
class QTimer;
class QWidget;

// Bookmarks in and out of the window: Alt+I imports a browser's bookmark file, Alt+O exports
// one, drops onto the window add what they carry, and a second launch's --import lands here.
// The work itself lives in transfer/ and browser/; this starts it on a worker, shows its
// progress and reports through the window's callbacks, never touching its controls.
class BookmarkTransfer : public QObject {
public:
    using Done = std::function<void(int, const std::string&)>;
    struct Host {
        // Runs a change to the links between the search box and the model.
        std::function<void(const std::function<void()>&)> changeLinks;
        // Repaints the list and shows a notice over it.
        std::function<void(const std::string&)> notice;
    };

    // Drops are caught anywhere in window.
    BookmarkTransfer(QWidget& window, Platform& platform, BrowserModel& model, Host host);
    ~BookmarkTransfer() override;

    void importBookmarks();  // Alt+I: a browser's bookmark file
    void exportBookmarks();  // Alt+O: a bookmark file browsers import
    // Reads path on a worker, then adds what is new in one save; done, when given, gets the
    // exit code and the notice. Esc stops it, and then nothing changes.
    void startImport(const std::string& path, Done done = {});
    bool importBusy() const;
    // The export writes on a worker from a copy of the lines; Esc stops it before the file is
    // made, and an existing file is never replaced.
    bool exportBusy() const;
    // Esc: stops the import or the export under way; false when neither runs.
    bool cancel();
    // Tests run the work in the caller.
    void useImportRunner(std::unique_ptr<JobRunner> runner);
    void useExportRunner(std::unique_ptr<JobRunner> runner);
    // Addresses, files, folders and bookmark files dropped onto the window.
    void drop(const QMimeData& data);

    QTimer* TimerImportProgress = nullptr;  // progress once the work takes a while

private:
    struct ImportWork;
    struct ExportWork;
    void showProgress();
    void finishImport();
    void finishExport();

    Platform& platform_;
    BrowserModel& model_;
    Host host_;
    std::shared_ptr<ImportWork> import_;
    std::shared_ptr<ExportWork> export_;
};
