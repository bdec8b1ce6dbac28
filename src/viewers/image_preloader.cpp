#include "viewers/image_preloader.h"

#include "viewers/image_viewer.h"

ImagePreloader::ImagePreloader(std::function<void()> ready) : ready_(std::move(ready)) {
    worker_ = std::thread([this] { loop(); });
}

ImagePreloader::~ImagePreloader() {
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
        pending_.reset();
        cancel_ = true;
    }
    changed_.notify_all();
    worker_.join();
}

void ImagePreloader::request(const ViewJob& job) {
    {
        std::lock_guard lock(mutex_);
        if (done_ && done_->job == job) return;
        if (running_ == job && !cancel_ && !pending_) return;
        if (pending_ == job) return;
        if (done_) {
            spare_ = std::move(done_->picture);
            done_.reset();
        }
        if (running_) cancel_ = true;
        pending_ = job;
    }
    changed_.notify_all();
}

std::optional<ViewResult> ImagePreloader::take(const ViewJob& job) {
    std::unique_lock lock(mutex_);
    for (;;) {
        if (done_ && done_->job == job) {
            std::optional<ViewResult> r = std::move(done_);
            done_.reset();
            return r;
        }
        const bool coming = pending_ == job || (running_ == job && !cancel_);
        if (!coming) return std::nullopt;
        changed_.wait(lock);
    }
}

bool ImagePreloader::waitFor(const ViewJob& job) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return !(pending_ == job || (running_ == job && !cancel_)); });
    return done_ && done_->job == job;
}

std::optional<ViewResult> ImagePreloader::takeReady(const ViewJob& job) {
    std::lock_guard lock(mutex_);
    if (!done_ || !(done_->job == job)) return std::nullopt;
    std::optional<ViewResult> r = std::move(done_);
    done_.reset();
    return r;
}

void ImagePreloader::cancel() {
    std::lock_guard lock(mutex_);
    pending_.reset();
    if (running_) cancel_ = true;
    if (done_) {
        spare_ = std::move(done_->picture);
        done_.reset();
    }
}

void ImagePreloader::recycle(QImage picture) {
    std::lock_guard lock(mutex_);
    if (spare_.isNull()) spare_ = std::move(picture);
}

bool ImagePreloader::busy() const {
    std::lock_guard lock(mutex_);
    return pending_.has_value() || running_.has_value();
}

void ImagePreloader::loop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] { return quit_ || pending_.has_value(); });
        if (quit_) return;
        ViewResult result;
        result.job = std::move(*pending_);
        pending_.reset();
        running_ = result.job;
        cancel_ = false;
        result.picture = std::move(spare_);
        spare_ = QImage();
        lock.unlock();

        result.decode = decoder_.decodeFit(result.job.path, result.job.surface,
                                           result.job.background, result.picture, &cancel_);
        if (result.decode.ok() && !result.picture.isNull()) {
            const QRect fit = fitImage(result.decode.shown.width(), result.decode.shown.height(),
                                       result.job.surface.width(), result.job.surface.height());
            result.drawn = fit;
        } else {
            if (!result.picture.isNull()) {
                lock.lock();
                spare_ = std::move(result.picture);
                lock.unlock();
            }
            result.picture = QImage();
        }

        lock.lock();
        const bool kept = !cancel_;
        running_.reset();
        if (kept) {
            done_ = std::move(result);
        } else if (!result.picture.isNull() && spare_.isNull()) {
            spare_ = std::move(result.picture);
        }
        changed_.notify_all();
        if (kept && ready_) {
            lock.unlock();
            ready_();
            lock.lock();
        }
    }
}
