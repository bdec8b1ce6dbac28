/*
 * Runs ExportJob against a small real picture and checks the file it writes, the status it reports
 * and how often it reports. The fixture collects reports in a vector through the callback from
 * record(). Three ways of running the work are used: the default runner, which is done when
 * start() returns, HeldRunner, which keeps jobs until the test releases them, and a real worker
 * thread. A count of reports is asserted before an entry is read.
 */
#include "viewers/export_job.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

#include "gui_app.h"
#include "image_fixture.h"
#include "temp_folder.h"

namespace {

using Status = ExportResult::Status;

// Holds each job until the test runs it, so a test can act while a job is "being written".
class HeldRunner : public JobRunner {
public:
    void start(std::function<void()> work, std::function<void()> finish) override {
        jobs.emplace_back(std::move(work), std::move(finish));
    }
    void runAll() {
        // The list is moved out first, so a job started from inside work or finish lands in the
        // emptied member and waits for the next runAll() instead of invalidating this loop.
        auto held = std::move(jobs);
        jobs.clear();
        for (auto& [work, finish] : held) {
            work();
            finish();
        }
    }
    std::vector<std::pair<std::function<void()>, std::function<void()>>> jobs;
};

struct Report {
    std::string source;
    ExportResult result;
};

class ExportJobTest : public ::testing::Test {
protected:
    void SetUp() override {
        source = folder.path() + "/pic.png";
        writeFile(source, imagefix::encode(imagefix::halves(40, 20), "png"));
    }
    ExportJob::Done record() {
        return [this](const std::string& s, const ExportResult& r) { reports.push_back({s, r}); };
    }

    TempFolder folder;
    std::string source;
    std::vector<Report> reports;
};

TEST_F(ExportJobTest, WritesTheCopyAndReportsOnceOnTheCallersThread) {
    ExportJob job;  // inline runner
    // The 50 halves both sides, so the 40 x 20 source must come out as 20 x 10.
    job.start(source, ExportFormat::Png, 50, 0, record());
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].source, source);
    EXPECT_EQ(reports[0].result.status, Status::Written);
    EXPECT_EQ(job.output(), folder.path() + "/pic-p1.png");
    EXPECT_EQ(QImage(QString::fromStdString(job.output())).size(), QSize(20, 10));
    EXPECT_FALSE(job.unreported());
    EXPECT_FALSE(job.writing());
    // Nothing under way: nothing to stop, and no second report.
    EXPECT_FALSE(job.cancel());
    job.finishNow();
    EXPECT_EQ(reports.size(), 1u);
}

TEST_F(ExportJobTest, AMissingSourceIsReportedAsSuch) {
    ExportJob job;
    job.start(folder.path() + "/gone.png", ExportFormat::Jpeg, 50, 80, record());
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].result.status, Status::NoSource);
    EXPECT_EQ(job.output(), folder.path() + "/gone-j1.jpg");
}

TEST_F(ExportJobTest, CancelReturnsAtOnceAndTheJobStillReportsCancelled) {
    auto runner = std::make_unique<HeldRunner>();
    // The reference is taken before the runner is moved into the job and stays valid only while
    // the job lives.
    HeldRunner& held = *runner;
    ExportJob job(std::move(runner));
    job.start(source, ExportFormat::Png, 50, 0, record());
    EXPECT_TRUE(job.writing());
    EXPECT_TRUE(job.cancel());
    EXPECT_TRUE(reports.empty());
    // The cancelled work still has to run, because its report comes from there.
    held.runAll();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].result.status, Status::Cancelled);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(job.output())));
}

TEST_F(ExportJobTest, ANewExportReplacesTheOneBeingWritten) {
    auto runner = std::make_unique<HeldRunner>();
    HeldRunner& held = *runner;
    ExportJob job(std::move(runner));
    job.start(source, ExportFormat::Jpeg, 50, 80, record());
    // Both jobs now sit in the runner in start order, so the replaced one reports first.
    job.start(source, ExportFormat::Png, 50, 0, record());
    EXPECT_EQ(job.output(), folder.path() + "/pic-p1.png");
    held.runAll();
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].result.status, Status::Cancelled);
    EXPECT_EQ(reports[1].result.status, Status::Written);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(folder.path() + "/pic-j1.jpg")));
}

TEST_F(ExportJobTest, OnAWorkerFinishNowWaitsAndReportsExactlyOnce) {
    ensureGuiApplication();  // the worker's report is posted to an event loop
    ExportJob job(std::make_unique<ThreadJobRunner>());
    job.start(source, ExportFormat::Png, 200, 0, record());
    // No event loop has run yet, so the report must come from finishNow() itself.
    job.finishNow();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].result.status, Status::Written);
    EXPECT_NE(reports[0].result.output, "");
    // The report queued by the worker finds it delivered already.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(reports.size(), 1u);
}

}  // namespace
