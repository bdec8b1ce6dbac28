#pragma once

// A window with the image viewer open on a picture whose every pixel tells where it is.
#include <QDir>
#include <QImageWriter>

#include "base/path_parts.h"
#include "browser_fixture.h"
#include "text/text.h"

// Each pixel's colour says its place: red = x mod 256, green = y mod 256, blue = the 256s.
inline QImage coordinatePicture(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb(x % 256, y % 256, (x / 256) * 16 + y / 256));
    return img;
}

inline QPoint placeOf(QRgb c) {
    return QPoint(qRed(c) + (qBlue(c) / 16) * 256, qGreen(c) + (qBlue(c) % 16) * 256);
}

class ImageZoomTest : public BrowserTest {
protected:
    std::string root;

    // a.txt, big.png (3000 x 2000, coordinates), small.png (300 x 200), z.txt
    void startWith(std::vector<std::string> extra = {}) {
        root = text::str(dir.path()) + "/pics";
        ASSERT_TRUE(QDir().mkpath(text::qs(root)));
        ASSERT_TRUE(
            QImageWriter(text::qs(root + "/big.png"), "png").write(coordinatePicture(3000, 2000)));
        ASSERT_TRUE(
            QImageWriter(text::qs(root + "/small.png"), "png").write(coordinatePicture(300, 200)));
        QFile(text::qs(root + "/a.txt")).open(QIODevice::WriteOnly);
        QFile(text::qs(root + "/z.txt")).open(QIODevice::WriteOnly);
        std::vector<std::string> lines = sampleLinks();
        lines.push_back(root + "^.dir^0^22.04.03 10:00:00^");
        for (const std::string& l : extra) lines.push_back(l);
        writeLinks(lines);
        start();
        // The trash of these tests, not the user's.
        form->PanelFiles->fileOps.trash.setHomeTrash(text::str(dir.path()) + "/data/Trash");
        selectPath(root);
        key(Qt::Key_Right);
        ASSERT_FALSE(form->PanelFiles->isHidden());
        openOn("big.png");
    }
    void openOn(const std::string& name) {
        for (int i = 0; i < form->PanelFiles->explorer.files.count(); ++i)
            if (form->PanelFiles->explorer.files.name(i) == name) form->PanelFiles->SelectEntry(i);
        key(Qt::Key_Control);
        settle();
        ASSERT_TRUE(viewer().isOpen());
    }
    ImageViewerPane& viewer() { return *form->PanelImageViewer; }
    const QImage& surface() { return viewer().ImageViewer->image(); }
    void settle() { viewer().finishImageWork(); }
    // The pointer over a point of the viewer's surface.
    void pointAt(QPoint onSurface) {
        platform.pointer = viewer().ImageViewer->mapToGlobal(onSurface);
    }
    QPoint pictureUnder(QPoint onSurface) { return placeOf(surface().pixel(onSurface)); }
    std::string selectedName() const {
        return std::string(pathparts::nameOf(form->PanelFiles->explorer.filesSelected));
    }
};
