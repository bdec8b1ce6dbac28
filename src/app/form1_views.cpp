// The search box's key handler, the fixed views, the count bar and the sort header.
#include <QKeyEvent>
#include <algorithm>

#include "app/form1.h"
#include "text/text.h"

namespace {

// Keys that never start a search by themselves.
bool ignoredForSearch(int key) {
    static const int keys[] = {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape, Qt::Key_Left,
                               Qt::Key_Up,     Qt::Key_Right, Qt::Key_Down,   Qt::Key_Control,
                               Qt::Key_Alt,    Qt::Key_Shift, Qt::Key_Backspace, Qt::Key_Home,
                               Qt::Key_End,    Qt::Key_Space};
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12) return true;
    return std::find(std::begin(keys), std::end(keys), key) != std::end(keys);
}

}  // namespace

void TForm1::MemoSearchKeyUp(int key, Qt::KeyboardModifiers mods) {
    if (ignoredForSearch(key) || mods.testFlag(Qt::AltModifier) || !PanelFiles->isHidden()) return;
    model.searchLinks(text::str(MemoSearch->text()));
    syncFromModel();
}

void TForm1::PanelShowDirsMouseDown(Qt::MouseButton b, Qt::KeyboardModifiers, QPoint) {
    PanelFiles->hide();
    syncSearchToModel();
    if (b == Qt::LeftButton) {
        model.showFolderView();
        syncFromModel();
        OpenFromLink();
    } else if (b == Qt::RightButton) {
        model.showNoteView();
        syncFromModel();
    }
}

void TForm1::PanelShowSettingsMouseDown(Qt::MouseButton, Qt::KeyboardModifiers, QPoint) {
    PanelFiles->hide();
    syncSearchToModel();
    model.showSettingsView();
    syncFromModel();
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

void TForm1::sortBy(const char* key) {
    syncSearchToModel();
    model.setSortKey(key);
    model.sortLinks();
    syncFromModel();
}

void TForm1::PanelCompareFavPathMouseDown(Qt::MouseButton, Qt::KeyboardModifiers, QPoint) {
    sortBy("path");
}
void TForm1::PanelCompareFavTagMouseDown(Qt::MouseButton, Qt::KeyboardModifiers, QPoint) {
    sortBy("tag");
}
void TForm1::PanelCompareFavCountMouseDown(Qt::MouseButton, Qt::KeyboardModifiers, QPoint) {
    sortBy("count");
}
void TForm1::PanelCompareFavDateAMouseDown(Qt::MouseButton, Qt::KeyboardModifiers, QPoint) {
    sortBy("datea");
}
void TForm1::PanelCompareFavDateMMouseDown(Qt::MouseButton, Qt::KeyboardModifiers, QPoint) {
    sortBy("datem");
}
