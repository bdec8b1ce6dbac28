// The image viewer's zoom and pan: the view is arithmetic (zoom_view.h), the pixels come from
// the zoom worker, and every change is one paint of what is held.
#include <cmath>

#include "app/image_viewer_pane.h"
#include "viewers/viewer_painter.h"

namespace {

// One key press pans an eighth of the surface.
constexpr int kPanParts = 8;

}  // namespace

bool ImageViewerPane::ctrlWheelZoomOn() const { return env_.settings.ctrlWheelZoomOn(); }

ImageFit ImageViewerPane::imageFit() const {
    return env_.settings.smallImagesUnscaledOn() ? ImageFit::ShrinkOnly : ImageFit::Always;
}

int ImageViewerPane::turnsOf(const std::string& path) const {
    const auto it = turns_.find(path);
    return it == turns_.end() ? 0 : it->second;
}

double ImageViewerPane::zoomScale() const {
    if (zoom_) return zoom_->scale;
    if (!shown_ || shown_->picture.isEmpty()) return 1.0;
    return fitScale(shown_->picture, ImageViewer->image().size(), shown_->fit);
}

// Ends everything that belongs to the picture on show, before another takes its place or the
// viewer closes. Clearing armedDelete_ makes the next Delete ask again; emptying source_ and
// cancelling the worker keep the old picture's zoomed pixels out of the next view.
void ImageViewerPane::dropShown() {
    stopAnimation();
    dragFrom_.reset();
    armedDelete_.clear();
    zoom_.reset();
    source_ = ZoomSource();
    zoomLoader_->cancel();
    if (shown_) preloader_->recycle(std::move(shown_->fitted));
    shown_.reset();
}

// Turns the pointer into the surface's own pixels: at a device pixel ratio of 2, the point (100,
// 50) in the widget becomes (200, 100).
QPointF ImageViewerPane::pointerOnSurface() const {
    const QPoint p = ImageViewer->mapFromGlobal(env_.platform.pointerPos());
    if (ImageViewer->rect().contains(p))
        return QPointF(p) * ImageViewer->devicePixelRatioF();  // the picture's pixels
    // A key pressed with the pointer elsewhere zooms around the middle.
    return QPointF(ImageViewer->pixelWidth() / 2.0, ImageViewer->pixelHeight() / 2.0);
}

std::string ImageViewerPane::shownCaption() const {
    if (!shown_ || shown_->caption.empty()) return {};
    if (!zoom_) return shown_->caption;
    return shown_->caption + "   /    " + std::to_string(zoomPercent(zoom_->scale)) + "% ";
}

// Clears the notice first, so a caller that wants one over the picture calls notice() afterwards.
// With nothing on show the painter gets the colours and an empty caption, but no picture.
void ImageViewerPane::paintShown() {
    noticeShown_.clear();
    QImage& surface = ImageViewer->image();
    ViewerPaintInput in;
    in.colorMain = env_.settings.colorMain;
    in.colorMainText = env_.settings.colorMainText;
    in.font = ImageViewer->font();
    in.caption = shownCaption();
    if (!zoom_ || !shown_) {
        if (shown_) {
            const bool frame = animation_ && !animation_->frame.picture.isNull();
            in.picture = frame ? &animation_->frame.picture : &shown_->fitted;
            in.drawn = shown_->drawn;
        }
        paintViewer(surface, in);
    } else {
        // The fitted picture covers the whole image at the fitted scale, so there is something to
        // paint while source_ is still empty. Shown 600 wide from a picture 3000 wide, its scale
        // is 0.2.
        ZoomSource preview;
        preview.image = shown_->fitted;
        preview.scale = shown_->picture.width() > 0
                            ? double(shown_->fitted.width()) / shown_->picture.width()
                            : 0;
        preview.whole = true;
        paintZoomed(surface, *zoom_, source_, preview, in);
    }
    ImageViewer->update();
}

void ImageViewerPane::requestZoomPixels() {
    if (!zoom_ || !shown_) return;
    // Above 1:1 the file has no finer pixels to give: a view at 2.5 asks for 1.0, one at 0.4 asks
    // for 0.4.
    const double wanted = std::min(zoom_->scale, 1.0);
    // Pixels at the scale in view, or the 1:1 ones for a larger view, are all it needs.
    if (source_.whole && std::abs(source_.scale - wanted) < 1e-6) return;
    ZoomJob job;
    job.path = shown_->path;
    job.picture = shown_->picture;
    job.turns = shown_->turns;
    job.scale = wanted;
    job.visible = visiblePart(*zoom_).toAlignedRect();
    job.background = env_.settings.colorMain;
    zoomLoader_->request(job);
}

// The path alone would not tell a stale result, since turning a picture keeps its path; hence the
// turns are compared too. The scale is not: source_ carries its own, and requestZoomPixels()
// checks it.
void ImageViewerPane::showArrivedZoom() {
    std::optional<ZoomResult> r = zoomLoader_->takeReady();
    if (!r || !shown_ || r->job.path != shown_->path || r->job.turns != shown_->turns) return;
    if (!r->decode.ok()) {
        if (!r->decode.reason.empty()) notice(r->decode.reason);
        return;
    }
    // A part in view never replaces a whole picture already held at that scale.
    if (!r->source.whole && source_.whole && std::abs(source_.scale - r->source.scale) < 1e-6)
        return;
    // Kept even when the view went back to fitted meanwhile, so zooming in again at that scale
    // needs no new request if the picture is whole.
    source_ = std::move(r->source);
    if (zoom_) paintShown();
}

