// The text viewer's benchmark on a large log, and the generator that writes one.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QString>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>

#include "bench_common.h"
#include "viewers/text_search.h"
#include "viewers/text_view.h"

namespace {

// RssAnon of this process in megabytes: memory of its own, not the file pages it reads.
double anonMb() {
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return 0;
    char line[256];
    double kb = 0;
    while (std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "RssAnon: %lf kB", &kb) == 1) break;
    std::fclose(f);
    return kb / 1024.0;
}

}  // namespace

// A server log: timestamped lines of varied length, a stack trace now and then, and two lines
// of a few megabytes (a dumped JSON document) to show a long line costs nothing extra. Lines
// are put together from fixed pieces with a cheap generator: writing a gigabyte takes seconds.
int generateLog(uint64_t bytes, const char* file) {
    std::FILE* out = std::fopen(file, "wb");
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", file);
        return 1;
    }
    static const char* const kLevels[] = {"INFO ", "INFO ", "INFO ", "DEBUG", "WARN ", "ERROR"};
    static const char* const kSources[] = {"http.server", "db.pool",      "auth",
                                           "cache",       "scheduler",    "mail.queue",
                                           "storage.s3",  "api.v2.orders"};
    static const char* const kPieces[] = {
        "request finished",
        "GET /api/v2/orders?page=",
        "user=",
        "latency_ms=",
        "connection reset by peer",
        "retrying in",
        "cache miss for key",
        "größe überschritten",
        "payload accepted",
        "commit",
        "rollback",
        "queue depth",
        "session expired",
        "TLS handshake done",
        "slow query:",
        "SELECT * FROM orders WHERE id =",
        "ok",
        "upstream timeout"};  // a number follows a piece now and then: "timeout 12345"
    uint64_t state = 20220527;
    auto next = [&] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    std::string buf;
    buf.reserve(size_t{4} << 20);
    uint64_t written = 0, line = 0;
    uint64_t seconds = 0;
    const uint64_t longAt[] = {bytes / 3, 2 * bytes / 3};
    int longDone = 0;
    bool markerDone = false;  // one line near the end that the search benchmark looks for
    char digits[24];
    auto num = [&](uint64_t v, int width) {
        for (int i = width - 1; i >= 0; --i, v /= 10) digits[i] = static_cast<char>('0' + v % 10);
        buf.append(digits, static_cast<size_t>(width));
    };
    while (written + buf.size() < bytes) {
        if (longDone < 2 && written + buf.size() >= longAt[longDone]) {
            ++longDone;
            buf += "{\"dump\":[";
            for (int i = 0; i < 60000; ++i) {
                buf += "{\"id\":";
                num(next() % 1000000, 7);
                buf += ",\"name\":\"item\",\"tags\":[\"a\",\"b\"]},";
            }
            buf += "{}]}\n";
        }
        if (!markerDone && written + buf.size() >= bytes - bytes / 100) {
            markerDone = true;
            buf += "2026-12-15 23:59:59.999 ERROR [bench] needle-near-the-end reached\n";
        }
        seconds += next() % 3;
        buf += "2026-12-15 ";
        num(seconds / 3600 % 24, 2);
        buf += ':';
        num(seconds / 60 % 60, 2);
        buf += ':';
        num(seconds % 60, 2);
        buf += '.';
        num(line % 1000, 3);
        buf += ' ';
        buf += kLevels[next() % 6];
        buf += " [";
        buf += kSources[next() % 8];
        buf += "] ";
        const int pieces = 2 + static_cast<int>(next() % 12);
        for (int i = 0; i < pieces; ++i) {
            buf += kPieces[next() % (sizeof kPieces / sizeof *kPieces)];
            buf += ' ';
            if (next() % 3 == 0) num(next() % 100000, 5);
            buf += ' ';
        }
        buf += '\n';
        if (next() % 500 == 0)
            for (int i = 0; i < 6; ++i) buf += "\tat org.example.Service.handle(Service.java:42)\n";
        ++line;
        if (buf.size() >= (size_t{4} << 20) - 4096) {
            written += std::fwrite(buf.data(), 1, buf.size(), out);
            buf.clear();
        }
    }
    buf.resize(static_cast<size_t>(std::min<uint64_t>(buf.size(), bytes - written)));
    written += std::fwrite(buf.data(), 1, buf.size(), out);
    return std::fclose(out) == 0 && written == bytes ? 0 : 1;
}

