// The image viewer's animations: frames are decoded on the animation worker and put on show
// by the platform's clock (frame_player.h), so the window tests step them by hand.
#include <algorithm>

#include "app/image_viewer_pane.h"
#include "base/message.h"

int64_t ImageViewerPane::clockMs() const { return env_.platform.now().toMSecsSinceEpoch(); }

void ImageViewerPane::startAnimation(const ViewResult& r) {
    if (r.drawn.isEmpty()) return;
    animation_.emplace();
    // The first frame is on show already, from the preloader; the worker starts the clock
    // with its delay and then brings the others.
    animator_->request(AnimationJob{r.job.path, r.drawn.size(), r.job.background, r.job.turns});
}

void ImageViewerPane::stopAnimation() {
    if (!animation_) return;
    animation_.reset();
    animator_->cancel();
    frameTimer_->stop();
}

void ImageViewerPane::animationTick() {
    if (!animation_ || animation_->over || isHidden()) return;
    Animation& a = *animation_;
    const int64_t now = clockMs();
    if (!a.player.started()) {
        std::optional<AnimationFrame> first = animator_->takeFrame();
        if (!first) {
            a.over = animator_->ended();
            return;
        }
        a.player.start(first->delayMs, now);
        // The same pixels as the preloader's picture on show: no paint.
        a.frame = std::move(*first);
    } else if (!zoom_ && (a.player.due(now) || a.stepWanted)) {
        if (std::optional<AnimationFrame> f = animator_->takeFrame()) {
            a.stepWanted = false;
            a.player.shown(f->delayMs, now);
            a.frame = std::move(*f);
            // A notice stays over the frames until the user does something, as over a still.
            const std::string said = noticeShown_;
            paintShown();
            if (!said.empty()) notice(said);
        } else if (animator_->ended()) {
            // Played out: the last frame stays.
            a.over = true;
            frameTimer_->stop();
            if (const std::string why = animator_->failure(); !why.empty()) notice(why);
            return;
        }
    }
    // Zoomed, paused or waiting for the worker: the next decoded frame or key calls again.
    if (zoom_ || a.player.paused() || a.player.due(now)) {
        frameTimer_->stop();
        return;
    }
    const int64_t wait = a.player.wait(now);
    frameTimer_->start(static_cast<int>(std::clamp<int64_t>(wait, 0, 3'600'000)));
}

void ImageViewerPane::toggleAnimationPause() {
    if (!animation_ || animation_->over) return;
    Animation& a = *animation_;
    const int64_t now = clockMs();
    if (a.player.paused()) {
        a.player.resume(now);
        paintShown();
        animationTick();
        return;
    }
    a.player.pause(now);
    frameTimer_->stop();
    notice(msg("viewer-animation-paused", "Paused: Space plays on, . shows the next frame"));
}

void ImageViewerPane::stepAnimationFrame() {
    if (!animation_ || animation_->over || zoom_) return;
    Animation& a = *animation_;
    a.player.pause(clockMs());
    a.stepWanted = true;
    animationTick();
}
