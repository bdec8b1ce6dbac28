// The search box's key handler, the fixed views, the count bar and the sort header.
#include "app/form1.h"
#include "text/text.h"

void TForm1::MemoSearchKeyUp(int key, Qt::KeyboardModifiers mods) {
    // Tab only passed through on its way into the box.
    if (model.settings.tabStopsOn() && (key == Qt::Key_Tab || key == Qt::Key_Backtab)) return;
    if (!releaseStartsSearch(key, mods.testFlag(Qt::AltModifier), !PanelFiles->isHidden())) return;
    model.searchLinks(text::str(MemoSearch->text()));
    syncFromModel();
}

// Left shows the folders and right the notes; another button just hides the explorer and hands the
// search box's text to the model.
void TForm1::PanelShowDirsMouseDown(Qt::MouseButton b, Qt::KeyboardModifiers, QPoint) {
    if (b == Qt::LeftButton)
        showFolderView();
    else if (b == Qt::RightButton)
        showNoteView();
    else {
        PanelFiles->hide();
        syncSearchToModel();
    }
}

// The bookmarked folders, with the explorer opened on the first.
void TForm1::showFolderView() {
    PanelFiles->hide();
    changeLinks([&] { model.showFolderView(); });
    // Has to follow the view change, because it opens whatever record is selected by then.
    OpenFromLink();
}

void TForm1::showNoteView() {
    PanelFiles->hide();
    changeLinks([&] { model.showNoteView(); });
}

void TForm1::PanelShowSettingsMouseDown(Qt::MouseButton b, Qt::KeyboardModifiers, QPoint) {
    // The right button gives the translations, as it gives the notes on the folder button.
    if (b == Qt::RightButton && model.ownLinesHidden())
        showTranslationView();
    else
        showSettingsView();
}

void TForm1::showSettingsView() {
    PanelFiles->hide();
    changeLinks([&] { model.showSettingsView(); });
}

// The display texts, which the list leaves out while it hides the program's own lines.
void TForm1::showTranslationView() {
    PanelFiles->hide();
    changeLinks([&] { model.showTranslationView(); });
}

void TForm1::PanelF6MouseDown(Qt::MouseButton b, Qt::KeyboardModifiers, QPoint) {
    if (b == Qt::LeftButton)
        model.selectRow(0);
    else if (b == Qt::RightButton)
        model.selectRow(-1);
    else
        return;
    syncFromModel();
}

void TForm1::PanelTopSearchMouseDown(Qt::MouseButton, Qt::KeyboardModifiers, QPoint) {
    model.searchLinks("");
    syncFromModel();
}

void TForm1::sortBy(SortKey key) {
    // The key is set before sorting, as sortLinks takes no argument and relies on it.
    changeLinks([&] {
        model.setSortKey(key);
        model.sortLinks();
    });
}

void TForm1::PanelCompareFavPathMouseDown(Qt::MouseButton, Qt::KeyboardModifiers, QPoint) {
    sortBy(SortKey::Path);
}
void TForm1::PanelCompareFavTagMouseDown(Qt::MouseButton, Qt::KeyboardModifiers, QPoint) {
    sortBy(SortKey::Tag);
}
void TForm1::PanelCompareFavCountMouseDown(Qt::MouseButton, Qt::KeyboardModifiers, QPoint) {
    sortBy(SortKey::Count);
}
void TForm1::PanelCompareFavDateAMouseDown(Qt::MouseButton, Qt::KeyboardModifiers, QPoint) {
    sortBy(SortKey::DateA);
}
void TForm1::PanelCompareFavDateMMouseDown(Qt::MouseButton, Qt::KeyboardModifiers, QPoint) {
    sortBy(SortKey::DateM);
}
