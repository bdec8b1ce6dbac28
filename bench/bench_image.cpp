// Benchmarks of the image viewer and the export on one photo, and a generator of a
// camera-like photo: smooth light, hard edges, fine texture and sensor noise, so the JPEG
// decoder and the PNG compressor see about what a real 24-megapixel photo gives them.

#include "bench_common.h"

#include <sys/stat.h>

#include <QFont>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "viewers/image_decoder.h"
#include "viewers/image_export.h"
#include "viewers/image_preloader.h"
#include "viewers/image_viewer.h"
#include "viewers/viewer_painter.h"
#include "viewers/zoom_loader.h"
#include "viewers/zoom_view.h"

namespace {

// Gives -1 when stat fails, so in the printed byte counts a missing file shows as -1 and cannot be
// taken for an empty one, which gives 0.
long long fileSize(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

}  // namespace

// Builds the picture in three passes over the same pixels: light, then shapes, then noise. The
// order matters: noise added before the shapes would be covered by them, leaving flat areas that
// compress too easily. All three share one image, and the last two draw from one generator with a
// fixed seed, so adding or removing a draw changes everything drawn after it. Returns 0, or 1 when
// the file cannot be written.
int generatePhoto(const std::string& file, int width, int height) {
    QImage img(width, height, QImage::Format_RGB32);
    std::mt19937 rng(20220527);
    std::normal_distribution<float> sensor(0.f, 5.f);
    // Light: a sky gradient over a darker ground, with a soft sun.
    for (int y = 0; y < height; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        const float fy = float(y) / height;
        for (int x = 0; x < width; ++x) {
            const float fx = float(x) / width;
            // A round falloff in relative coordinates: 60 at the centre (0.7, 0.2), and at a
            // distance of 0.2 it is 60 * exp(-0.04 * 30), about 18. Only the sky branch adds it.
            const float sun =
                60.f * std::exp(-((fx - 0.7f) * (fx - 0.7f) + (fy - 0.2f) * (fy - 0.2f)) * 30.f);
            float r, g, b;
            if (fy < 0.45f) {
                r = 90 + 80 * fy + sun;
                g = 140 + 60 * fy + sun;
                b = 220 - 40 * fy + sun * 0.5f;
            } else {
                r = 70 + 40 * std::sin(fx * 23 + fy * 5);
                g = 90 + 30 * std::sin(fx * 11 - fy * 17);
                b = 50 + 20 * fy;
            }
            row[x] = qRgb(std::clamp(int(r), 0, 255), std::clamp(int(g), 0, 255),
                          std::clamp(int(b), 0, 255));
        }
    }
    // Things with edges: houses, trees, stones.
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // Shapes start at two fifths of the height, a little above the horizon at 0.45, so some stand
    // out against the sky. For a height of 4000 that is 1600 against 1800. Parts beyond the
    // picture's edge are clipped by the painter.
    std::uniform_int_distribution<int> px(0, width), py(height * 2 / 5, height);
    for (int i = 0; i < 2500; ++i) {
        // The size grows with the picture: a width of 6000 gives 8 to 247 pixels. Below a width of
        // 400 the floor of 16 holds, giving 8 to 23, and the divisor of the remainder cannot
        // become zero.
        const int s = 8 + static_cast<int>(rng() % static_cast<unsigned>(std::max(16, width / 25)));
        p.setBrush(
            QColor(int(rng() % 200), int(rng() % 200), int(rng() % 160), 110 + int(rng() % 145)));
        if (i % 3 == 0)
            p.drawRect(px(rng), py(rng), s, s * 2 / 3);
        else
            p.drawEllipse(px(rng), py(rng), s, s);
    }
    // The painter lets go of the image before the next pass writes to its scan lines directly.
    p.end();
    // Grass-like texture in the lower part and sensor noise everywhere.
    for (int y = 0; y < height; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        const bool ground = y > height * 45 / 100;
        for (int x = 0; x < width; ++x) {
            // One grain value goes to all three channels, so the noise changes brightness and not
            // hue. The blade texture, -10 to 10, goes to red and green only.
            const int grain = static_cast<int>(sensor(rng));
            const int blade = ground ? static_cast<int>(rng() % 21) - 10 : 0;
            const QRgb c = row[x];
            // qRgb keeps just the low eight bits of each channel, so without the clamp a bright
            // 250 with a grain of 12 would wrap from 262 to 6 and leave a dark speck.
            row[x] = qRgb(std::clamp(qRed(c) + grain + blade, 0, 255),
                          std::clamp(qGreen(c) + grain + blade, 0, 255),
                          std::clamp(qBlue(c) + grain, 0, 255));
        }
    }
    QImageWriter w(QString::fromStdString(file), "jpeg");
    w.setQuality(92);
    if (!w.write(img)) {
        std::fprintf(stderr, "cannot write %s: %s\n", file.c_str(),
                     w.errorString().toUtf8().constData());
        return 1;
    }
    return 0;
}

// Figures go to stdout, remarks and errors to stderr. The steps depend on their order: the zoom
// part needs the size in info from the full decode and the picture in fitted from the fit. Returns
// 1 if the full decode or an export fails; figures printed before that stay.
int benchImage(const std::string& file) {
    applyImageBudgetFromMemory();
    const QSize window(1920, 1080);
    ImageDecoder decoder;
    QImage full, fitted;
    DecodeResult info;
    auto report = [](const char* name, std::vector<double> times) {
        std::printf("%s %.1f\n", name, median(std::move(times)));
        // Flushed per figure, so a reader on a pipe sees each one while the slower measures still
        // run.
        std::fflush(stdout);
    };
    auto repeat = [](int n, const std::function<void()>& fn) {
        std::vector<double> t;
        for (int i = 0; i < n; ++i) t.push_back(milliseconds(fn));
        return t;
    };

    report("decode_full", repeat(5, [&] { info = decoder.decodeFull(file, full); }));
    // info is that of the last of the five runs. The check must come before the zoom part, which
    // divides by the picture's width.
    if (!info.ok()) {
        std::fprintf(stderr, "%s: %s\n", file.c_str(), info.reason.c_str());
        return 1;
    }
    std::fprintf(stderr, "  picture %d x %d\n", info.shown.width(), info.shown.height());
    // The full picture is not used again; dropping it here keeps this copy from weighing on the
    // memory of the later measures.
    full = QImage();
    report("show_fit",
           repeat(5, [&] { decoder.decodeFit(file, window, qRgb(30, 34, 39), fitted); }));
    std::fprintf(stderr, "  fitted %d x %d\n", fitted.width(), fitted.height());

    // A step onto the picture the worker already has: take it and paint the viewer.
    {
        ImagePreloader preloader;
        QImage surface(window, QImage::Format_RGB32);
        ViewerPaintInput paint;
        paint.colorMain = qRgb(30, 34, 39);
        paint.colorMainText = qRgb(215, 218, 224);
        paint.font = QFont("DejaVu Sans");
        paint.font.setPixelSize(18);
        const ViewJob job{file, window, paint.colorMain};
        std::vector<double> times;
        for (int i = 0; i < 5; ++i) {
            preloader.request(job);
            while (preloader.busy()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            // Only the step itself is timed: the request and the wait for the worker lie outside.
            times.push_back(milliseconds([&] {
                std::optional<ViewResult> r = preloader.take(job);
                // Points into r, so painting has to come before recycle moves the picture away,
                // and each round sets the pointer anew.
                paint.picture = &r->picture;
                paint.drawn = r->drawn;
                CaptionFacts facts{file,
                                   r->decode.shown.width(),
                                   r->decode.shown.height(),
                                   "9.99 MB",
                                   1650000000,
                                   2,
                                   12};
                paint.caption = imageCaption(facts, QDateTime::currentDateTime());
                paintViewer(surface, paint);
                preloader.recycle(std::move(r->picture));
            }));
        }
        report("step_preloaded", times);
    }

    // Zoom: the first look at 1:1 from the fitted view, the whole picture behind it, and a pan
    // step of the zoomed view at 1:1, at two thirds and at twice the size.
    {
        std::mutex m;
        std::condition_variable cv;
        int arrived = 0;
        // Declared after m, cv and arrived and so destroyed before them; the callback uses all
        // three.
        ZoomLoader loader([&] {
            std::lock_guard lock(m);
            ++arrived;
            cv.notify_all();
        });
        QImage surface(window, QImage::Format_RGB32);
        ViewerPaintInput paint;
        paint.colorMain = qRgb(30, 34, 39);
        paint.colorMainText = qRgb(215, 218, 224);
        paint.font = QFont("DejaVu Sans");
        paint.font.setPixelSize(18);
        paint.caption = "  photo.jpg    /    6000x4000    /    9.99 MB   /    100% ";
        ZoomSource preview;
        preview.image = fitted;
        // Pixels of the preview per pixel of the picture: a fitted width of 1620 for a picture
        // 6000 wide gives 0.27.
        preview.scale = double(fitted.width()) / info.shown.width();
        preview.whole = true;
        const ZoomView fit = fittedView(info.shown, window);
        auto jobFor = [&](const ZoomView& v) {
            ZoomJob job;
            job.path = file;
            job.picture = info.shown;
            // Never asks for more than the picture's own pixels: a view at 2.0 would ask for 1.0,
            // one at two thirds asks for 0.667.
            job.scale = std::min(v.scale, 1.0);
            // Rounds outwards, so pixels only partly in view at the edges are included.
            job.visible = visiblePart(v).toAlignedRect();
            job.background = paint.colorMain;
            return job;
        };
        // Waits for the next result of the loader and returns it.
        auto next = [&] {
            std::unique_lock lock(m);
            const int seen = arrived;
            cv.wait(lock, [&] { return arrived > seen; });
            lock.unlock();
            return *loader.takeReady();
        };
        std::vector<double> first, whole;
        ZoomSource source;
        const ZoomView one = zoomAround(fit, 1.0, QPointF(700, 400));
        for (int i = 0; i < 3; ++i) {
            loader.cancel();
            loader.waitIdle();
            // One start for two figures: the first look ends when the first result is painted, the
            // whole when the last result has arrived. The second therefore includes the first
            // painting, but no painting of the final result.
            const auto t0 = std::chrono::steady_clock::now();
            loader.request(jobFor(one));
            ZoomResult r = next();
            paintZoomed(surface, one, r.source, preview, paint);
            first.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                    .count());
            while (!r.last) r = next();
            whole.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                    .count());
            // The last round's source is kept for the pan steps at 1:1 and at twice the size.
            source = std::move(r.source);
        }
        report("zoom_1to1_first_look", first);
        report("zoom_1to1_whole", whole);
        // Takes the view by value, so the caller's view stays as it was; moving the view is not
        // timed, only painting it.
        auto panSteps = [&](const char* name, ZoomView v, const ZoomSource& src) {
            std::vector<double> t;
            for (int i = 0; i < 20; ++i) {
                // Changes direction from step to step: (-45, 30), (60, -25), (-45, -25), (60, 30).
                // The 20 offsets add up to (150, -115), so the view drifts a little instead of
                // returning to its start.
                v = panBy(v, QPointF(i % 2 ? 60 : -45, i % 3 ? -25 : 30));
                t.push_back(milliseconds([&] { paintZoomed(surface, v, src, preview, paint); }));
            }
            report(name, t);
        };
        panSteps("pan_step_1to1", one, source);
        panSteps("pan_step_200", zoomAround(one, 2.0, QPointF(960, 540)), source);
        const ZoomView twoThirds = zoomAround(one, 2.0 / 3, QPointF(960, 540));
        // This scale gets its own load, drained untimed up to the last result, so no pan step is
        // timed before the final source is there.
        loader.request(jobFor(twoThirds));
        ZoomResult r = next();
        while (!r.last) r = next();
        panSteps("pan_step_2of3", twoThirds, r.source);
    }

    ImageExporter exporter;
    ExportResult jpeg, png;
    report("export_jpeg_50", repeat(5, [&] { jpeg = exporter.scaleToJpeg(file, 50, 92); }));
    report("export_png_50", repeat(3, [&] { png = exporter.scaleToPng(file, 50); }));
    // Looks at the last repetition of each export, after both times are printed; a failure ends
    // the run before the sizes are read from the output files.
    for (const ExportResult* r : {&jpeg, &png}) {
        if (r->status != ExportResult::Status::Written) {
            std::fprintf(stderr, "export failed: %s\n", r->reason.c_str());
            return 1;
        }
    }
    std::printf("export_jpeg_50_bytes %lld\n", fileSize(jpeg.output));
    std::printf("export_png_50_bytes %lld\n", fileSize(png.output));
    std::printf("peak_rss_mb %.1f\n", peakRssMb());
    return 0;
}
