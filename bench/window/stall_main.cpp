// How long the window's event loop is held up while the details panel counts a folder tree.
//
//   murrowen-window-bench DIR [RUNS]
//
// Lists the folder above DIR with DIR selected, opens the details panel on it (which starts
// the count) and keeps a 1 ms heartbeat timer going until the final totals are shown. The
// longest gap between two heartbeats is the longest the window could not answer. For
// comparison it also times the same count made in one go on the calling thread, which is
// how long the window would freeze if the panel counted on the GUI thread.
#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <string>

#include "app/form1.h"
#include "app/platform_fake.h"
#include "base/path_parts.h"

namespace {

struct Run {
    double showMs = 0;      // the ShowFileDetails call itself
    double maxStallMs = 0;  // longest gap between heartbeats, the call included
    double countMs = 0;     // until the final totals are on show
};

Run measure(TForm1& form, const std::string& dir) {
    form.PanelFiles->explorer.loadFolder(std::string(pathparts::folderOf(dir)), dir);
    Run r;
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.nsecsElapsed();
    qint64 worst = 0;
    QTimer heartbeat;
    heartbeat.setTimerType(Qt::PreciseTimer);
    heartbeat.setInterval(1);
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        worst = std::max(worst, now - last);
        last = now;
    });
    heartbeat.start();
    QApplication::processEvents();

    const qint64 before = clock.nsecsElapsed();
    last = before;
    form.PanelFiles->ShowFileDetails();
    r.showMs = double(clock.nsecsElapsed() - before) / 1e6;
    while (!form.PanelFiles->totalsJob->done())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // The final caption is shown by the queued report; let it arrive.
    QApplication::processEvents();
    const qint64 end = clock.nsecsElapsed();
    worst = std::max(worst, end - last);
    r.countMs = double(end - before) / 1e6;
    r.maxStallMs = double(worst) / 1e6;
    heartbeat.stop();
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s DIR [RUNS]\n", argv[0]);
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::string dir(pathparts::withoutTrailingSeparator(argv[1]));
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;

    QTemporaryDir home;
    FakePlatform platform;
    TForm1 form(platform, (home.path() + "/links.txt").toStdString());
    form.TimerStart->stop();
    form.TimerStartTimer();

    double worstStall = 0;
    for (int i = 0; i < runs; ++i) {
        const Run r = measure(form, dir);
        worstStall = std::max(worstStall, r.maxStallMs);
        std::printf("run %d: show %.1f ms, longest stall %.1f ms, count shown after %.1f ms\n",
                    i + 1, r.showMs, r.maxStallMs, r.countMs);
    }
    QElapsedTimer sync;
    sync.start();
    const FolderTotals t = folderTotals(form.PanelFiles->explorer.fs, dir);
    std::printf("same count on the calling thread: %.1f ms\n", double(sync.nsecsElapsed()) / 1e6);
    std::printf("caption:%s\n", form.PanelFiles->PanelFilesAction->caption().toStdString().c_str());
    std::printf("totals: %lld bytes, %d files, %d folders\n", static_cast<long long>(t.bytes),
                t.files, t.folders);
    std::printf("longest_stall_ms %.1f\n", worstStall);
    return 0;
}
