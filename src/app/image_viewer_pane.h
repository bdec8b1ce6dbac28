#pragma once

#include <QTimer>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "app/pane.h"
#include "explorer/explorer_model.h"
#include "viewers/animation_loader.h"
#include "viewers/frame_player.h"
#include "viewers/image_preloader.h"
#include "viewers/viewer_keys.h"
#include "viewers/zoom_loader.h"
#include "viewers/zoom_view.h"

// The image viewer: the control PanelImageViewer with its picture ImageViewer, and the
// preloader that decodes pictures on its worker (image_preloader.h), the next one in the
// stepping direction ahead of time. It steps through the images of the folder the explorer
// lists, moving the explorer's selection through its model.
class ImageViewerPane : public Panel {
    Q_OBJECT
public:
    ImageViewerPane(QWidget* parent, PaneEnv& env, ExplorerModel& folder);
    ~ImageViewerPane() override;

    ImageSurface* ImageViewer;

    // Whether the explorer shows the folder; stepping needs it. The window wires it.
    std::function<bool()> folderShown = [] { return false; };

    void applyTheme();
    // A new blank picture of this size, for a window about to take the whole work area.
    void sizePicture(QSize size) { ImageViewer->setBitmapSize(size.width(), size.height()); }

    // Asks for the whole work area, then shows path over it.
    void OpenImageViewer(const std::string& path);
    // Shows path fitted into width x height; the picture is decoded off this thread and
    // painted when it arrives (at once when it was decoded ahead).
    void ShowImage(const std::string& path, int width, int height);
    // Hides the viewer, drops the picture on its way and blanks the picture.
    void closeViewer();
    bool isOpen() const { return !isHidden(); }

    void NextImage();
    void PreviousImage();
    void RandomImage();
    void ImageViewerMouseDown(Qt::MouseButton b, Qt::KeyboardModifiers m, int x, int y);
    void ImageViewerMouseWheel(int delta);
    // Waits for the picture on its way and paints it, as the event loop would; for tests.
    void finishImageWork();

    // The viewer's own keys (viewer_keys.h); true when the key did something here.
    bool ViewerKeyDown(int key, Qt::KeyboardModifiers mods);
    // Fitted <-> 1:1, and one step of the zoom ladder, around a surface point.
    void toggleZoom(QPointF at);
    void zoomBy(int direction, QPointF at);
    // Moves the zoomed picture by a surface distance.
    void panBy(QPointF delta);
    bool zoomed() const { return zoom_.has_value(); }
    // The caption as painted last, the zoom included.
    std::string shownCaption() const;
    // The scale on show: the fitted one when not zoomed.
    double zoomScale() const;
    // Ctrl with the wheel zooms when links.txt switches it on. Ctrl alone still closes the
    // viewer then, but on its release, and only when no wheel turned while it was held.
    bool ctrlWheelZoomOn() const;
    void ImageViewerCtrlWheel(int delta, QPoint pos);
    void ctrlPressed() { ctrlAlone_ = true; }
    void otherKeyPressed() { ctrlAlone_ = false; }
    // Whether the Ctrl just released was pressed alone.
    bool ctrlReleasedAlone() {
        const bool alone = ctrlAlone_;
        ctrlAlone_ = false;
        return alone;
    }
    // Quarter turns clockwise the user gave path in this session.
    int turnsOf(const std::string& path) const;
    // A quarter turn of the picture on show (R +1, L -1), kept for it in this session.
    void turnBy(int quarters);
    // Alt+S: the turn on show written into the JPEG's orientation tag, nothing else changed.
    void saveTurn();
    // A framed message over the picture, gone at the next paint.
    void showNotice(const std::string& message) { notice(message); }
    // The message over the picture on show; empty when the last paint left none.
    const std::string& noticeShown() const { return noticeShown_; }
    // Deleting for good asks twice: true at the second press on the same picture.
    bool armDelete(const std::string& path);
    // Shows the first image at or after entry index, going round; false when there is none.
    bool showFirstImageFrom(int index);

    // An animated picture plays in the fitted view; zoomed, it holds still on its first frame.
    bool animating() const { return animation_ && !animation_->over; }
    bool animationPaused() const { return animation_ && animation_->player.paused(); }
    // The file's number of the frame on show, from 0; -1 when no animation is on show.
    int animationFrame() const { return animation_ ? animation_->frame.index : -1; }
    // Puts the next frame on show when the platform's clock says its time has come, and sets
    // the timer for the one after. The timer and each decoded frame call it.
    void animationTick();
    // Space: pause and play; ".": the next frame, pausing.
    void toggleAnimationPause();
    void stepAnimationFrame();

signals:
    // The viewer is about to open and wants the window over the whole work area.
    void wantsWorkArea();
    // The viewer closed; the window goes back to its size.
    void closed();
    // The close corner and the middle button: Esc's work.
    void closeRequested();

private:
    // The picture on show, as the fitted view found it.
    struct Shown {
        std::string path;
        QSize picture;  // as shown, turned
        QImage fitted;
        QRect drawn;
        std::string caption;
        int turns = 0;
        ImageFit fit = ImageFit::Always;  // as the fitted view drew it
    };

    // Small pictures 1:1 when links.txt switches it on, else every picture fitted.
    ImageFit imageFit() const;
    void stepImages(int direction);
    void paintShown();
    void requestZoomPixels();
    void showArrivedZoom();
    QPointF pointerOnSurface() const;
    void dropShown();
    void mouseMoved(Qt::MouseButtons buttons, QPoint pos);
    void showArrivedImage();
    void notice(const std::string& message);
    void startAnimation(const ViewResult& r);
    void stopAnimation();
    int64_t clockMs() const;

    struct Animation {
        // Provided, not implicit: clang cannot make the implicit one for std::optional before
        // the enclosing class ends, where the initializers below are read.
        Animation() {}
        FramePlayer player;
        AnimationFrame frame;     // on show; null before the first decoded frame
        bool stepWanted = false;  // "." pressed before the next frame was decoded
        bool over = false;        // played out, or stopped by a failure
    };

    PaneEnv& env_;
    ExplorerModel& folder_;
    std::unique_ptr<ImagePreloader> preloader_;
    std::optional<ViewJob> wanted_;  // the picture the viewer shows or waits for
    int direction_ = +1;             // of the last step, for the picture decoded ahead
    QTimer* slowDecode_ = nullptr;   // tells after a moment that a big picture is on its way

    std::optional<Shown> shown_;
    std::optional<ZoomView> zoom_;  // none: the fitted view
    ZoomSource source_;             // the zoomed pixels the worker sent last
    std::unique_ptr<ZoomLoader> zoomLoader_;
    std::optional<QPoint> dragFrom_;  // a left-button drag over the zoomed picture
    bool ctrlAlone_ = false;
    std::string armedDelete_;           // the picture a first Delete (trash off) asked about
    std::string afterNotice_;           // said over the next picture that arrives
    std::map<std::string, int> turns_;  // by path, for this session
    std::optional<Animation> animation_;
    std::string noticeShown_;
    std::unique_ptr<AnimationLoader> animator_;
    QTimer* frameTimer_ = nullptr;  // the next frame's time
};
