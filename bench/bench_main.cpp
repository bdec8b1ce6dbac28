// Benchmarks of the hot paths on large inputs, with generators for them.
//
//   murrowen-bench gen N FILE            writes N realistic lines to FILE (fixed seed)
//   murrowen-bench links FILE [QUERY..]  prints "NAME MILLISECONDS" per measure (median of 5)
//   murrowen-bench load FILE             one load as at start: load_once and cpu_ms (ms),
//                                        peak_rss_mb and rss_mb after it
//   murrowen-bench genbookmarks N FILE  a bookmark HTML file of N links (bench_import.cpp)
//   murrowen-bench import FILE [NAME]    bookmark import and export measures (bench_import.cpp)
//   murrowen-bench md5 FILE              prints "md5 MILLISECONDS": the explorer's digest of
//                                        FILE, median of 5 after one warming read
//   murrowen-bench copy FILE DIR         prints "copy MILLISECONDS" and copy_mb_per_s: the
//                                        explorer's copy of FILE into DIR, once (removed after)
//   murrowen-bench tree N DIR            makes a realistic tree of N files below DIR
//   murrowen-bench folder N DIR          makes one folder of N entries
//   murrowen-bench files DIR [PATTERN..] the explorer's measures on DIR
//   murrowen-bench genlog BYTES FILE     writes a log of BYTES bytes to FILE (fixed seed)
//   murrowen-bench text FILE             the text viewer on FILE: first_paint, index,
//                                        end_paint (ms) and peak_anon_mb
//   murrowen-bench textsearch FILE KIND PATTERN  one search of FILE: count, icount, regex
//                                        (ms), first (ms to the first match) or list (MB
//                                        the matching lines take)
//   murrowen-bench photo FILE [W H]      writes a camera-like JPEG (6000 x 4000 unless told)
//   murrowen-bench image FILE            the image viewer and export on FILE: decode_full,
//                                        show_fit, step_preloaded, the first look and the
//                                        whole picture at 1:1, pan steps at 1:1, 2/3 and
//                                        2x, export_jpeg_50, export_png_50 (ms) and the
//                                        copies' sizes

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>

#include "bench_common.h"
#include "browser/browser_model.h"
#include "browser/clipboard_capture.h"
#include "browser/link_painter.h"
#include "explorer/file_operations.h"
#include "links/file_pieces.h"
#include "links/link_file.h"
#include "links/sort_order.h"

