/*
 * Runs one animation job at a time on a worker thread and hands its frames to the caller through a
 * short queue. request() and cancel() change the shared State under its mutex and signal changed.
 * loop() takes the pending job, play() decodes, turns, flattens and resamples its frames, and
 * push() queues them. A raised cancel flag makes play() unwind; loop() lowers it again when it
 * takes the next job.
 */
#include "viewers/animation_loader.h"

#include <vector>

#include "base/message.h"
#include "viewers/image_decoder.h"
#include "viewers/image_turn.h"

AnimationLoader::AnimationLoader(std::function<void()> ready)
    : s_(std::make_shared<State>()), worker_(startJobWorker(s_, std::move(ready))) {}

AnimationLoader::~AnimationLoader() { stopJobWorker(*s_, worker_); }

void AnimationLoader::request(const AnimationJob& job) {
    {
        std::lock_guard lock(s_->mutex);
        // The flag goes up and the old frames go out under one lock. push() tests the flag under
        // the same lock, so it cannot slip a frame of the old job in behind them.
        if (s_->running) s_->cancel = true;
        s_->pending = job;
        s_->frames.clear();
        s_->failure.clear();
        s_->finished = false;
    }
    s_->changed.notify_all();
}

std::optional<AnimationFrame> AnimationLoader::takeFrame() {
    std::optional<AnimationFrame> f;
    {
        std::lock_guard lock(s_->mutex);
        if (s_->frames.empty()) return std::nullopt;
        f = std::move(s_->frames.front());
        s_->frames.pop_front();
    }
    // Room for the worker to decode the next one.
    s_->changed.notify_all();
    return f;
}

bool AnimationLoader::ended() const {
    std::lock_guard lock(s_->mutex);
    return s_->finished && s_->frames.empty();
}

std::string AnimationLoader::failure() const {
    std::lock_guard lock(s_->mutex);
    return s_->failure;
}

void AnimationLoader::waitFrame() {
    std::unique_lock lock(s_->mutex);
    s_->changed.wait(lock, [&] { return !s_->frames.empty() || s_->finished; });
}

void AnimationLoader::cancel() {
    {
        std::lock_guard lock(s_->mutex);
        s_->pending.reset();
        if (s_->running) s_->cancel = true;
        s_->frames.clear();
        // loop() does not mark a cancelled job finished, so it is done here; otherwise ended()
        // would stay false.
        s_->finished = true;
    }
    s_->changed.notify_all();
}

void AnimationLoader::State::loop() {
    std::unique_lock lock(mutex);
    for (;;) {
        changed.wait(lock, [&] { return quit || pending.has_value(); });
        if (quit) return;
        const AnimationJob job = std::move(*pending);
        pending.reset();
        // Set in the same locked step that takes the job, so a request() arriving after the unlock
        // sees running and raises cancel again.
        running = true;
        cancel = false;
        lock.unlock();

        play(job);

        lock.lock();
        running = false;
        // After a cancel, finished already holds the right value: true from cancel(), or false
        // from a request() whose job is still pending.
        if (!cancel) finished = true;
        changed.notify_all();
        lock.unlock();
        // Called unlocked because ready may call takeFrame(), which locks the same mutex.
        report();
        lock.lock();
    }
}

void AnimationLoader::State::report() {
    std::lock_guard readyLock(readyMutex);
    if (ready) ready();
}

void AnimationLoader::State::fail(std::string why) {
    std::lock_guard lock(mutex);
    // A cancelled job stays silent, or its error would pass for that of the job that replaced it.
    if (!cancel) failure = std::move(why);
}

bool AnimationLoader::State::push(AnimationFrame frame) {
    {
        std::unique_lock lock(mutex);
        // Blocks while kAhead frames wait to be taken, which bounds the memory; false tells play()
        // to give up the job.
        changed.wait(lock, [&] { return cancel || quit || frames.size() < kAhead; });
        if (cancel || quit) return false;
        frames.push_back(std::move(frame));
        changed.notify_all();
    }
    report();
    return true;
}

void AnimationLoader::State::play(const AnimationJob& job) {
    if (job.fit.isEmpty()) return;
    std::vector<AnimationFrame> kept;
    const int64_t keepAtMost = keptBytes.load();
    int64_t bytes = 0;
    bool keepAll = true;
    int loops = 0;
    for (int pass = 0;; ++pass) {
        if (pass > 0 && keepAll) {
            for (const AnimationFrame& f : kept)
                if (!push(f)) return;
        } else {
            FrameReader reader(job.path, &cancel);
            if (!reader.failure().empty()) {
                fail(reader.failure());
                return;
            }
            if (pass == 0) loops = reader.loopCount();
            QImage raw;
            int delay = 0, index = 0;
            while (reader.next(raw, delay)) {
                AnimationFrame f;
                f.delayMs = delay;
                f.index = index++;
                const QImage flat =
                    turnImage(flattenOnto(std::move(raw), job.background), job.turns);
                raw = QImage();
                if (!resampler.resample(flat, job.fit, f.picture, &cancel)) return;
                if (pass == 0 && keepAll) {
                    bytes += f.picture.sizeInBytes();
                    // With the default budget of 201,326,592 bytes and frames of 1,920,000 bytes,
                    // 104 frames are kept; the 105th passes the budget, empties kept and makes
                    // later passes read the file again.
                    keepAll = bytes <= keepAtMost;
                    if (keepAll)
                        kept.push_back(f);
                    else
                        kept.clear();
                }
                if (!push(std::move(f))) return;
            }
            // A cancelled read also ends the loop above, so this comes before a missing frame is
            // taken for a broken file.
            if (cancel) return;
            // A still picture has nothing to play; a file gone since has nothing to loop.
            if (index <= 1) {
                if (index == 0)
                    fail(msg("animation-unreadable", "Cannot read the frames of this animation"));
                return;
            }
        }
        // loops counts the repeats after the first pass: 0 plays once, 2 plays passes 0, 1 and 2,
        // and a negative count goes on until push() returns false.
        if (loops >= 0 && pass >= loops) return;
    }
}
