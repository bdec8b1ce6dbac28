#pragma once

#include <cstdint>

// The timing of an animation apart from any clock: the caller says what time it is (in
// milliseconds on one steady scale), so a test steps time by hand. One frame goes on show per
// call of shown(); a frame shown a little late takes its lateness off the next one, so the
// animation keeps its pace, while one that came more than a frame late (its decode was slow)
// starts the count afresh rather than rushing the frames after it.
class FramePlayer {
public:
    // The file's delay as shown: browsers show frames of under 20 ms for 100 ms, and files
    // count on it; without that a "0" delay would spin.
    static int shownDelay(int fileDelayMs);

    // The first frame is on show from now, for fileDelayMs.
    void start(int fileDelayMs, int64_t now);
    // Whether the next frame should be on show at now.
    bool due(int64_t now) const { return started_ && !paused_ && now >= due_; }
    // The next frame went on show at now, for fileDelayMs.
    void shown(int fileDelayMs, int64_t now);
    // Milliseconds from now until the next frame is due; 0 when it is due already, -1 when
    // paused or not started.
    int64_t wait(int64_t now) const;

    // A pause keeps what was left of the frame's time, to give it back on resuming.
    void pause(int64_t now);
    void resume(int64_t now);
    bool paused() const { return paused_; }
    bool started() const { return started_; }

private:
    bool started_ = false;
    bool paused_ = false;
    int64_t due_ = 0;   // when the frame on show ends
    int64_t left_ = 0;  // of the frame's time, while paused
};
