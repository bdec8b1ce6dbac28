// The image viewer pane: pictures are decoded on the preloader's worker (the next one in the
// stepping direction ahead of time) and come back to this thread to be painted.
#include "app/image_viewer_pane.h"

#include "base/file_types.h"
#include "base/message.h"
#include "base/path_parts.h"
#include "browser/link_painter.h"
#include "explorer/size_text.h"
#include "viewers/image_viewer.h"
#include "viewers/viewer_painter.h"

// The three workers share one pattern: each gets a callback that only posts a queued call to this
// object, so that results are taken and painted on this thread. The posted call carries no result;
// its handler fetches it and has to cope with finding none.
ImageViewerPane::ImageViewerPane(QWidget* parent, PaneEnv& env, ExplorerModel& folder)
    : Panel(parent, "PanelImageViewer", 632, 428), env_(env), folder_(folder) {
    ImageViewer = new ImageSurface(this, "ImageViewer", 632, 428);
    dock(ImageViewer, Dock::Fill);

    applyImageBudgetFromMemory();
    // The worker reports from its own thread; the picture is painted on ours.
    preloader_ = std::make_unique<ImagePreloader>([this] {
        QMetaObject::invokeMethod(
            this, [this] { showArrivedImage(); }, Qt::QueuedConnection);
    });
    // Restarted by each ShowImage() and stopped once the picture is taken or the viewer closes, so
    // the message appears only when a decode takes longer than 300 ms.
    slowDecode_ = new QTimer(this);
    slowDecode_->setSingleShot(true);
    slowDecode_->setInterval(300);
    connect(slowDecode_, &QTimer::timeout, this, [this] {
        if (wanted_ && !isHidden())
            notice(msg("loading", "Loading {name}",
                       {{"name", std::string(pathparts::nameOf(wanted_->path))}}));
    });

    zoomLoader_ = std::make_unique<ZoomLoader>([this] {
        QMetaObject::invokeMethod(
            this, [this] { showArrivedZoom(); }, Qt::QueuedConnection);
    });
    animator_ = std::make_unique<AnimationLoader>([this] {
        QMetaObject::invokeMethod(
            this, [this] { animationTick(); }, Qt::QueuedConnection);
    });
    frameTimer_ = new QTimer(this);
    frameTimer_->setSingleShot(true);
    connect(frameTimer_, &QTimer::timeout, this, [this] { animationTick(); });

    connect(ImageViewer, &ImageSurface::mouseDown, this,
            [this](Qt::MouseButton b, Qt::KeyboardModifiers m, QPoint pos) {
                ImageViewerMouseDown(b, m, pos.x(), pos.y());
            });
    connect(ImageViewer, &ImageSurface::mouseMove, this,
            [this](Qt::MouseButtons b, Qt::KeyboardModifiers, QPoint pos) { mouseMoved(b, pos); });
    connect(ImageViewer, &ImageSurface::wheel, this,
            [this](int delta, Qt::KeyboardModifiers m, QPoint pos) {
                if (m.testFlag(Qt::ControlModifier) && ctrlWheelZoomOn()) {
                    ImageViewerCtrlWheel(delta, pos);
                    return;
                }
                ImageViewerMouseWheel(delta);
            });
}

// The workers go first: they may still post a report to this object.
ImageViewerPane::~ImageViewerPane() {
    preloader_.reset();
    zoomLoader_.reset();
    animator_.reset();
}

void ImageViewerPane::applyTheme() {
    ImageViewer->setBitmapSize(env_.theme.viewerBitmapWidth, env_.theme.viewerBitmapHeight);
}

void ImageViewerPane::notice(const std::string& message) {
    // Remembered because the banner goes straight into the surface's pixels: the next paintShown()
    // paints over it and clears this text, and animationTick() reads it beforehand to put the
    // notice back over a new frame.
    noticeShown_ = message;
    paintNoticeBanner(ImageViewer->image(), ImageViewer->pixelWidth(), ImageViewer->pixelHeight(),
                      message, folder_.rowHeight, env_.font, env_.settings);
    ImageViewer->update();
}

// --- showing -----------------------------------------------------------------------------

void ImageViewerPane::OpenImageViewer(const std::string& path) {
    emit wantsWorkArea();
    show();
    raise();
    ShowImage(path, ImageViewer->pixelWidth(), ImageViewer->pixelHeight());
}

void ImageViewerPane::ShowImage(const std::string& path, int width, int height) {
    // The animation on show stops painting over the picture on its way.
    stopAnimation();
    noticeShown_.clear();
    ImageViewer->image().fill(QColor::fromRgb(env_.settings.colorMain));
    ImageViewer->update();
    const ViewJob job{path, QSize(width, height), env_.settings.colorMain, turnsOf(path),
                      imageFit()};
    wanted_ = job;
    preloader_->request(job);
    slowDecode_->start();
    // A picture decoded ahead is painted now, not one event later.
    showArrivedImage();
}

