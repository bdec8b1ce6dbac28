/*
 * Keeps one deadline, the end of the frame on show, and moves it on by the next delay; a pause
 * trades it for the time left.
 */
#include "viewers/frame_player.h"

#include <algorithm>

int FramePlayer::shownDelay(int fileDelayMs) { return fileDelayMs < 20 ? 100 : fileDelayMs; }

void FramePlayer::start(int fileDelayMs, int64_t now) {
    started_ = true;
    paused_ = false;
    due_ = now + shownDelay(fileDelayMs);
}

void FramePlayer::shown(int fileDelayMs, int64_t now) {
    const int delay = shownDelay(fileDelayMs);
    if (!started_) {
        start(fileDelayMs, now);
        return;
    }
    // Stepped by hand while paused: the frame gets its whole time once playing again.
    if (paused_) {
        left_ = delay;
        return;
    }
    // With delay 100 and due_ 1000, a frame shown at 1030 ends at 1100, but one shown at 1150 ends
    // at 1250.
    due_ = now - due_ > delay ? now + delay : due_ + delay;
}

int64_t FramePlayer::wait(int64_t now) const {
    if (!started_ || paused_) return -1;
    return std::max<int64_t>(0, due_ - now);
}

void FramePlayer::pause(int64_t now) {
    if (!started_ || paused_) return;
    paused_ = true;
    // An overdue frame keeps 0, so the next is due at once on resuming.
    left_ = std::max<int64_t>(0, due_ - now);
}

void FramePlayer::resume(int64_t now) {
    if (!started_ || !paused_) return;
    paused_ = false;
    due_ = now + left_;
}
