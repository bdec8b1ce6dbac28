// links.txt as other writers change it: a second running copy, or the user's editor. Saves
// merge on their own; this takes in what others wrote while we sat idle.
#include <QApplication>

#include "app/form1.h"
#include "links/link_file.h"

void TForm1::watchLinkFile() {
    if (linkFileWatch) return;
    linkFileWatch = std::make_unique<LinkFileWatch>(
        model.linkFilePath, [this] { return writeTargetOf(model.linkFilePath).path; },
        [this] { LinkFileChanged(); });
    linkFileWatch->check();
}

void TForm1::LinkFileChanged() {
    const LinkEditor* editor = PanelInfo.ifBuilt();
    if ((editor && editor->isVisible()) || QApplication::activeModalWidget()) {
        linkFileWatch->later();
        return;
    }
    syncSearchToModel();  // a change re-runs the search with the box's text
    if (model.takeInOutsideChanges()) syncFromModel();
}
