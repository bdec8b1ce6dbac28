/*
 * Runs one decode job at a time on a worker and hands results back through a single slot.
 * request() and cancel() change the shared state under its mutex and wake loop(), which takes the
 * pending job and calls run() with the mutex released. run() gives its pixels to publish(), which
 * fills the slot and calls ready; takeReady() empties it.
 */
#include "viewers/zoom_loader.h"

#include <algorithm>
#include <cmath>

#include "viewers/image_turn.h"

namespace {

constexpr double kSame = 1e-6;

}  // namespace

ZoomLoader::ZoomLoader(std::function<void()> ready)
    : s_(std::make_shared<State>()), worker_(startJobWorker(s_, std::move(ready))) {}

ZoomLoader::~ZoomLoader() { stopJobWorker(*s_, worker_); }

void ZoomLoader::request(const ZoomJob& job) {
    {
        std::lock_guard lock(s_->mutex);
        // A result not yet fetched belongs to an older request, so it goes before the new job is
        // set.
        s_->done.reset();
        if (s_->running) s_->cancel = true;
        s_->pending = job;
    }
    s_->changed.notify_all();
}

std::optional<ZoomResult> ZoomLoader::takeReady() {
    std::lock_guard lock(s_->mutex);
    std::optional<ZoomResult> r = std::move(s_->done);
    // Moving out of an optional leaves it engaged, so the reset is what empties the slot.
    s_->done.reset();
    return r;
}

void ZoomLoader::waitIdle() {
    std::unique_lock lock(s_->mutex);
    s_->changed.wait(lock, [&] { return !s_->running && !s_->pending; });
}

void ZoomLoader::cancel() {
    {
        std::lock_guard lock(s_->mutex);
        s_->pending.reset();
        s_->done.reset();
        if (s_->running) s_->cancel = true;
        // The kept picture is the worker's and may be in use without the lock, so the loop drops
        // it between jobs.
        s_->forget = true;
    }
    s_->changed.notify_all();
}

void ZoomLoader::State::publish(ZoomResult r) {
    {
        std::lock_guard lock(mutex);
        // The flag is raised under this same mutex, so a replaced job cannot refill the slot after
        // request() has emptied it.
        if (cancel) return;
        done = std::move(r);
    }
    // The state mutex is free by now, so ready can call takeReady() without a deadlock.
    std::lock_guard readyLock(readyMutex);
    if (ready) ready();
}

void ZoomLoader::State::loop() {
    std::unique_lock lock(mutex);
    for (;;) {
        changed.wait(lock, [&] { return quit || pending.has_value() || forget; });
        if (quit) return;
        if (forget) {
            forget = false;
            kept = ZoomSource();
            keptJob = ZoomJob();
            if (!pending) continue;
        }
        const ZoomJob job = std::move(*pending);
        pending.reset();
        running = true;
        // Cleared under the lock that took the job; a request arriving later raises it again.
        cancel = false;
        lock.unlock();
        run(job);
        lock.lock();
        running = false;
        changed.notify_all();
    }
}

void ZoomLoader::State::run(const ZoomJob& job) {
    const double scale = std::min(job.scale, 1.0);
    // A larger kept picture serves a smaller scale: one kept at 1 answers 0.5 by resampling, but
    // not the reverse.
    const bool keptFits = !kept.empty() && keptJob.path == job.path && keptJob.turns == job.turns &&
                          keptJob.background == job.background && kept.scale >= scale - kSame;
    if (!keptFits) {
        kept = ZoomSource();
        // The part in view first, when it is well under half the picture: a JPEG reads only
        // its rows, and the user looks at it while the rest decodes.
        const int64_t area = int64_t{job.picture.width()} * job.picture.height();
        const int64_t part = int64_t{job.visible.width()} * job.visible.height();
        // For 1920x1080 in view of 6000x4000, twice the part is 4,147,200 against 24,000,000, so
        // the part is read first.
        if (scale >= 1 - kSame && normalTurns(job.turns) == 0 && part > 0 && part * 2 < area) {
            QImage piece;
            const DecodeResult d = decoder.decode(job.path, {}, piece, &cancel, job.visible);
            if (d.ok()) {
                ZoomResult r{job, d, {}, false};
                r.source.image = flattenOnto(std::move(piece), job.background);
                r.source.scale = 1;
                r.source.offset = job.visible.intersected(QRect(QPoint(0, 0), d.shown)).topLeft();
                publish(std::move(r));
            } else if (d.status != DecodeStatus::Unclipped) {
                // Only Unclipped goes on to the whole decode; other failures end the job here.
                publish(ZoomResult{job, d, {}, true});
                return;
            }
            if (cancel) return;
        }
        // The picture before the user's turn, at the scale asked (a JPEG decodes at the
        // nearest of its eighths above it).
        const QSize before = turnedSize(job.picture, -job.turns);
        // Sizes are rounded up, so 1001 pixels at 0.5 ask for 501.
        const QSize ask = scale >= 1 - kSame
                              ? QSize()
                              : QSize(static_cast<int>(std::ceil(before.width() * scale)),
                                      static_cast<int>(std::ceil(before.height() * scale)));
        QImage whole;
        const DecodeResult d = decoder.decode(job.path, ask, whole, &cancel);
        if (!d.ok()) {
            publish(ZoomResult{job, d, {}, true});
            return;
        }
        whole = turnImage(flattenOnto(std::move(whole), job.background), job.turns);
        // Measured from the decoded width, since the decoder may return more pixels than asked.
        kept.scale = job.picture.width() > 0 ? double(whole.width()) / job.picture.width() : 1;
        kept.image = std::move(whole);
        kept.whole = true;
        keptJob = job;
    }
    if (cancel) return;
    ZoomResult r{job, {}, {}, true};
    r.decode.status = DecodeStatus::Ok;
    r.decode.shown = job.picture;
    // A 4000 pixel wide picture kept at 0.375 and wanted at 0.3 shrinks from 1500 to 1200 pixels.
    if (kept.scale > scale + kSame) {
        const QSize size(std::max(1, static_cast<int>(std::lround(job.picture.width() * scale))),
                         std::max(1, static_cast<int>(std::lround(job.picture.height() * scale))));
        if (!resampler.resample(kept.image, size, r.source.image, &cancel)) return;
        r.source.scale = scale;
    } else {
        r.source.image = kept.image;
        r.source.scale = kept.scale;
    }
    r.source.whole = true;
    publish(std::move(r));
}
