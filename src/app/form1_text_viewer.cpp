// The text viewer: a file from the explorer over the whole window, read-only.
#include "app/form1.h"
#include "browser/file_types.h"
#include "explorer/path_parts.h"
#include "text/text.h"

void TForm1::OpenViewer() {
    const std::string selected = explorer.filesSelected;
    const std::string ext = text::toUpper(pathparts::extensionOf(selected));
    if (matchesExtension(ext, ImageExts))
        OpenImageViewer(selected);
    else if (matchesExtension(ext, TextViewExts))
        OpenTextViewer(selected);
}

void TForm1::OpenTextViewer(const std::string& path) {
    PanelTextViewer->show();
    PanelTextViewer->raise();
    // The explorer is a panel of the window itself and would cover the right of the text:
    // the viewer's branch goes in front of it while the viewer is open.
    PanelLinks->raise();
    MemoTextViewer->openFile(path);
    const std::string& reason = MemoTextViewer->view().error();
    PanelTextViewerTop->setCaption(text::qs(reason.empty() ? path : path + "  (" + reason + ")"));
}

void TForm1::CloseTextViewer() {
    MemoTextViewer->closeFile();
    PanelTextViewer->hide();
    // The explorer behind comes forward again, as it was before the viewer opened.
    PanelLinks->stackUnder(PanelFiles);
}

void TForm1::PanelTextCloseMouseDown(Qt::MouseButton, Qt::KeyboardModifiers, QPoint) {
    CloseTopPopup();
}
