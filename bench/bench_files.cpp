// The explorer's benchmarks: listing, sorting, painting, file search and folder totals on a
// generated folder or tree, and the generators that make them.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QEventLoop>
#include <QFontDatabase>
#include <QImage>
#include <QTimer>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench_common.h"
#include "explorer/explorer_model.h"
#include "explorer/files_painter.h"
#include "explorer/folder_totals.h"
#include "explorer/folder_watch.h"
#include "links/link_list.h"
#include "settings/settings.h"

namespace {

// ---------------------------------------------------------------------------------------------
// tree and folder

const char* const kStems[] = {
    "Photo",     "report", "IMG",     "invoice", "notes",  "Budget",   "holiday", "scan",
    "track",     "Movie",  "backup",  "draft",   "README", "Makefile", "setup",   "archive",
    "Übersicht", "straße", "фото",    "отчёт",   "café",   "naïve",    "Ørsted",  "żółw",
    "日本語",    "song",   "Lecture", "thesis",  "data",   "config",   "index",   "Kapitel",
};
const char* const kExts[] = {
    ".jpg", ".JPG",  ".png", ".jpeg", ".gif", ".txt", ".md",     ".pdf", ".docx", ".xlsx",
    ".mp3", ".flac", ".mp4", ".MKV",  ".avi", ".zip", ".tar.gz", ".7z",  ".deb",  ".cpp",
    ".h",   ".json", "",     "",      ".log", ".csv", ".html",   ".odt", ".wav",  ".iso",
};
const char* const kFolderStems[] = {
    "Documents", "photos",     "2021",   "Music", "src",     "Projekte", "Фото", "backup",
    "old",       "Rechnungen", "videos", "misc",  "archive", "Urlaub",   "work", "downloads",
};

class TreeGen {
public:
    explicit TreeGen(uint64_t seed) : rng_(seed) {}
    int pick(int n) { return int(rng_() % uint64_t(n)); }
    bool chance(int percent) { return pick(100) < percent; }

    // Mixed case, some non-ASCII, some not UTF-8 at all, some hidden; n keeps it unique.
    std::string fileName(long long n) {
        std::string s;
        if (chance(3)) s += '.';
        s += kStems[pick(int(std::size(kStems)))];
        if (chance(4)) s += "\xe9t\xe9";  // Latin-1 bytes: not UTF-8
        if (chance(1)) s += "\xff";
        s += chance(50) ? '_' : ' ';
        s += std::to_string(n);
        s += kExts[pick(int(std::size(kExts)))];
        return s;
    }
    std::string folderName(long long n) {
        std::string s = kFolderStems[pick(int(std::size(kFolderStems)))];
        if (chance(2)) s += "\xe4";  // not UTF-8
        s += ' ';
        s += std::to_string(n);
        return s;
    }
    // Mostly small files, some of a few megabytes; all sparse.
    int64_t size() {
        const int k = pick(100);
        if (k < 5) return 0;
        if (k < 70) return pick(64 * 1024);
        if (k < 95) return pick(1 << 20);
        return 1 + pick(4 << 20);
    }
    int64_t time() { return 1400000000 + pick(300000000); }

private:
    std::mt19937_64 rng_;
};

bool makeFile(const std::string& path, int64_t size, int64_t time) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        std::fprintf(stderr, "cannot create %s: %s\n", path.c_str(), std::strerror(errno));
        return false;
    }
    const timespec times[2] = {{time, 0}, {time, 0}};
    const bool ok = ::ftruncate(fd, size) == 0 && ::futimens(fd, times) == 0;
    ::close(fd);
    return ok;
}

bool makeDir(const std::string& path) {
    if (::mkdir(path.c_str(), 0755) == 0 || errno == EEXIST) return true;
    std::fprintf(stderr, "cannot create %s: %s\n", path.c_str(), std::strerror(errno));
    return false;
}

}  // namespace

int makeTree(long long files, const std::string& dir) {
    if (!makeDir(dir)) return 1;
    TreeGen g(20220527);
    // One folder per 50 files on average, each below a random earlier one, so depths vary
    // from one to a dozen levels.
    std::vector<std::string> folders{dir};
    const long long folderCount = std::max(1LL, files / 50);
    for (long long i = 1; i < folderCount; ++i) {
        // Recent folders are picked more often, which makes some branches deep.
        const size_t parent =
            g.chance(50)
                ? folders.size() - 1 - size_t(g.pick(int(std::min<size_t>(folders.size(), 8))))
                : size_t(g.pick(int(folders.size())));
        std::string path = folders[parent] + "/" + g.folderName(i);
        if (!makeDir(path)) return 1;
        folders.push_back(std::move(path));
    }
    for (long long i = 0; i < files; ++i) {
        const std::string& f = folders[size_t(g.pick(int(folders.size())))];
        if (!makeFile(f + "/" + g.fileName(i), g.size(), g.time())) return 1;
    }
    // A cycle of links and a broken one: the walk must end and leave the broken one out.
    const std::string deep = folders.back();
    if (::symlink(dir.c_str(), (deep + "/loop to top").c_str()) != 0 ||
        ::symlink("..", (folders[folders.size() / 2] + "/up").c_str()) != 0 ||
        ::symlink("nowhere", (dir + "/broken link").c_str()) != 0) {
        std::fprintf(stderr, "cannot link: %s\n", std::strerror(errno));
        return 1;
    }
    return 0;
}

