// Between the panes: what opens the explorer, which viewer an entry opens in, and how the
// viewers take the window.
#include "app/dock.h"
#include "app/form1.h"
#include "base/path_parts.h"
#include "text/extension_match.h"
#include "text/text.h"

void TForm1::OpenFromLink() { PanelFiles->OpenFromLink(model.selectedRecord()); }

void TForm1::OpenViewer() {
    const std::string selected = PanelFiles->explorer.filesSelected;
    const std::string ext = text::toUpper(pathparts::extensionOf(selected));
    if (matchesImageExtension(ext))
        PanelImageViewer->OpenImageViewer(selected);
    else if (matchesExtension(ext, TextViewExts))
        OpenTextViewer(selected);
}

void TForm1::OpenTextViewer(const std::string& path) {
    PanelTextViewer->OpenTextViewer(path);
    // The explorer is a panel of the window itself and would cover the right of the text:
    // the viewer's branch goes in front of it while the viewer is open.
    PanelLinks->raise();
}

void TForm1::CloseTextViewer() {
    PanelTextViewer->CloseTextViewer();
    // The explorer behind comes forward again, as it was before the viewer opened.
    PanelLinks->stackUnder(PanelFiles);
}

void TForm1::ExpandWindowForViewer() {
    const QRect area = platform.workArea();
    if (height() >= area.height()) return;
    PanelImageViewer->sizePicture(area.size());
    setUpdatesEnabled(false);
    setGeometry(0, 0, area.width(), area.height());
    layoutDocks(this);
    setUpdatesEnabled(true);
}
