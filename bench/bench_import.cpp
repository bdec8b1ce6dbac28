// Bookmarks in and out on large inputs.
//
//   murrowen-bench genbookmarks N FILE  writes a bookmark HTML file of N links in nested
//                                       folders, with tags, dates and entities (fixed seed)
//   murrowen-bench import FILE [NAME]   prints "NAME MILLISECONDS" (median of 5):
//     import_empty   FILE into an empty list: read, parse, map, find duplicates, append, sort
//     save_imported  writing the links.txt that import gave (each save as the program saves)
//     import_1m      FILE into a list of 1,000,000 generated lines, the same steps
//     save_1m_plus   writing that list afterwards
//     export_1m      the 1,000,000-line list to bookmark HTML, written to a new file, as the
//                    window exports it: from a snapshot of the list
//     export_start   taking that snapshot, all the window's thread does for an export
//     save_1m        writing the 1,000,000-line list as links.txt
//   and what no import or export can do without, the floor under each ratio:
//     read_parse     the reading part of import_empty alone: the file read and parsed, each
//                    bookmark handed to a step that does nothing with it
//     build_imported the list part of import_empty alone: the lines that import collected
//                    (collected beforehand, untimed) appended to an empty list and placed
//     export_floor   each line of the 1,000,000-line list read once, and the bytes its export
//                    gave (made beforehand, untimed) written to a new file as the export does
//   A save measure run alone first builds, untimed, the list it saves. Each NAME also comes
//   as NAME_cpu: the processor time of the same runs (median).

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench_common.h"
#include "links/file_pieces.h"
#include "links/link_file.h"
#include "links/link_list.h"
#include "links/sort_order.h"
#include "transfer/bookmark_export.h"
#include "transfer/bookmark_html.h"
#include "transfer/bookmark_source.h"

namespace {

double processCpuMs() {
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

const char* const kImportWords[] = {"rust",  "linux",   "recipes", "news",   "music", "travel",
                                    "maps",  "science", "history", "design", "tools", "reading",
                                    "video", "code",    "garden",  "bikes",  "photo", "finance"};
const char* const kTitles[] = {
    "How to &amp; why",          "Caf&eacute; guide",           "Tom & Jerry", "Fast &lt;code&gt;",
    "The &quot;best&quot; list", "Weekly digest &#8211; issue", "Notes",       "Über alles"};

}  // namespace

int generateBookmarks(long long n, const std::string& file) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    std::mt19937_64 rng(20220527);
    auto pick = [&](auto& arr) { return arr[rng() % (sizeof arr / sizeof arr[0])]; };
    out << "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<META HTTP-EQUIV=\"Content-Type\" "
           "CONTENT=\"text/html; charset=UTF-8\">\n<TITLE>Bookmarks</TITLE>\n<H1>Bookmarks</H1>\n"
           "<DL><p>\n";
    long long written = 0;
    int depth = 0;
    while (written < n) {
        const uint64_t r = rng() % 100;
        if (r < 3 && depth < 5) {
            out << std::string(static_cast<size_t>(depth + 1) * 4, ' ') << "<DT><H3 ADD_DATE=\""
                << 1500000000 + rng() % 200000000 << "\">" << pick(kImportWords) << " "
                << pick(kImportWords) << "</H3>\n"
                << std::string(static_cast<size_t>(depth + 1) * 4, ' ') << "<DL><p>\n";
            ++depth;
            continue;
        }
        if (r < 6 && depth > 0) {
            --depth;
            out << std::string(static_cast<size_t>(depth + 1) * 4, ' ') << "</DL><p>\n";
            continue;
        }
        const uint64_t added = 1300000000 + rng() % 400000000;
        out << std::string(static_cast<size_t>(depth + 1) * 4, ' ') << "<DT><A HREF=\"https://"
            << pick(kImportWords) << rng() % 5000 << ".example.org/" << pick(kImportWords) << "/"
            << written << "?q=" << pick(kImportWords) << "&amp;page=" << rng() % 100
            << "\" ADD_DATE=\"" << added << "\" LAST_MODIFIED=\"" << added + rng() % 1000000
            << "\"";
        if (rng() % 3 == 0)
            out << " TAGS=\"" << pick(kImportWords) << "," << pick(kImportWords) << "\"";
        out << ">" << pick(kTitles) << " " << written << "</A>\n";
        if (rng() % 20 == 0) out << "<DD>A description of link " << written << "\n";
        ++written;
    }
    while (depth-- > 0) out << "</DL><p>\n";
    out << "</DL><p>\n";
    return out.good() ? 0 : 1;
}