int makeFolder(long long entries, const std::string& dir) {
    if (!makeDir(dir)) return 1;
    TreeGen g(19700101);
    // Half a percent folders: few enough to be sorted, the files too many to be.
    for (long long i = 0; i < entries; ++i) {
        const bool folder = i % 200 == 0;
        const std::string path = dir + "/" + (folder ? g.folderName(i) : g.fileName(i));
        if (!(folder ? makeDir(path) : makeFile(path, g.size(), g.time()))) return 1;
    }
    return 0;
}

namespace {

// The longest the event loop waits between two ticks of a 10 ms timer while a folder is
// counted the way the details panel does it: on the job's threads, its totals read every
// 100 ms for the running caption.
double guiGapWhileCounting(const std::string& dir, FolderTotals& final) {
    FolderTotalsJob job;
    QEventLoop loop;
    QObject::connect(&job, &FolderTotalsJob::finished, &loop, &QEventLoop::quit);
    using Clock = std::chrono::steady_clock;
    auto last = Clock::now();
    double worst = 0;
    int ticks = 0;
    std::string caption;
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        const auto now = Clock::now();
        worst = std::max(worst, std::chrono::duration<double, std::milli>(now - last).count());
        last = now;
        if (++ticks % 10 == 0) caption = countingCaption(job.totals());
    });
    timer.start();
    job.start(dir);
    last = Clock::now();
    loop.exec();
    final = job.totals();
    return worst;
}

// While another thread makes n new files in dir, the event loop keeps the listing of dir
// current as the window does. How long the loop was held up at worst (the gap between two
// ticks of a 10 ms timer), how long after the last file was made it showed, and how many
// refreshes the burst took.
struct Burst {
    double worstGapMs = 0, lastShownMs = -1;
    int refreshes = 0;
};
Burst liveBurst(ExplorerModel& m, FolderWatch& watch, const std::string& dir, int n) {
    using Clock = std::chrono::steady_clock;
    auto ms = [](Clock::duration d) {
        return std::chrono::duration<double, std::milli>(d).count();
    };
    m.loadFolder(dir, "");
    Burst b;
    QMetaObject::Connection refresh = QObject::connect(&watch, &FolderWatch::changed, [&] {
        ++b.refreshes;
        const auto t0 = Clock::now();
        m.refreshListing(watch.takeChanges());
        watch.setDelay(FolderWatch::delayAfter(int64_t(ms(Clock::now() - t0))));
    });
    const std::string last = dir + "/live-burst-" + std::to_string(n - 1);
    std::atomic<bool> made{false};
    Clock::time_point madeAt;
    QEventLoop loop;
    auto lastTick = Clock::now();
    const auto deadline = lastTick + std::chrono::seconds(60);
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        const auto now = Clock::now();
        b.worstGapMs = std::max(b.worstGapMs, ms(now - lastTick));
        lastTick = now;
        if (made && m.files.indexOf(last) >= 0) {
            b.lastShownMs = ms(now - madeAt);
            loop.quit();
        } else if (now > deadline) {
            loop.quit();
        }
    });
    std::thread writer([&] {
        for (int i = 0; i < n; ++i)
            makeFile(dir + "/live-burst-" + std::to_string(i), 1, 1600000000);
        madeAt = Clock::now();
        made = true;
    });
    timer.start();
    loop.exec();
    writer.join();
    QObject::disconnect(refresh);
    for (int i = 0; i < n; ++i) ::unlink((dir + "/live-burst-" + std::to_string(i)).c_str());
    return b;
}

}  // namespace