int benchText(const std::string& file) {
    // RssAnon has no peak of its own in /proc: sample it while the measures run.
    std::atomic<bool> stop{false};
    std::atomic<double> peak{anonMb()};
    std::thread sampler([&] {
        while (!stop) {
            const double now = anonMb();
            if (now > peak) peak = now;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });

    QFont font("DejaVu Sans");
    font.setPixelSize(18);
    QImage picture(1600, 900, QImage::Format_RGB32);
    const TextViewLook look{QColor(0x1E2227), QColor(0xD7DAE0), QColor(0xD7DAE0), QColor(0x1E2227)};
    {
        // The window has painted the link list in its font before a viewer opens, so the
        // common glyphs are loaded: draw them once here too.
        QPainter p(&picture);
        p.setFont(font);
        QString ascii;
        for (char c = ' '; c < 127; ++c) ascii += QLatin1Char(c);
        p.drawText(10, 20, ascii);
    }
    TextView view;
    view.setFont(font);
    view.setSize(1600, 900);

    const auto t0 = std::chrono::steady_clock::now();
    view.open(file);
    {
        QPainter p(&picture);
        view.paint(p, look);
    }
    const auto t1 = std::chrono::steady_clock::now();
    view.startIndexing();  // as the viewer does once its first screen is painted
    view.waitForIndex();
    const auto t2 = std::chrono::steady_clock::now();
    {
        QPainter p(&picture);
        view.toEnd();
        view.paint(p, look);
    }
    const auto t3 = std::chrono::steady_clock::now();
    stop = true;
    sampler.join();
    if (!view.error().empty()) {
        std::fprintf(stderr, "%s: %s\n", file.c_str(), view.error().c_str());
        return 1;
    }
    auto ms = [](auto a, auto b) {
        return std::chrono::duration<double, std::milli>(b - a).count();
    };
    std::printf("first_paint %.1f\n", ms(t0, t1));
    std::printf("index %.1f\n", ms(t0, t2));
    std::printf("end_paint %.1f\n", ms(t2, t3));
    std::printf("peak_anon_mb %.1f\n", peak.load());
    std::printf("blocks %zu\n", view.blockCount());
    return 0;
}

// One search of the whole file, as a fresh process like the reference tools:
//   count   a plain string, case-sensitive        (grep -Fc)
//   icount  the same, any case                     (grep -Fic)
//   regex   a regular expression                   (grep -Ec)
//   first   the first match from the top           (grep -F -m1 -b)
//   list    the matching lines kept for the filtered view: the memory they take
// Prints the kind, the milliseconds and what was found.
int benchTextSearch(const std::string& file, const std::string& kind, const std::string& pattern) {
    SearchQuery q{pattern, kind == "regex" ? SearchQuery::Mode::Regex : SearchQuery::Mode::Text,
                  kind == "icount"};
    auto matcher = std::make_shared<TextMatcher>(q);
    if (!matcher->valid()) {
        std::fprintf(stderr, "%s\n", matcher->error().toUtf8().constData());
        return 1;
    }
    auto source = std::make_shared<TextSource>(file);
    if (!source->ok()) {
        std::fprintf(stderr, "%s: %s\n", file.c_str(), source->error().c_str());
        return 1;
    }
    const double before = anonMb();
    const auto t0 = std::chrono::steady_clock::now();
    TextSearch search(source, matcher);
    if (kind == "first") {
        // The viewer's next match: the worker runs, the window asks for the first match.
        search.start();
        std::optional<MatchFound> m;
        while (!(m = findMatch(*source, search, 0, true)) && !search.progress().complete)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        const auto t1 = std::chrono::steady_clock::now();
        search.cancel();
        std::printf("first %.1f at %llu\n",
                    std::chrono::duration<double, std::milli>(t1 - t0).count(),
                    m ? static_cast<unsigned long long>(m->from) : 0ULL);
        return m ? 0 : 1;
    }
    search.start();
    search.wait();
    const auto t1 = std::chrono::steady_clock::now();
    const TextSearch::Progress p = search.progress();
    if (kind == "list") {
        std::printf("list_mb %.1f lines %zu\n", anonMb() - before, p.lines);
        return 0;
    }
    std::printf("%s %.1f lines %zu matches %llu\n", kind.c_str(),
                std::chrono::duration<double, std::milli>(t1 - t0).count(), p.lines,
                static_cast<unsigned long long>(p.matches));
    return 0;
}
