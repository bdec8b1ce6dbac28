#include "viewers/export_job.h"

struct ExportJob::Job {
    std::string source;
    std::string output;
    std::atomic<bool> cancel{false};
    std::atomic<bool> writing{true};
    bool reported = false;  // on the caller's thread only
    ExportResult result;
};

ExportJob::ExportJob(std::unique_ptr<JobRunner> runner)
    : exporter_(std::make_shared<ImageExporter>()), runner_(std::move(runner)) {}

ExportJob::~ExportJob() {
    if (job_) job_->cancel = true;
}

void ExportJob::start(const std::string& source, ExportFormat format, int percent, int quality,
                      Done done, int turns) {
    // One copy at a time: a new one replaces the one still being written.
    cancel();
    // That one stops at its next row; one held in a system call is left behind with the
    // buffers it is using, and this one gets buffers of its own.
    if (job_ && job_->writing && !runner_->settle(kWorkerMoment))
        exporter_ = std::make_shared<ImageExporter>();
    auto job = std::make_shared<Job>();
    job->source = source;
    job->output = exportName(source, format);
    job_ = job;
    auto exporter = exporter_;
    runner_->start(
        [job, exporter, format, percent, quality, turns] {
            job->result =
                exporter->scaleTo(format, job->source, percent, quality, &job->cancel, turns);
            job->writing = false;
        },
        [job, done = std::move(done)] {
            if (job->reported) return;
            job->reported = true;
            done(job->source, job->result);
        });
}

bool ExportJob::writing() const { return job_ && !job_->reported && job_->writing; }

bool ExportJob::unreported() const { return job_ && !job_->reported; }

const std::string& ExportJob::output() const {
    static const std::string none;
    return job_ ? job_->output : none;
}

bool ExportJob::cancel() {
    if (!unreported()) return false;
    if (!job_->writing) {
        // Done already, its report still on the way: nothing left to stop.
        finishNow();
        return false;
    }
    job_->cancel = true;
    return true;
}

void ExportJob::finishNow() {
    if (unreported()) runner_->finishNow();
}