int benchImport(const std::string& file, const std::string& only) {
    const std::string dir = file + ".bench";
    std::string mk = "mkdir -p '" + dir + "'";
    if (std::system(mk.c_str()) != 0) return 1;
    const std::string links = dir + "/links.txt";
    const std::string exported = dir + "/export.html";
    // Made when first needed, so a measure run alone under a profiler shows little else.
    std::vector<std::string> million;
    auto millionLines = [&]() -> const std::vector<std::string>& {
        if (million.empty()) million = generatedLinkLines(1'000'000);
        return million;
    };

    auto importInto = [&](LinkList& list) {
        ImportCollector c("22.05.27 12:00:00");
        if (collectBookmarksFrom(file, c).status != CollectResult::Done) {
            std::fprintf(stderr, "%s is no bookmark file\n", file.c_str());
            std::exit(1);
        }
        c.dropPresent(list);
        list.appendBatch(c.batch());
        // As the window does after adding lines to a list it keeps sorted.
        placeChangedLines(list, SortKey::DateA, 12345);
    };
    // The program's own save: from where the lines lie, no joined copy first.
    auto save = [&](const LinkList& list) {
        const std::string err = saveLinksFile(links, list);
        if (!err.empty()) {
            std::fprintf(stderr, "%s\n", err.c_str());
            std::exit(1);
        }
    };

    // Each save is of the list the measure before it left; run alone (for a profiler) it
    // builds that list first, untimed, so it never saves an empty one.
    enum class Holds { Nothing, Imported, MillionPlus, Million };
    Holds holds = Holds::Nothing;
    auto list = std::make_unique<LinkList>();
    auto sortedMillion = [&] {
        list = std::make_unique<LinkList>();
        list->assign(millionLines());
        sortLinks(*list, SortKey::DateA, 12345);
    };
    auto ensure = [&](Holds want) {
        if (holds == want) return;
        if (want == Holds::Imported) {
            list = std::make_unique<LinkList>();
            sortLinks(*list, SortKey::DateA, 12345);
            importInto(*list);
        } else if (want == Holds::MillionPlus) {
            sortedMillion();
            importInto(*list);
        } else {
            list = std::make_unique<LinkList>();
            list->assign(millionLines());
        }
        holds = want;
    };
    std::vector<Measure> m;
    m.push_back({"import_empty",
                 [&] {
                     list = std::make_unique<LinkList>();
                     sortLinks(*list, SortKey::DateA, 12345);
                     holds = Holds::Nothing;
                 },
                 [&] {
                     importInto(*list);
                     holds = Holds::Imported;
                 }});
    m.push_back({"save_imported", [&] { ensure(Holds::Imported); }, [&] { save(*list); }});
    m.push_back({"import_1m",
                 [&] {
                     sortedMillion();
                     holds = Holds::Nothing;
                 },
                 [&] {
                     importInto(*list);
                     holds = Holds::MillionPlus;
                 }});
    m.push_back({"save_1m_plus", [&] { ensure(Holds::MillionPlus); }, [&] { save(*list); }});
    m.push_back({"export_1m",
                 [&] {
                     ensure(Holds::Million);
                     ::unlink(exported.c_str());
                 },
                 [&] {
                     ExportCounts counts;
                     const std::optional<std::string> err =
                         exportBookmarkFile(exported, list->snapshot(), counts);
                     if (!err || !err->empty()) std::exit(1);
                 }});
    size_t snapshotLines = 0;
    m.push_back({"export_start", [&] { ensure(Holds::Million); },
                 [&] { snapshotLines += list->snapshot().size(); }});
    m.push_back({"save_1m", [&] { ensure(Holds::Million); }, [&] { save(*list); }});
    size_t parsed = 0;
    m.push_back({"read_parse", [] {},
                 [&] {
                     const LoadResult f = loadLinksFile(file);
                     parsed += static_cast<size_t>(
                         parseBookmarkHtml(std::string_view(f.content.data(), f.content.size()),
                                           [](ImportedBookmark&) { return true; })
                             .links);
                 }});
    LineBatch collected, toAppend;
    m.push_back({"build_imported",
                 [&] {
                     if (collected.empty()) {
                         ImportCollector c("22.05.27 12:00:00");
                         collectBookmarksFrom(file, c);
                         collected = c.batch();
                     }
                     toAppend = collected;
                     list = std::make_unique<LinkList>();
                     sortLinks(*list, SortKey::DateA, 12345);
                     holds = Holds::Nothing;
                 },
                 [&] {
                     list->appendBatch(toAppend);
                     placeChangedLines(*list, SortKey::DateA, 12345);
                 }});
    BigString html;
    size_t carets = 0;
    m.push_back(
        {"export_floor",
         [&] {
             ensure(Holds::Million);
             if (html.empty()) {
                 ExportCounts counts;
                 html = exportBookmarkHtml(*list, counts);
             }
             ::unlink(exported.c_str());
         },
         [&] {
             for (int i = 0; i < list->size(); ++i) {
                 const std::string_view line = list->line(i);
                 carets += static_cast<size_t>(std::count(line.begin(), line.end(), '^'));
             }
             if (!writeNewFile(exported, std::string_view(html.data(), html.size())).empty())
                 std::exit(1);
         }});
    if (!only.empty()) std::erase_if(m, [&](const Measure& x) { return x.name != only; });
    // On a busy machine the wall-clock figures wait for a processor as much as for the disk;
    // the processor time each run took is printed beside them as "NAME_cpu MILLISECONDS".
    std::vector<std::vector<double>> cpu(m.size());
    for (size_t k = 0; k < m.size(); ++k)
        m[k].run = [run = m[k].run, &times = cpu[k]] {
            const double before = processCpuMs();
            run();
            times.push_back(processCpuMs() - before);
        };
    runMeasures(m);
    // Keeps the reading of the lines and of the file from being left out.
    if (carets == 1 || parsed == 1 || snapshotLines == 1) std::printf("\n");
    for (size_t k = 0; k < m.size(); ++k)
        std::printf("%s_cpu %.1f\n", m[k].name.c_str(), median(cpu[k]));
    ::unlink(exported.c_str());
    return 0;
}