namespace {

constexpr int kRepeats = 5;

// ---------------------------------------------------------------------------------------------
// gen

// The settings and translation lines a delivered links.txt carries.
const char* const kFixedLines[] = {
    "#1E2227^-settings-Color-Main",
    "#D7DAE0^-settings-Color-Main-Text",
    "#262B31^-settings-Color-Row",
    "#3D6A99^-settings-Color-Line",
    "#E5C07B^-settings-Color-Folder",
    "#98C379^-settings-Color-Tag",
    "#8B93A0^-settings-Color-Number",
    "#ABB2BF^-settings-Color-Top-Text",
    "-1^-settings-Font-Size",
    "1^-settings-Size-Line",
    "0^-settings-Size-Row",
    "80^-settings-Size-Main-Window",
    "42^-settings-Size-Top",
    "DejaVu Sans Condensed^-settings-Font-Name",
    "yes^-settings-Enable-Hot-Corner",
    "yes^-settings-Enable-Notifications",
    "^-settings-Redirect1",
    "^-settings-Redirect2",
    "https://duckduckgo.com/?q=%s^-settings-Search-F1",
    "https://en.wikipedia.org/w/index.php?search=%s^-settings-Search-F2",
    "https://www.openstreetmap.org/search?query=%s^-settings-Search-F3",
    "https://www.youtube.com/results?search_query=%s^-settings-Search-F4",
    "Path^-translation-sort-by-path",
    "Tag^-translation-sort-by-tag",
    "Added^-translation-date-added",
    "Used^-translation-date-accessed",
    "items found^-translation-items-found",
    "Folders^-translation-folders",
    "Settings^-translation-settings",
    "<- Back^-translation-arrow-back",
    "Size^-translation-size",
    "Time^-translation-time",
    "+ Folder^-translation-folder",
    "+ File^-translation-file",
    "Add to bookmarks^-translation-add-to-bookmarks",
    "Resize^-translation-resize",
    "Delete link^-translation-delete-link",
    "Delete^-translation-delete",
};

const char* const kHosts[] = {
    "en.wikipedia.org/wiki",
    "de.wikipedia.org/wiki",
    "news.ycombinator.com/item",
    "www.bbc.co.uk/news",
    "github.com",
    "stackoverflow.com/questions",
    "www.youtube.com/watch",
    "docs.python.org/3",
    "www.reddit.com/r",
    "lwn.net/Articles",
    "www.spiegel.de/politik",
    "ru.wikipedia.org/wiki",
    "www.theguardian.com/world",
    "arxiv.org/abs",
    "medium.com",
    "www.nytimes.com/2021",
    "forum.example.org/t",
    "shop.example.com/p",
};

const char* const kWords[] = {
    "linux",  "kernel",  "release",   "notes",   "python", "tutorial",  "recipe",  "bread",
    "travel", "guide",   "music",     "album",   "review", "garden",    "tomato",  "bicycle",
    "repair", "chess",   "opening",   "history", "rome",   "empire",    "weather", "forecast",
    "budget", "tax",     "photo",     "camera",  "lens",   "video",     "editing", "markdown",
    "qt",     "widgets", "painter",   "font",    "colour", "design",    "library", "book",
    "straße", "größe",   "übersicht", "bücher",  "käse",   "frühstück", "новости", "погода",
    "книга",  "музыка",  "город",     "история", "café",   "naïve",     "ørsted",  "żółw",
};

const char* const kTags[] = {
    "tag1", "tag1", "tag1", "news",   "dev",   "work",   "read-later", "music", "video",
    "shop", "ref",  "wiki", "bücher", "новое", "travel", "food",       "linux", "-pinned",
};

const char* const kFolders[] = {
    "/home/user",          "/home/user/Documents", "/home/user/Downloads", "/home/user/Pictures",
    "/media/usb/projects", "/srv/share",           "/home/user/Musik",     "/home/user/Фото",
};

class Gen {
public:
    explicit Gen(uint64_t seed) : rng_(seed) {}
    int pick(int n) { return static_cast<int>(rng_() % static_cast<uint64_t>(n)); }
    bool chance(int percent) { return pick(100) < percent; }
    template <class T, size_t N>
    const char* from(T (&arr)[N]) {
        return arr[pick(static_cast<int>(N))];
    }

    std::string date() {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%02d.%02d.%02d %02d:%02d:%02d", 5 + pick(20), 1 + pick(12),
                      1 + pick(28), pick(24), pick(60), pick(60));
        return buf;
    }
    std::string maybeDate() { return chance(3) ? std::string() : date(); }
    std::string words(int n, char sep) {
        std::string s;
        for (int i = 0; i < n; ++i) {
            if (i) s += sep;
            s += from(kWords);
        }
        return s;
    }
    std::string count() { return chance(60) ? "0" : std::to_string(pick(chance(90) ? 20 : 2000)); }
    std::string tail() {
        std::string da = maybeDate();
        std::string dm = chance(50) ? da : maybeDate();
        return count() + "^" + da + "^" + dm;
    }

    std::string line() {
        const int kind = pick(100);
        if (kind < 82) {  // web link
            std::string url = chance(90) ? "https://" : "http://";
            url += from(kHosts);
            url += '/';
            url += words(1 + pick(4), chance(50) ? '-' : '_');
            if (chance(30)) {
                url += "?id=";
                url += std::to_string(rng_() % 1000000);
            }
            return url + "^" + from(kTags) + "^" + tail();
        }
        if (kind < 92) {  // folder or file
            std::string p = from(kFolders);
            p += '/';
            p += words(1 + pick(2), ' ');
            if (chance(40)) {
                p += '/';
                p += words(1, '_');
                p += chance(50) ? ".pdf" : ".jpg";
            }
            return p + "^.dir^" + tail();
        }
        if (kind < 97)  // note
            return words(3 + pick(10), ' ') + "^.text^" + tail();
        // a link with a free-text tag of several words
        return "https://" + std::string(from(kHosts)) + "/" + words(2, '-') + "^" + words(2, ' ') +
               "^" + tail();
    }

private:
    std::mt19937_64 rng_;
};

