#pragma once

#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/pane.h"
#include "explorer/explorer_model.h"
#include "viewers/image_preloader.h"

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

signals:
    // The viewer is about to open and wants the window over the whole work area.
    void wantsWorkArea();
    // The viewer closed; the window goes back to its size.
    void closed();
    // The close corner and the middle button: Esc's work.
    void closeRequested();

private:
    void stepImages(int direction);
    void showArrivedImage();
    void notice(const std::string& message);

    PaneEnv& env_;
    ExplorerModel& folder_;
    std::unique_ptr<ImagePreloader> preloader_;
    std::optional<ViewJob> wanted_;  // the picture the viewer shows or waits for
    int direction_ = +1;             // of the last step, for the picture decoded ahead
    QTimer* slowDecode_ = nullptr;   // tells after a moment that a big picture is on its way
};
