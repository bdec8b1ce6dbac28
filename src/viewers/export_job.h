#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "io/file_job.h"
#include "viewers/image_export.h"

// One image export at a time on a JobRunner, the same way the file operations run their long
// work: the copy is written off the GUI thread and the outcome comes back on it.
//
// Cancel and exit: cancel() only raises the job's flag, which the exporter reads between two
// rows, and returns at once; the job still reports (Cancelled, or Written when it was already
// done). Starting a new export cancels the one in hand and waits a moment for it to stop;
// destroying the job cancels and waits the same moment through the runner. One held in a
// system call (a hung mount) is left behind and never reports.
class ExportJob {
public:
    using Done = std::function<void(const std::string& source, const ExportResult& result)>;

    explicit ExportJob(std::unique_ptr<JobRunner> runner = std::make_unique<InlineJobRunner>());
    ~ExportJob();
    ExportJob(const ExportJob&) = delete;
    ExportJob& operator=(const ExportJob&) = delete;

    // Writes a copy of source scaled by percent (quality for JPEG only); done runs on this
    // thread with the outcome.
    // turns: quarter turns clockwise the copy is written with.
    void start(const std::string& source, ExportFormat format, int percent, int quality, Done done,
               int turns = 0);
    // The last export started is still being written.
    bool writing() const;
    // Started and not yet reported.
    bool unreported() const;
    // The copy's path of the last export started.
    const std::string& output() const;
    // Asks the export being written to stop; true when there was one. One that is written but
    // not yet reported is reported now instead.
    bool cancel();
    // Waits for the export under way and reports it now.
    void finishNow();

private:
    struct Job;
    std::shared_ptr<Job> job_;
    std::shared_ptr<ImageExporter> exporter_;  // keeps its buffers from one export to the next
    std::unique_ptr<JobRunner> runner_;        // last: destroyed (and joined) first
};
