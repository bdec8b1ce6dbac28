// Dragging an entry out of the file list to another program, as a file.
#include <QApplication>
#include <QMimeData>

#include "app/explorer_pane.h"

QMimeData* fileDragData(const std::string& path) {
    auto* data = new QMimeData;
    // Built from the bytes: QUrl would first decode the path as UTF-8.
    const QByteArray url = "file://" + QByteArray::fromStdString(path).toPercentEncoding("/");
    data->setData("text/uri-list", url + "\r\n");
    return data;
}

void ExplorerPane::ImageFilesMouseMove(Qt::MouseButtons buttons, QPoint pos) {
    if (!(buttons & Qt::LeftButton) || !explorer.files.valid(dragIndex_)) return;
    if ((pos - dragFrom_).manhattanLength() <
        QApplication::startDragDistance() * ImageFiles->devicePixelRatioF())
        return;  // positions on the picture count device pixels
    const std::string path(explorer.files.entry(dragIndex_).path);
    dragIndex_ = -1;  // one drag per press
    // A file address needs an absolute path; the entry may also have gone meanwhile.
    if (path.empty() || path[0] != '/' || !explorer.exists(path)) return;
    env_.platform.dragOut(*ImageFiles, fileDragData(path));
}