int generate(long long n, const char* file) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", file);
        return 1;
    }
    for (const std::string& line : generatedLinkLines(n)) out << line << '\n';
    return out.good() ? 0 : 1;
}

// ---------------------------------------------------------------------------------------------
// links

void configure(BrowserModel& m, const std::string& file) {
    m.linkFilePath = file;
    m.hooks.random = [] { return 12345; };
    m.visibleRows = 30;
}

int benchLinks(const std::string& file, const std::vector<std::string>& queries) {
    // The model every measure after "load" works on, as left by the last load.
    auto model = std::make_unique<BrowserModel>();
    std::mt19937_64 rng(7);

    std::vector<Measure> measures;
    measures.push_back({"load",
                        [&] {
                            model.reset();
                            model = std::make_unique<BrowserModel>();
                            configure(*model, file);
                        },
                        [&] {
                            if (!model->loadLinks()) {
                                std::fprintf(stderr, "%s\n", model->lastError.c_str());
                                std::exit(1);
                            }
                        }});
    // Each sort starts from a shuffled list, so no repetition sorts an already sorted one.
    auto shuffle = [&] {
        BigVector<uint32_t> perm(static_cast<size_t>(model->links.size()));
        std::iota(perm.begin(), perm.end(), 0u);
        std::shuffle(perm.begin(), perm.end(), rng);
        model->links.reorder(perm);
    };
    for (const SortKey k :
         {SortKey::Path, SortKey::Tag, SortKey::Count, SortKey::DateA, SortKey::DateM}) {
        measures.push_back({std::string("sort_") + sortKeyText(k), shuffle,
                            [&, k] { sortLinks(model->links, k, model->hooks.random()); }});
    }
    for (const std::string& q : queries)
        measures.push_back({"search:" + q, [] {}, [&, q] { model->searchLinks(q); }});
    measures.push_back({"find_by_path", [] {},
                        [&] {
                            if (model->links.findByPath("https://not.present.example/zz-9") != -1)
                                std::exit(1);
                        }});
    const std::string copy = file + ".bench-save";
    measures.push_back({"save", [] {},
                        [&] {
                            // As the program saves: from where the lines lie, no joined copy.
                            const std::string err = saveLinksFile(copy, model->links);
                            if (!err.empty()) {
                                std::fprintf(stderr, "%s\n", err.c_str());
                                std::exit(1);
                            }
                        }});
    // One full repaint of the list of a 1536 x 840 window, scrolled to the middle: its cost
    // must not depend on how many lines there are.
    QImage picture(43 * 36, 24 * 36, QImage::Format_RGB32);
    Settings look;
    LinkPaintInput paintIn;
    measures.push_back({"paint",
                        [&] {
                            model->searchLinks("");
                            look = readSettings(model->links, QFontDatabase::families());
                            QFont font(QString::fromStdString(look.fontName));
                            font.setPixelSize(18);
                            paintIn.results = &model->results;
                            paintIn.selectedRow = model->resultCount() / 2;
                            paintIn.topRow = model->resultCount() / 2;
                            paintIn.width = 1536;
                            paintIn.height = 840;
                            paintIn.widthUnit = 36;
                            paintIn.heightUnit = 36;
                            paintIn.titleBarHeight = 35;
                            paintIn.font = font;
                            paintIn.settings = &look;
                        },
                        [&] { paintLinkList(picture, paintIn); }});

    // A change as the program makes it, the whole commit chain included: the save, the sort
    // that puts the changed line into place, the search and the selection. Both write to the
    // copy, never to the generated file.
    int changes = 0;
    auto inOrder = [&] {
        if (model->linkFilePath != copy) {
            // The program saves to the file it last read or wrote: a save to another would be
            // taken for another writer's file and merged with it. The copy is written afresh
            // by the model, which reading it back would not need: it would only hold a second
            // copy of the file in memory for a moment.
            std::remove(copy.c_str());
            model->linkFilePath = copy;
            if (!model->saveLinks()) std::exit(1);
        }
        if (model->links.orderKey() != SortKey::DateA || model->sortKey != SortKey::DateA) {
            model->setSortKey(SortKey::DateA);
            model->sortLinks();
        }
    };
    // One new web address through the clipboard tick: the lookup, the new line and the chain.
    measures.push_back({"add_link", inOrder, [&] {
                            const std::string url =
                                "https://captured.example/" + std::to_string(++changes);
                            if (!clipboardTick(*model, url, false).added) std::exit(1);
                        }});
    measures.push_back({"set_count", inOrder, [&] {
                            const int middle = model->links.size() / 2;
                            if (!model->setCount(middle, std::to_string(++changes))) std::exit(1);
                        }});

    // The whole list shown, then the same searches and a change while the list hides the
    // settings and translation lines, as the delivered links.txt has it.
    measures.push_back({"search_all", [] {}, [&] { model->searchLinks(""); }});
    auto hidden = [&] {
        if (!model->ownLinesHidden()) model->links.append("yes^-settings-Hide-Own-Lines");
    };
    measures.push_back({"hidden_search_all", hidden, [&] { model->searchLinks(""); }});
    for (const std::string& q : queries)
        measures.push_back({"hidden_search:" + q, hidden, [&, q] { model->searchLinks(q); }});
    measures.push_back({"hidden_set_count",
                        [&] {
                            hidden();
                            inOrder();
                        },
                        [&] {
                            const int middle = model->links.size() / 2;
                            if (!model->setCount(middle, std::to_string(++changes))) std::exit(1);
                        }});

    runMeasures(measures, [&](const Measure& m) {
        if (m.name.rfind("search:", 0) == 0 || m.name.rfind("hidden_search:", 0) == 0)
            std::fprintf(stderr, "  %s: %d hits of %d lines\n", m.name.c_str(),
                         model->resultCount(), model->links.size());
    });
    std::remove(copy.c_str());
    std::printf("peak_rss_mb %.1f\n", peakRssMb());
    return 0;
}

