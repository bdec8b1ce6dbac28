#pragma once

#include <QImage>
#include <QSize>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "io/leavable_thread.h"
#include "viewers/resample.h"

// An animation to play: the frames of path, turned by turns, each on the background and
// resampled to fit, the size of the first frame as the viewer drew it.
struct AnimationJob {
    std::string path;
    QSize fit;
    QRgb background = 0;
    int turns = 0;
    bool operator==(const AnimationJob&) const = default;
};

struct AnimationFrame {
    QImage picture;
    int delayMs = 0;  // as the file says; FramePlayer decides how long it shows
    int index = 0;    // in the file, from 0
};

// Decodes the frames of an animation on a worker thread, in playing order: the file's frames,
// then again as often as the file loops. A few frames are decoded ahead of the one on show;
// an animation whose fitted frames fit in a modest budget is decoded once and its loops come
// from memory, a longer one is read again for each loop, so memory stays bounded however long
// the file. Asking for another animation, or cancelling, drops the frames in hand.
class AnimationLoader {
public:
    // ready runs on the worker thread after each frame and at the end, never after the
    // loader is gone.
    explicit AnimationLoader(std::function<void()> ready = {});
    ~AnimationLoader();
    AnimationLoader(const AnimationLoader&) = delete;
    AnimationLoader& operator=(const AnimationLoader&) = delete;

    void request(const AnimationJob& job);
    // The next frame in playing order, once it is decoded.
    std::optional<AnimationFrame> takeFrame();
    // No frame is waiting and none will come: played out, failed or cancelled.
    bool ended() const;
    // Why the frames stopped early; empty when they did not.
    std::string failure() const;
    // Waits until a frame is there to take or none will come; for tests.
    void waitFrame();
    void cancel();

    // Frames decoded ahead of the one taken last, and the bytes of fitted frames kept for
    // the loops.
    static constexpr size_t kAhead = 3;
    static constexpr int64_t kKeptBytes = int64_t{192} << 20;
    // For the jobs requested after it; tests.
    void setKeptBytes(int64_t bytes) { s_->keptBytes = bytes; }

private:
    struct State {
        std::mutex readyMutex;
        std::function<void()> ready;
        mutable std::mutex mutex;
        std::condition_variable changed;
        std::optional<AnimationJob> pending;
        bool running = false;
        bool finished = true;  // the job in hand sends no more frames
        std::deque<AnimationFrame> frames;
        std::string failure;
        std::atomic<bool> cancel{false};
        std::atomic<int64_t> keptBytes{kKeptBytes};
        bool quit = false;
        Resampler resampler;  // worker only

        void loop();
        void play(const AnimationJob& job);
        bool push(AnimationFrame frame);
        void fail(std::string why);
        void report();
    };
    std::shared_ptr<State> s_;
    LeavableThread worker_;
};
