/*
 * Moves one job at a time from pending through running to done: callers fill and empty the slots,
 * the worker thread does the rest. The mutex guards the slots, but the decode runs without it and
 * is stopped through the atomic cancel flag. A done result never stands beside a pending or
 * running job, since request() clears it before queueing. Pixel buffers go round through spare.
 */
#include "viewers/image_preloader.h"

#include "viewers/image_viewer.h"

ImagePreloader::ImagePreloader(std::function<void()> ready)
    : s_(std::make_shared<State>()), worker_(startJobWorker(s_, std::move(ready))) {}

ImagePreloader::~ImagePreloader() { stopJobWorker(*s_, worker_); }

void ImagePreloader::request(const ViewJob& job) {
    State& s = *s_;
    {
        std::lock_guard lock(s.mutex);
        if (s.done && s.done->job == job) return;
        // A running job that was cancelled does not count as under way: its result will be thrown
        // away, so the same job has to be queued again.
        if (s.running == job && !s.cancel && !s.pending) return;
        if (s.pending == job) return;
        if (s.done) {
            s.spare = std::move(s.done->picture);
            s.done.reset();
        }
        if (s.running) s.cancel = true;
        s.pending = job;
    }
    s.changed.notify_all();
}

std::optional<ViewResult> ImagePreloader::take(const ViewJob& job) {
    State& s = *s_;
    std::unique_lock lock(s.mutex);
    for (;;) {
        if (s.done && s.done->job == job) {
            std::optional<ViewResult> r = std::move(s.done);
            // A moved-from optional still holds a value, so without the reset a second take()
            // would get an emptied result.
            s.done.reset();
            return r;
        }
        const bool coming = s.pending == job || (s.running == job && !s.cancel);
        if (!coming) return std::nullopt;
        s.changed.wait(lock);
    }
}

bool ImagePreloader::waitFor(const ViewJob& job) {
    State& s = *s_;
    std::unique_lock lock(s.mutex);
    s.changed.wait(lock, [&] { return !(s.pending == job || (s.running == job && !s.cancel)); });
    return s.done && s.done->job == job;
}

std::optional<ViewResult> ImagePreloader::takeReady(const ViewJob& job) {
    State& s = *s_;
    std::lock_guard lock(s.mutex);
    if (!s.done || !(s.done->job == job)) return std::nullopt;
    std::optional<ViewResult> r = std::move(s.done);
    s.done.reset();
    return r;
}

void ImagePreloader::cancel() {
    State& s = *s_;
    std::lock_guard lock(s.mutex);
    s.pending.reset();
    if (s.running) s.cancel = true;
    if (s.done) {
        s.spare = std::move(s.done->picture);
        s.done.reset();
    }
}

void ImagePreloader::recycle(QImage picture) {
    State& s = *s_;
    std::lock_guard lock(s.mutex);
    if (s.spare.isNull()) s.spare = std::move(picture);
}

bool ImagePreloader::busy() const {
    State& s = *s_;
    std::lock_guard lock(s.mutex);
    return s.pending.has_value() || s.running.has_value();
}

void ImagePreloader::State::loop() {
    std::unique_lock lock(mutex);
    for (;;) {
        changed.wait(lock, [&] { return quit || pending.has_value(); });
        if (quit) return;
        ViewResult result;
        result.job = std::move(*pending);
        pending.reset();
        running = result.job;
        // Cleared under the same lock that sets running, so a cancel meant for the previous job
        // cannot stop this one, and one meant for this job is not wiped out.
        cancel = false;
        result.picture = std::move(spare);
        spare = QImage();
        lock.unlock();

        result.decode =
            decoder.decodeFit(result.job.path, result.job.surface, result.job.background,
                              result.picture, &cancel, result.job.turns, result.job.fit);
        if (result.decode.ok() && !result.picture.isNull()) {
            const QRect fit =
                fitImage(result.decode.shown.width(), result.decode.shown.height(),
                         result.job.surface.width(), result.job.surface.height(), result.job.fit);
            result.drawn = fit;
        } else {
            if (!result.picture.isNull()) {
                lock.lock();
                spare = std::move(result.picture);
                lock.unlock();
            }
            result.picture = QImage();
        }

        lock.lock();
        // Callers set cancel only while holding the mutex, so the outcome is settled here. It says
        // nothing about success: a failed decode also becomes done, with a null picture, and wakes
        // whoever waits for it.
        const bool kept = !cancel;
        running.reset();
        if (kept) {
            done = std::move(result);
        } else if (!result.picture.isNull() && spare.isNull()) {
            spare = std::move(result.picture);
        }
        changed.notify_all();
        if (kept) {
            // Unlocked so that ready may call back into the preloader, takeReady() for one,
            // without deadlock. By then the result may already have been taken or dropped.
            lock.unlock();
            {
                std::lock_guard readyLock(readyMutex);
                if (ready) ready();
            }
            lock.lock();
        }
    }
}