// ---------------------------------------------------------------------------------------------
// md5

int benchMd5(const std::string& file) {
    std::vector<double> times;
    Digest d;
    for (int r = 0; r <= kRepeats; ++r) {
        JobControl job;
        const double ms = milliseconds([&] { d = md5File(systemFileSystem(), file, job); });
        if (d.err) {
            std::fprintf(stderr, "cannot read %s: %s\n", file.c_str(), std::strerror(d.err));
            return 1;
        }
        if (r > 0) times.push_back(ms);  // the first run only fills the page cache
    }
    std::printf("md5 %.1f\n", median(times));
    std::fprintf(stderr, "  md5: %s\n", d.hex.c_str());
    return 0;
}

int usage() {
    std::fprintf(stderr,
                 "usage: murrowen-bench gen N FILE\n"
                 "       murrowen-bench links FILE [QUERY ...]\n"
                 "       murrowen-bench md5 FILE\n"
                 "       murrowen-bench tree N DIR\n"
                 "       murrowen-bench folder N DIR\n"
                 "       murrowen-bench files DIR [PATTERN ...]\n"
                 "       murrowen-bench genlog BYTES FILE\n"
                 "       murrowen-bench text FILE\n"
                 "       murrowen-bench textsearch FILE count|icount|regex|first|list PATTERN\n"
                 "       murrowen-bench photo FILE [W H]\n"
                 "       murrowen-bench image FILE\n"
                 "       murrowen-bench genbookmarks N FILE\n"
                 "       murrowen-bench import FILE [MEASURE]\n");
    return 2;
}

}  // namespace

