// The image viewer and the image export in the window: the pictures are decoded on a worker
// thread (the next one in the stepping direction ahead of time), the copies are written on
// another, and each comes back to this thread to be painted or listed.
#include <QFontMetrics>
#include <atomic>
#include <thread>

#include "app/dock.h"
#include "app/form1.h"
#include "browser/file_types.h"
#include "explorer/path_parts.h"
#include "explorer/size_text.h"
#include "text/text.h"
#include "viewers/image_export.h"
#include "viewers/image_preloader.h"
#include "viewers/image_viewer.h"
#include "viewers/viewer_painter.h"

struct TForm1::ImageWork {
    std::unique_ptr<ImagePreloader> preloader;
    std::optional<ViewJob> wanted;  // the picture the viewer shows or waits for
    int direction = +1;             // of the last step, for the picture decoded ahead
    QTimer* slowDecode = nullptr;   // tells after a moment that a big picture is on its way

    // The export under way, one at a time.
    ImageExporter exporter;
    std::thread exportThread;
    std::atomic<bool> exportCancel{false};
    std::atomic<bool> exporting{false};
    bool unreported = false;  // started and not yet shown
    ExportResult exportResult;
    std::string exportSource;
    std::string exportOutput;
    QTimer* slowExport = nullptr;

    ~ImageWork() {
        exportCancel = true;
        if (exportThread.joinable()) exportThread.join();
    }
};

void TForm1::wireViewers() {
    applyImageBudgetFromMemory();
    images_ = std::make_shared<ImageWork>();
    // The worker reports from its own thread; the picture is painted on ours.
    images_->preloader = std::make_unique<ImagePreloader>(
        [this] { QMetaObject::invokeMethod(this, [this] { showArrivedImage(); }, Qt::QueuedConnection); });
    images_->slowDecode = new QTimer(this);
    images_->slowDecode->setSingleShot(true);
    images_->slowDecode->setInterval(300);
    connect(images_->slowDecode, &QTimer::timeout, this, [this] {
        if (images_->wanted && !PanelImageViewer->isHidden())
            NoticeBanner(ImageViewer, "Loading " + std::string(pathparts::nameOf(images_->wanted->path)));
    });
    images_->slowExport = new QTimer(this);
    images_->slowExport->setSingleShot(true);
    images_->slowExport->setInterval(300);
    connect(images_->slowExport, &QTimer::timeout, this, [this] {
        if (images_->exporting && !PanelFiles->isHidden())
            NoticeBanner(ImageFiles, "Writing " + std::string(pathparts::nameOf(images_->exportOutput)) +
                                         " (Esc stops)");
    });

    connect(ImageViewer, &ImageSurface::mouseDown, this,
            [this](Qt::MouseButton b, Qt::KeyboardModifiers m, QPoint pos) {
                ImageViewerMouseDown(b, m, pos.x(), pos.y());
            });
    connect(ImageViewer, &ImageSurface::wheel, this,
            [this](int delta, Qt::KeyboardModifiers, QPoint) { ImageViewerMouseWheel(delta); });
}

// --- showing -----------------------------------------------------------------------------

void TForm1::ExpandWindowForViewer() {
    const QRect area = platform.workArea();
    if (height() >= area.height()) return;
    ImageViewer->setBitmapSize(area.width(), area.height());
    setUpdatesEnabled(false);
    setGeometry(0, 0, area.width(), area.height());
    layoutDocks(this);
    setUpdatesEnabled(true);
}

void TForm1::OpenImageViewer(const std::string& path) {
    ExpandWindowForViewer();
    PanelImageViewer->show();
    PanelImageViewer->raise();
    ShowImage(path, ImageViewer->width(), ImageViewer->height());
}

void TForm1::ShowImage(const std::string& path, int width, int height) {
    ImageViewer->image().fill(QColor::fromRgb(model.settings.colorMain));
    ImageViewer->update();
    const ViewJob job{path, QSize(width, height), model.settings.colorMain};
    images_->wanted = job;
    images_->preloader->request(job);
    images_->slowDecode->start();
    // A picture decoded ahead is painted now, not one event later.
    showArrivedImage();
}

void TForm1::showArrivedImage() {
    ImageWork& w = *images_;
    if (!w.wanted) return;
    std::optional<ViewResult> r = w.preloader->takeReady(*w.wanted);
    if (!r) return;
    w.wanted.reset();
    w.slowDecode->stop();
    if (PanelImageViewer->isHidden()) return;

    const int index = explorer.filesIndex;
    ViewerPaintInput in;
    in.picture = &r->picture;
    in.drawn = r->drawn;
    in.colorMain = model.settings.colorMain;
    in.colorMainText = model.settings.colorMainText;
    in.font = ImageViewer->font();
    if (index >= 0 && r->decode.ok()) {
        const FilesEntry e = explorer.files.entry(index);
        CaptionFacts facts{r->job.path, r->decode.shown.width(), r->decode.shown.height(),
                           sizeText(e.size), e.time, index, explorer.files.count()};
        in.caption = imageCaption(facts, platform.now());
    }
    paintViewer(ImageViewer->image(), in);
    ImageViewer->update();
    // A picture this machine cannot hold says so; an unreadable one shows the background.
    if (r->decode.status == DecodeStatus::TooLarge) NoticeBanner(ImageViewer, r->decode.reason);
    w.preloader->recycle(std::move(r->picture));

    // The next picture in the stepping direction, decoded while this one is looked at.
    StepList list{explorer.files.count(), index,
                  [this](int i) { return isImagePath(explorer.files.entry(i).path); }, {}};
    if (const std::optional<int> next = peekImage(list, w.direction); next && *next != index)
        w.preloader->request(ViewJob{std::string(explorer.files.entry(*next).path),
                                     r->job.surface, r->job.background});
}

