#include "explorer/files_mouse.h"

#include "base/path_parts.h"
#include "browser/list_mouse.h"
#include "text/extension_match.h"

FilesPress filesPressTarget(const FilesListGeometry& g, int x, int y) {
    FilesPress p;
    if (x > g.width - g.stripWidth) {
        // The strip picks the first painted entry by height; at its very bottom it is a row.
        const int top = scrollStripTop(g.count, y, g.height);
        if (top < g.count - 1) {
            p.kind = FilesPress::Kind::Scroll;
            p.top = top;
            return p;
        }
    }
    const int i = rowAtY(g.filesTop, y, g.rowHeight);
    // Without a measured row nothing can be hit; treat it as the empty space below the rows.
    if (i < 0 || i >= g.count) {
        p.kind = FilesPress::Kind::Reload;
        return p;
    }
    p.index = i;
    return p;
}

FilesPress::Then filesPressAction(Qt::MouseButton button, std::string_view path) {
    switch (button) {
        case Qt::LeftButton:
            return FilesPress::Then::SelectFolderLink;
        case Qt::MiddleButton:
            return matchesImageExtension(pathparts::extensionOf(path))
                       ? FilesPress::Then::OpenViewer
                       : FilesPress::Then::OpenLink;
        case Qt::RightButton:
            return FilesPress::Then::ShowDetails;
        default:
            return FilesPress::Then::Nothing;
    }
}

int filesTopAfterWheel(int filesTop, int delta) {
    if (delta > 0) return filesTop - 4;
    if (delta < 0) return filesTop + 4;
    return filesTop;
}
