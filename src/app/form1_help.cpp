// The help panel, drawn from the command table, and the maker's page link.
#include <QStringList>

#include "app/form1.h"
#include "base/message.h"
#include "browser/key_table.h"

void TForm1::PanelAboutMouseDown(Qt::MouseButton, Qt::KeyboardModifiers, QPoint) {
    if (!PanelMessage->isHidden()) {
        PanelMessage->hide();
        return;
    }
    HelpSwitches on;
    on.transferKeys = model.settings.importExportOn();
    on.openWithKeys = PanelFiles->openWithOn();
    on.translationsKey = model.ownLinesHidden();
    on.helpKey = model.settings.helpKeyOn();
    PanelMessage->showHelp(QRect(0, 0, width(), height() - PanelTop->height()),
                           helpLines(commandTable(), on, msg));
}

void TForm1::PanelSiteMouseDown(Qt::MouseButton, Qt::KeyboardModifiers, QPoint) {
    // The program has no web page of its own; its folder is where it and its links live.
    OpenProgramFolder();
    // The press may come while the help is still up, so the panel is put away once the folder has
    // been asked for.
    PanelMessage->hide();
}