void TForm1::finishImageViewer() {
    images_->wanted.reset();
    images_->slowDecode->stop();
    images_->preloader->cancel();
}

// --- stepping ----------------------------------------------------------------------------

void TForm1::stepImages(int direction) {
    if (PanelFiles->isHidden()) return;
    images_->direction = direction;
    StepList list{explorer.files.count(), explorer.filesIndex,
                  [this](int i) { return isImagePath(explorer.files.entry(i).path); },
                  [this](int i) { SelectEntry(i); }};
    if (stepImage(list, direction)) OpenImageViewer(explorer.filesSelected);
}

void TForm1::NextImage() { stepImages(+1); }
void TForm1::PreviousImage() { stepImages(-1); }

void TForm1::RandomImage() {
    if (PanelFiles->isHidden()) return;
    StepList list{explorer.files.count(), explorer.filesIndex,
                  [this](int i) { return isImagePath(explorer.files.entry(i).path); },
                  [this](int i) { SelectEntry(i); }};
    if (randomImage(list, [this] { return platform.random(); })) OpenImageViewer(explorer.filesSelected);
}

void TForm1::ImageViewerMouseDown(Qt::MouseButton b, Qt::KeyboardModifiers, int x, int y) {
    switch (viewerMouseDown(b, x, y, ImageViewer->width())) {
        case ViewerAction::Close: CloseTopPopup(); return;
        case ViewerAction::Random: RandomImage(); return;
        case ViewerAction::Previous: PreviousImage(); return;
        case ViewerAction::Next: NextImage(); return;
        case ViewerAction::None: return;
    }
}

void TForm1::ImageViewerMouseWheel(int delta) {
    switch (viewerWheel(delta)) {
        case ViewerAction::Previous: PreviousImage(); return;
        case ViewerAction::Next: NextImage(); return;
        default: return;
    }
}

// --- export ------------------------------------------------------------------------------

void TForm1::PanelImgResizeMouseDown(Qt::MouseButton, Qt::KeyboardModifiers, QPoint) {
    if (PanelFiles->isHidden() || !isImagePath(explorer.filesSelected)) return;
    const std::optional<std::string> answer =
        platform.inputText(explorer.filesSelected, kJpegPrompt, kJpegDefault);
    if (!answer) return;
    const ExportAnswer a = parseJpegAnswer(*answer);
    if (a.kind == ExportAnswer::Kind::OutOfRange) NoticeBanner(ImageFiles, "Error!");
    if (a.kind == ExportAnswer::Kind::Ok) startExport(true, a.percent, a.quality);
    PanelFilesBottom->hide();
}

void TForm1::ExportPng() {
    if (PanelFiles->isHidden() || !isImagePath(explorer.filesSelected)) return;
    const std::optional<std::string> answer =
        platform.inputText(explorer.filesSelected, kPngPrompt, kPngDefault);
    if (!answer) return;
    const ExportAnswer a = parsePngAnswer(*answer);
    if (a.kind == ExportAnswer::Kind::OutOfRange) NoticeBanner(ImageFiles, "Error!");
    if (a.kind == ExportAnswer::Kind::Ok) startExport(false, a.percent, 0);
}

void TForm1::startExport(bool jpeg, int percent, int quality) {
    ImageWork& w = *images_;
    // One copy at a time: a new one replaces the one still being written.
    cancelExport();
    w.exportSource = explorer.filesSelected;
    w.exportResult = ExportResult{};
    w.exportOutput = exportName(w.exportSource, jpeg ? ExportFormat::Jpeg : ExportFormat::Png);
    w.exportCancel = false;
    w.exporting = true;
    w.unreported = true;
    w.exportThread = std::thread([this, &w, jpeg, percent, quality, source = w.exportSource] {
        ExportResult r = jpeg ? w.exporter.scaleToJpeg(source, percent, quality, &w.exportCancel)
                              : w.exporter.scaleToPng(source, percent, &w.exportCancel);
        w.exportResult = std::move(r);
        w.exporting = false;
        QMetaObject::invokeMethod(this, [this] { exportFinished(); }, Qt::QueuedConnection);
    });
    w.slowExport->start();
}

void TForm1::exportFinished() {
    ImageWork& w = *images_;
    if (!w.unreported || w.exporting) return;
    if (w.exportThread.joinable()) w.exportThread.join();
    w.unreported = false;
    w.slowExport->stop();
    const ExportResult& r = w.exportResult;
    switch (r.status) {
        case ExportResult::Status::Written:
            // The copy shows up at once, with the source still selected.
            explorer.loadFolder(std::string(pathparts::folderOf(w.exportSource)), w.exportSource);
            syncExplorer();
            return;
        case ExportResult::Status::Failed:
            PaintFiles();
            NoticeBanner(ImageFiles, r.reason);
            return;
        case ExportResult::Status::Cancelled:
            PaintFiles();
            return;
        case ExportResult::Status::NoSource:
            return;
    }
}

bool TForm1::cancelExport() {
    ImageWork& w = *images_;
    if (!w.unreported) return false;
    if (!w.exporting) {
        // Done already, its report still on the way: nothing left to stop.
        exportFinished();
        return false;
    }
    w.exportCancel = true;
    w.exportThread.join();
    w.unreported = false;
    w.slowExport->stop();
    PaintFiles();
    return true;
}

void TForm1::finishImageWork() {
    ImageWork& w = *images_;
    if (w.wanted && w.preloader->waitFor(*w.wanted)) showArrivedImage();
    if (w.unreported) {
        w.exportThread.join();
        exportFinished();
    }
}
