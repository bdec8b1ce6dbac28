#pragma once

#include <QImage>
#include <QRect>
#include <QSize>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "io/leavable_thread.h"
#include "viewers/image_decoder.h"

// One picture to show: a file fitted into a surface, transparent areas on a colour.
struct ViewJob {
    std::string path;
    QSize surface;
    QRgb background = 0;
    int turns = 0;  // quarter turns clockwise the user gave the view
    ImageFit fit = ImageFit::Always;
    bool operator==(const ViewJob&) const = default;
};

struct ViewResult {
    ViewJob job;
    DecodeResult decode;
    QImage picture;  // the fitted picture; null when nothing is to be drawn
    QRect drawn;     // where it goes on the surface
};

// Decodes pictures on a worker thread: the one to show now, or the next one in the stepping
// direction while the current one is looked at, so a step onto it is only a paint. Asking
// for another picture cancels the work in hand. The decoder's buffers stay with the worker,
// warm from one picture to the next. The worker's state is shared with it, so a worker held
// in a system call can be left behind when the preloader goes away (see LeavableThread).
class ImagePreloader {
public:
    // ready runs on the worker thread after each finished picture, never after the
    // preloader is gone.
    explicit ImagePreloader(std::function<void()> ready = {});
    ~ImagePreloader();
    ImagePreloader(const ImagePreloader&) = delete;
    ImagePreloader& operator=(const ImagePreloader&) = delete;

    // Starts job unless it is already done or under way; other work is dropped.
    void request(const ViewJob& job);
    // The result of job: at once when done, after waiting when under way, nothing when
    // job was never asked for or has been dropped.
    std::optional<ViewResult> take(const ViewJob& job);
    // Waits while job is under way; true when its result is there to take.
    bool waitFor(const ViewJob& job);
    // The result of job only when it is already done.
    std::optional<ViewResult> takeReady(const ViewJob& job);
    // Drops everything; a decode under way stops at its next read.
    void cancel();
    // A picture no longer shown, whose pixels the next decode may reuse.
    void recycle(QImage picture);
    bool busy() const;

private:
    struct State {
        std::mutex readyMutex;  // held while ready runs, so it is never cut mid-call
        std::function<void()> ready;
        std::mutex mutex;
        std::condition_variable changed;
        std::optional<ViewJob> pending;
        std::optional<ViewJob> running;
        std::optional<ViewResult> done;
        std::atomic<bool> cancel{false};
        bool quit = false;
        QImage spare;
        ImageDecoder decoder;  // used by the worker only

        void loop();
    };
    std::shared_ptr<State> s_;
    LeavableThread worker_;
};