int benchFiles(const std::string& dir, const std::vector<std::string>& patterns) {
    EntryStat st;
    if (systemFileSystem().stat(dir, st, Follow::Links) != 0 || !st.isFolder) {
        std::fprintf(stderr, "not a folder: %s\n", dir.c_str());
        return 1;
    }
    // A links list of 10,000 lines that bookmarks every folder directly below dir.
    std::vector<std::string> bookmarks;
    struct Subfolders : FolderSink {
        std::string prefix;
        std::vector<std::string>* out;
        void entry(std::string_view name, const EntryStat& e) override {
            if (e.isFolder) out->push_back(prefix + std::string(name) + "^.dir^0^^");
        }
    } subs;
    subs.prefix = dir.back() == '/' ? dir : dir + "/";
    subs.out = &bookmarks;
    systemFileSystem().readFolder(dir, subs, Follow::Links);
    std::vector<std::string> lines =
        generatedLinkLines(std::max<long long>(0, 10000 - (long long)bookmarks.size()));
    lines.insert(lines.end(), bookmarks.begin(), bookmarks.end());
    LinkList links;
    links.assign(lines);

    ExplorerModel m;
    m.hooks.links = [&] { return &links; };
    m.visibleRows = 40;

    std::vector<Measure> measures;
    measures.push_back({"list", [] {}, [&] { m.loadFolder(dir, ""); }});
    auto relist = [&] { m.loadFolder(dir, ""); };
    measures.push_back({"sort_size", relist, [&] { m.sortBySize(); }});
    measures.push_back({"sort_time", relist, [&] { m.sortByTime(); }});
    // The whole listing by name, numbers as bytes and as numbers: what the natural order
    // costs on a folder too large for the listing to sort.
    measures.push_back({"sort_name", relist, [&] { m.files.sortByName(); }});
    measures.push_back(
        {"sort_name_natural", relist, [&] { m.files.sortByName(0, -1, NameOrder::Natural); }});
    // One full repaint of a 1008 x 840 list scrolled to the middle: its cost must not depend
    // on how many entries there are.
    QImage picture(1008, 840, QImage::Format_RGB32);
    const Settings look = readSettings(links, QFontDatabase::families());
    FilesPaintInput paintIn;
    measures.push_back({"paint",
                        [&] {
                            m.loadFolder(dir, "");
                            QFont font(QString::fromStdString(look.fontName));
                            font.setPixelSize(18);
                            paintIn.files = &m.files;
                            paintIn.filesIndex = m.files.count() / 2;
                            paintIn.filesTop = m.files.count() / 2;
                            paintIn.width = 1008;
                            paintIn.height = 840;
                            paintIn.widthUnit = 37;
                            paintIn.heightUnit = 36;
                            paintIn.titleBarHeight = 35;
                            paintIn.font = font;
                            paintIn.settings = &look;
                            paintIn.now = QDateTime::currentDateTime();
                        },
                        [&] { paintFiles(picture, paintIn); }});
    for (const std::string& p : patterns)
        measures.push_back({"search:" + p, [] {}, [&, p] { m.searchFiles(p); }});
    FolderTotals totals;
    measures.push_back({"totals", [] {}, [&] { totals = folderTotals(systemFileSystem(), dir); }});
    // Last, so the files it adds are not counted by the totals above. What a watched folder
    // costs when another program adds one file: the event read, the
    // new name looked up and put in its place, the selection found again; beside the full
    // listing above, which is what the refresh would cost if it listed the folder again.
    FolderWatch watch;
    m.hooks.listing = [&](const std::string& folder) { watch.watch(folder); };
    int added = 0;
    ExplorerModel::Refresh refreshed = ExplorerModel::Refresh::Nothing;
    measures.push_back({"live_refresh_one_new",
                        [&] {
                            m.loadFolder(dir, "");
                            m.selectEntry(m.files.count() / 2);
                            const std::string name = dir + "/live-new-" + std::to_string(added++);
                            makeFile(name, 1, 1600000000);
                        },
                        [&] {
                            watch.readEvents();
                            refreshed = m.refreshListing(watch.takeChanges());
                        }});

    runMeasures(measures, [&](const Measure& me) {
        if (me.name == "list")
            std::fprintf(stderr, "  list: %d entries\n", m.files.count());
        else if (me.name == "live_refresh_one_new" && refreshed != ExplorerModel::Refresh::Kept)
            std::fprintf(stderr, "  the live refresh did not show the new file!\n");
        else if (me.name.rfind("search:", 0) == 0)
            std::fprintf(stderr, "  %s: %d hits in %zu bookmarked folders\n", me.name.c_str(),
                         m.files.count(), bookmarks.size());
        else if (me.name == "totals")
            std::fprintf(stderr, "  totals: %s\n", folderTotalsCaption(totals).c_str());
    });
    for (int i = 0; i < added; ++i) ::unlink((dir + "/live-new-" + std::to_string(i)).c_str());
    const Burst burst = liveBurst(m, watch, dir, 10000);
    std::printf("live_burst_10000_max_wait %.1f\n", burst.worstGapMs);
    std::printf("live_burst_10000_last_shown %.1f\n", burst.lastShownMs);
    std::fprintf(stderr, "  live burst: %d refreshes\n", burst.refreshes);
    m.hooks.listing = [](const std::string&) {};
    FolderTotals counted;
    const double gap = guiGapWhileCounting(dir, counted);
    std::printf("totals_gui_max_wait %.1f\n", gap);
    if (!(counted == totals)) std::fprintf(stderr, "  the job counted differently!\n");
    std::printf("peak_rss_mb %.1f\n", peakRssMb());
    return 0;
}
