#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "io/leavable_thread.h"
#include "viewers/image_decoder.h"
#include "viewers/resample.h"

// A zoomed picture's pixels: the picture, or a part of it, at one scale. Pixel (x, y) of image
// is the picture's point ((x + offset.x) / scale, (y + offset.y) / scale).
struct ZoomSource {
    QImage image;
    double scale = 0;  // image pixels per picture pixel
    QPoint offset;
    bool whole = false;  // the whole picture, not only the part that was in view
    bool empty() const { return image.isNull(); }
};

// The pixels a zoomed view wants: the picture at path turned by turns, at scale (at most 1:
// a larger view draws the 1:1 pixels bigger). visible is the part in view, in picture
// pixels of the turned picture, read first when the whole takes long.
struct ZoomJob {
    std::string path;
    QSize picture;  // the turned picture's whole size, as the fitted view found it
    int turns = 0;
    double scale = 1;
    QRect visible;
    QRgb background = 0;
    // The same pixels; where the view is does not make another job.
    bool sameAs(const ZoomJob& o) const {
        return path == o.path && turns == o.turns && scale == o.scale && background == o.background;
    }
};

struct ZoomResult {
    ZoomJob job;
    DecodeResult decode;
    ZoomSource source;
    bool last = false;  // nothing more follows for this job
};

// Decodes zoomed pixels on a worker thread. For a view at 1:1 of a JPEG that is not yet
// decoded, the part in view comes first (only its rows are decoded), then the whole picture,
// so the first look costs a fraction of a whole decode and panning afterwards is a copy. The
// whole picture at the largest scale asked so far stays with the worker, so zooming out again
// only resamples it. Asking for other pixels drops the work in hand.
class ZoomLoader {
public:
    // ready runs on the worker thread after each result, never after the loader is gone.
    explicit ZoomLoader(std::function<void()> ready = {});
    ~ZoomLoader();
    ZoomLoader(const ZoomLoader&) = delete;
    ZoomLoader& operator=(const ZoomLoader&) = delete;

    void request(const ZoomJob& job);
    // The newest result, when one is there.
    std::optional<ZoomResult> takeReady();
    // Waits until the work in hand is done; for tests and benchmarks.
    void waitIdle();
    // Drops the work in hand and the picture kept.
    void cancel();

private:
    struct State {
        std::mutex readyMutex;
        std::function<void()> ready;
        std::mutex mutex;
        std::condition_variable changed;
        std::optional<ZoomJob> pending;
        bool running = false;
        std::optional<ZoomResult> done;
        std::atomic<bool> cancel{false};
        bool quit = false;
        bool forget = false;
        // Worker only: the whole picture kept between jobs.
        ZoomJob keptJob;
        ZoomSource kept;
        ImageDecoder decoder;
        Resampler resampler;

        void loop();
        void run(const ZoomJob& job);
        void publish(ZoomResult r);
    };
    std::shared_ptr<State> s_;
    LeavableThread worker_;
};