void ImageViewerPane::toggleZoom(QPointF at) {
    if (!shown_ || shown_->picture.isEmpty()) return;
    if (zoom_) {
        zoom_.reset();
        paintShown();
        animationTick();
        return;
    }
    const QSize surface = ImageViewer->image().size();
    const ZoomView fit = fittedView(shown_->picture, surface, shown_->fit);
    double to = 1.0;
    // A small picture shown 1:1 already goes to the size that fills the surface instead, so
    // Z still switches between the two sizes worth seeing.
    if (shown_->fit == ImageFit::ShrinkOnly && std::abs(fit.scale - 1.0) < 1e-9) {
        to = fitScale(shown_->picture, surface, ImageFit::Always);
        if (std::abs(to - 1.0) < 1e-9) return;  // the surface's very size: one view only
    }
    zoom_ = zoomAround(fit, to, at);
    requestZoomPixels();
    paintShown();
}

void ImageViewerPane::zoomBy(int direction, QPointF at) {
    if (!shown_ || shown_->picture.isEmpty()) return;
    const QSize surface = ImageViewer->image().size();
    const ZoomView from = zoom_ ? *zoom_ : fittedView(shown_->picture, surface, shown_->fit);
    const double fit = fitScale(shown_->picture, surface, shown_->fit);
    const double to = zoomStep(from.scale, direction, fit);
    if (std::abs(to - fit) < 1e-9) {
        // Back at the fitted size is the fitted view itself, caption and all.
        zoom_.reset();
    } else {
        zoom_ = zoomAround(from, to, at);
        requestZoomPixels();
    }
    paintShown();
    if (!zoom_) animationTick();
}

void ImageViewerPane::panBy(QPointF delta) {
    if (!zoom_) return;
    // The leading :: reaches the free function, which this member of the same name hides. A move
    // that leaves the view as it was is not painted.
    const ZoomView moved = ::panBy(*zoom_, delta);
    if (moved == *zoom_) return;
    zoom_ = moved;
    paintShown();
}

void ImageViewerPane::ImageViewerCtrlWheel(int delta, QPoint pos) {
    // Cleared even when delta is 0, so that releasing Ctrl after a wheel event does not count as
    // Ctrl pressed alone.
    ctrlAlone_ = false;
    if (delta != 0) zoomBy(delta > 0 ? +1 : -1, QPointF(pos));
}

// A move without the left button held ends the drag. Otherwise each move pans by the distance
// since the last one: from (100, 80) to (110, 75) is (10, -5). If dragFrom_ did not move along,
// the earlier distance would be added again each time.
void ImageViewerPane::mouseMoved(Qt::MouseButtons buttons, QPoint pos) {
    if (!dragFrom_ || !buttons.testFlag(Qt::LeftButton)) {
        dragFrom_.reset();
        return;
    }
    const QPoint delta = pos - *dragFrom_;
    dragFrom_ = pos;
    panBy(QPointF(delta));
}

bool ImageViewerPane::ViewerKeyDown(int key, Qt::KeyboardModifiers mods) {
    if (isHidden()) return false;
    // For a surface of 632 x 428 the steps are 79 and 53 pixels; the minimum of 1 keeps a surface
    // under 8 pixels from giving a step of 0.
    const int stepX = std::max(1, ImageViewer->pixelWidth() / kPanParts);
    const int stepY = std::max(1, ImageViewer->pixelHeight() / kPanParts);
    switch (viewerKey(key, mods.testFlag(Qt::AltModifier), zoom_.has_value())) {
        case ViewerKey::None:
            return false;
        case ViewerKey::ToggleZoom:
            toggleZoom(pointerOnSurface());
            return true;
        case ViewerKey::ZoomIn:
            zoomBy(+1, pointerOnSurface());
            return true;
        case ViewerKey::ZoomOut:
            zoomBy(-1, pointerOnSurface());
            return true;
        // Panning left shows more of the left: the picture moves right.
        case ViewerKey::PanLeft:
            panBy(QPointF(stepX, 0));
            return true;
        case ViewerKey::PanRight:
            panBy(QPointF(-stepX, 0));
            return true;
        case ViewerKey::PanUp:
            panBy(QPointF(0, stepY));
            return true;
        case ViewerKey::PanDown:
            panBy(QPointF(0, -stepY));
            return true;
        case ViewerKey::TurnLeft:
            turnBy(-1);
            return true;
        case ViewerKey::TurnRight:
            turnBy(+1);
            return true;
        case ViewerKey::SaveTurn:
            saveTurn();
            return true;
        case ViewerKey::PlayPause:
            toggleAnimationPause();
            return true;
        case ViewerKey::NextFrame:
            stepAnimationFrame();
            return true;
        // Deleting and undoing reach the explorer's file operations: the window's work.
        case ViewerKey::Delete:
        case ViewerKey::Undo:
            return false;
    }
    return false;
}