void ImageViewerPane::showArrivedImage() {
    if (!wanted_) return;
    std::optional<ViewResult> r = preloader_->takeReady(*wanted_);
    if (!r) return;
    wanted_.reset();
    slowDecode_->stop();
    if (isHidden()) return;

    const int index = folder_.filesIndex;
    // Each picture opens fitted; the one before lets go of its zoomed pixels.
    dropShown();
    Shown shown;
    shown.path = r->job.path;
    shown.turns = r->job.turns;
    shown.fit = r->job.fit;
    shown.drawn = r->drawn;
    if (r->decode.ok()) shown.picture = r->decode.shown;
    if (index >= 0 && r->decode.ok()) {
        const FilesEntry e = folder_.files.entry(index);
        CaptionFacts facts{r->job.path,
                           r->decode.shown.width(),
                           r->decode.shown.height(),
                           sizeText(e.size),
                           e.time,
                           index,
                           folder_.files.count()};
        shown.caption = imageCaption(facts, env_.platform.now());
    }
    shown.fitted = std::move(r->picture);
    shown_ = std::move(shown);
    paintShown();
    if (r->decode.animated) startAnimation(*r);
    // What keeps a picture from showing is said over the background: a file that cannot be
    // opened (a named pipe, a folder, no permission) or that went meanwhile, one this machine
    // cannot hold, one of a kind no installed plugin reads. A broken one shows the background.
    switch (r->decode.status) {
        case DecodeStatus::Missing:
        case DecodeStatus::Unreadable:
        case DecodeStatus::TooLarge:
        case DecodeStatus::NoReader:
            notice(r->decode.reason);
            break;
        default:
            break;
    }
    if (!afterNotice_.empty()) {
        notice(afterNotice_);
        afterNotice_.clear();
    }

    // The next picture in the stepping direction, decoded while this one is looked at.
    StepList list{folder_.files.count(),
                  index,
                  [this](int i) { return isImagePath(folder_.files.entry(i).path); },
                  {}};
    if (const std::optional<int> next = peekImage(list, direction_); next && *next != index) {
        std::string nextPath(folder_.files.entry(*next).path);
        const int turns = turnsOf(nextPath);
        preloader_->request(
            ViewJob{std::move(nextPath), r->job.surface, r->job.background, turns, r->job.fit});
    }
}

void ImageViewerPane::closeViewer() {
    hide();
    // No picture is wanted any more.
    wanted_.reset();
    slowDecode_->stop();
    preloader_->cancel();
    // Zoom, animation and a half-confirmed delete end here, while turns_ stays: a picture turned
    // earlier opens turned again.
    dropShown();
    emit closed();
    ImageViewer->image().fill(QColor::fromRgb(env_.settings.colorMain));
    ImageViewer->update();
}

// The order follows the dependencies: an arriving picture drops the zoom and may start an
// animation, so it is settled before the zoom pixels and the frame are waited for. One call
// advances an animation by at most one frame.
void ImageViewerPane::finishImageWork() {
    if (wanted_ && preloader_->waitFor(*wanted_)) showArrivedImage();
    zoomLoader_->waitIdle();
    showArrivedZoom();
    if (animation_ && !animation_->over) {
        animator_->waitFrame();
        animationTick();
    }
}

// --- stepping ----------------------------------------------------------------------------

void ImageViewerPane::stepImages(int direction) {
    if (!folderShown()) return;
    // Stored before the step, as the arrival of the new picture uses it to choose what to decode
    // ahead.
    direction_ = direction;
    StepList list{folder_.files.count(), folder_.filesIndex,
                  [this](int i) { return isImagePath(folder_.files.entry(i).path); },
                  [this](int i) { folder_.selectEntry(i); }};
    if (stepImage(list, direction)) OpenImageViewer(folder_.filesSelected);
}

void ImageViewerPane::NextImage() { stepImages(+1); }
void ImageViewerPane::PreviousImage() { stepImages(-1); }

void ImageViewerPane::RandomImage() {
    if (!folderShown()) return;
    StepList list{folder_.files.count(), folder_.filesIndex,
                  [this](int i) { return isImagePath(folder_.files.entry(i).path); },
                  [this](int i) { folder_.selectEntry(i); }};
    if (randomImage(list, [this] { return env_.platform.random(); }))
        OpenImageViewer(folder_.filesSelected);
}

// What a press means depends on the button and on where it lands on the surface. In the zoomed
// view a left press that would step or pick at random starts a drag instead, and mouseMoved() does
// the panning from dragFrom_.
void ImageViewerPane::ImageViewerMouseDown(Qt::MouseButton b, Qt::KeyboardModifiers, int x, int y) {
    const ViewerAction action = viewerMouseDown(b, x, y, ImageViewer->pixelWidth());
    // Over a zoomed picture the left button grabs it; the close corner still closes.
    if (zoom_ && b == Qt::LeftButton && action != ViewerAction::Close) {
        dragFrom_ = QPoint(x, y);
        return;
    }
    switch (action) {
        case ViewerAction::Close:
            emit closeRequested();
            return;
        case ViewerAction::Random:
            RandomImage();
            return;
        case ViewerAction::Previous:
            PreviousImage();
            return;
        case ViewerAction::Next:
            NextImage();
            return;
        case ViewerAction::None:
            return;
    }
}

void ImageViewerPane::ImageViewerMouseWheel(int delta) {
    switch (viewerWheel(delta)) {
        case ViewerAction::Previous:
            PreviousImage();
            return;
        case ViewerAction::Next:
            NextImage();
            return;
        default:
            return;
    }
}