std::vector<std::string> generatedLinkLines(long long n) {
    std::vector<std::string> lines;
    lines.reserve(size_t(std::max(0LL, n)));
    Gen g(20220527);
    for (const char* fixed : kFixedLines) {
        if (static_cast<long long>(lines.size()) >= n) break;
        lines.emplace_back(fixed);
    }
    while (static_cast<long long>(lines.size()) < n) lines.push_back(g.line());
    return lines;
}

double milliseconds(const std::function<void()>& fn) {
    const auto t0 = std::chrono::steady_clock::now();
    fn();
    const auto t1 = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::milli>(t1 - t0).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double cpuMs() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

double rssMb() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
    return 0;
}

double peakRssMb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_maxrss) / 1024.0;  // ru_maxrss is in KB on Linux
}

void runMeasures(const std::vector<Measure>& measures,
                 const std::function<void(const Measure&)>& after) {
    for (const Measure& m : measures) {
        std::vector<double> times;
        for (int r = 0; r < kRepeats; ++r) {
            m.setup();
            times.push_back(milliseconds(m.run));
        }
        std::printf("%s %.1f\n", m.name.c_str(), median(times));
        std::fflush(stdout);
        if (after) after(m);
    }
}

int main(int argc, char** argv) {
    if (argc >= 4 && std::string(argv[1]) == "gen") return generate(std::atoll(argv[2]), argv[3]);
    if (argc >= 4 && std::string(argv[1]) == "tree") return makeTree(std::atoll(argv[2]), argv[3]);
    if (argc >= 4 && std::string(argv[1]) == "folder")
        return makeFolder(std::atoll(argv[2]), argv[3]);
    if (argc >= 3 && std::string(argv[1]) == "files") {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        QGuiApplication app(argc, argv);
        return benchFiles(argv[2], std::vector<std::string>(argv + 3, argv + argc));
    }
    if (argc >= 3 && std::string(argv[1]) == "links") {
        // Painting text needs a GUI application; no window is ever shown.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        QGuiApplication app(argc, argv);
        return benchLinks(argv[2], std::vector<std::string>(argv + 3, argv + argc));
    }
    if (argc == 3 && std::string(argv[1]) == "load") {
        // One load as the program starts with it: read, index, sort by date added.
        BrowserModel model;
        configure(model, argv[2]);
        const double ms = milliseconds([&] {
            if (!model.loadLinks()) {
                std::fprintf(stderr, "%s\n", model.lastError.c_str());
                std::exit(1);
            }
        });
        model.searchLinks("");
        std::printf("load_once %.1f\ncpu_ms %.1f\npeak_rss_mb %.1f\nrss_mb %.1f\n", ms, cpuMs(),
                    peakRssMb(), rssMb());
        return 0;
    }
    if (argc == 3 && std::string(argv[1]) == "md5") return benchMd5(argv[2]);
    if (argc == 4 && std::string(argv[1]) == "copy") return benchCopy(argv[2], argv[3]);
    if (argc >= 4 && std::string(argv[1]) == "genbookmarks")
        return generateBookmarks(std::atoll(argv[2]), argv[3]);
    if ((argc == 3 || argc == 4) && std::string(argv[1]) == "import")
        return benchImport(argv[2], argc == 4 ? argv[3] : "");
    if (argc >= 4 && std::string(argv[1]) == "genlog")
        return generateLog(std::strtoull(argv[2], nullptr, 10), argv[3]);
    if (argc == 5 && std::string(argv[1]) == "textsearch") {
        QCoreApplication app(argc, argv);
        return benchTextSearch(argv[2], argv[3], argv[4]);
    }
    if (argc >= 3 && std::string(argv[1]) == "text") {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        QGuiApplication app(argc, argv);
        return benchText(argv[2]);
    }
    if (argc >= 3 && (std::string(argv[1]) == "photo" || std::string(argv[1]) == "image")) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        QGuiApplication app(argc, argv);
        if (std::string(argv[1]) == "image") return benchImage(argv[2]);
        const int w = argc >= 5 ? std::atoi(argv[3]) : 6000,
                  h = argc >= 5 ? std::atoi(argv[4]) : 4000;
        return generatePhoto(argv[2], w, h);
    }
    return usage();
}
