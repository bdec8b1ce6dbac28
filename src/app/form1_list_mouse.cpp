// Mouse on the painted link list, and the link editor's boxes.
#include "app/form1.h"
#include "base/message.h"
#include "browser/list_mouse.h"
#include "links/field_text.h"
#include "settings/settings_editor.h"
#include "text/text.h"

namespace {

bool isEnter(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }
bool isTab(int key) { return key == Qt::Key_Tab || key == Qt::Key_Backtab; }

}  // namespace

void TForm1::ImageSearchMouseDown(Qt::MouseButton b, Qt::KeyboardModifiers, int x, int y) {
    const int count = model.resultCount();
    if (x > ImageSearch->pixelWidth() - deviceHeight(PanelTop)) {
        // Scroll strip: the click's height picks the first shown row.
        const int top = scrollStripTop(count, y, ImageSearch->pixelHeight());
        if (top < count - 1) {
            model.topRow = top;
            PaintLinkList();
            return;
        }
    }
    const int row = rowAtY(model.topRow, y, model.rowHeight);
    if (row < 0 || row >= count) return;
    model.selectRow(row);
    syncFromModel();
    const FavRecord r = model.selectedRecord();
    if (b == Qt::LeftButton) {
        OpenFromLink();
        EditSetting();
    } else if (b == Qt::MiddleButton) {
        changeLinks([&] { model.openLink(r.path); });
    } else if (b == Qt::RightButton) {
        if (rightClickDeletes(r)) {
            DeleteSelectedLink();
            return;
        }
        // A settings line's value is what there is to edit; its key must stay.
        const bool valueFirst =
            model.settings.altEEditsSettingsOn() && isSettingsOrTranslation(r.tag);
        ShowLinkEditor(y + roundEven(theme.F * 0.8),
                       editsPathBox(r) || valueFirst ? PanelInfo->MemoPath : PanelInfo->MemoTag);
    }
}

void TForm1::EditLinkByKey() {
    const int top = roundEven(deviceHeight(this) * 0.35);
    if (!model.settings.altEEditsSettingsOn()) {
        ShowLinkEditor(top, PanelInfo->MemoTag);
        return;
    }
    const FavRecord r = model.selectedRecord();
    if (settingsEditorFor(r.tag).editor != SettingsEditor::None) {
        EditSetting();
        return;
    }
    ShowLinkEditor(top, isSettingsOrTranslation(r.tag) ? PanelInfo->MemoPath : PanelInfo->MemoTag);
}

void TForm1::ImageSearchMouseWheel(int delta) {
    if (delta > 0)
        model.topRow -= 4;
    else if (delta < 0)
        model.topRow += 4;
    PaintLinkList();
    PanelInfo->hide();
    PanelMessage->hide();
}

void TForm1::DeleteSelectedLink() {
    // With no row on screen the selection is a link the user cannot see.
    if (model.results.empty()) return;
    BrowserModel::DeleteResult r = BrowserModel::DeleteResult::Nothing;
    changeLinks([&] { r = model.deleteSelected(); });
    if (r != BrowserModel::DeleteResult::Nothing) PanelInfo->hide();
}

void TForm1::RestoreLink(const std::string& line) {
    if (model.linkIndexOfLine(line) >= 0) {
        NoticeBanner(ImageSearch, msg("undo-link-there", "Cannot undo: the link is there already"));
        return;
    }
    changeLinks([&] {
        std::vector<std::string> lines{line};
        model.addLines(lines);
    });
    const int row = model.rowOfLine(line);
    if (row >= 0) {
        model.selectRow(row);
        syncFromModel();
    }
    NoticeBanner(ImageSearch, msg("undo-link-back", " Undone: the link is back"));
}

void TForm1::RevertLinkEdit(const std::string& after, const std::string& before) {
    bool reverted = false;
    changeLinks([&] { reverted = model.revertEdit(after, before); });
    if (!reverted) {
        NoticeBanner(ImageSearch,
                     msg("undo-link-changed", "Cannot undo: the link has changed since"));
        return;
    }
    // A value or text of the program's own: in effect at once, as after the settings editor.
    if (isSettingsOrTranslation(fieldOf(before, 1)) || isSettingsOrTranslation(fieldOf(after, 1))) {
        model.settings = readSettings(model.links, platform.fontFamilies());
        ApplyWindowSize(static_cast<float>(model.settings.sizeMainWindow) / 100.0f);
    }
    const int row = model.rowOfLine(before);
    if (row >= 0) {
        model.selectRow(row);
        syncFromModel();
    }
    NoticeBanner(ImageSearch, msg("undo-link-edit-back", " Undone: the link is as it was"));
}

// With -settings-Alt-E-Edits-Settings, Tab goes from one box of the link editor to the other.
bool TForm1::linkEditorTab(int key, Memo* from, Memo* to) {
    if (!isTab(key) || !model.settings.altEEditsSettingsOn()) return false;
    from->swallowKey();
    to->setFocus();
    if (!to->text().isEmpty()) to->caretToEnd();
    return true;
}

void TForm1::MemoTagKeyDown(int key, Qt::KeyboardModifiers) {
    if (linkEditorTab(key, PanelInfo->MemoTag, PanelInfo->MemoPath)) return;
    if (!isEnter(key)) return;
    // The Enter is the command; it must not leave a line break behind in the box.
    PanelInfo->MemoTag->swallowKey();
    if (model.results.empty()) return;
    // The box holds only the start of a field too long to show; that must not be saved.
    if (text::isCutForShow(model.memoTag)) return;
    syncSearchToModel();
    // A refused text stays in the box beside the notice, to be corrected.
    const std::string tag = text::str(PanelInfo->MemoTag->text());
    if (!model.setTag(model.selectedLink, tag)) return;
    syncFromModel();
    PanelInfo->hide();
    // A Tag can make a link a settings or translation line, which the list may leave out.
    if (const std::string where = model.leftOutNotice(tag); !where.empty())
        NoticeBanner(ImageSearch, where);
}

void TForm1::MemoPathKeyDown(int key, Qt::KeyboardModifiers) {
    if (linkEditorTab(key, PanelInfo->MemoPath, PanelInfo->MemoTag)) return;
    if (!isEnter(key)) return;
    const std::string path = text::str(PanelInfo->MemoPath->text());
    if (fieldtext::firstLine(path).empty()) return;
    PanelInfo->MemoPath->swallowKey();
    if (model.results.empty()) return;
    if (text::isCutForShow(model.memoPath)) return;
    syncSearchToModel();
    // A refused text stays in the box beside the notice, to be corrected.
    if (!model.setPath(model.selectedLink, path)) return;
    syncFromModel();
    PanelInfo->hide();
}

void TForm1::MemoSearchMouseEnter() {
    if (!MemoSearch->hasFocus()) MemoSearch->setFocus();
    if (!MemoSearch->text().isEmpty()) MemoSearch->selectAllText();
}

void TForm1::MemoTagMouseEnter() {
    if (!PanelInfo->MemoTag->hasFocus()) PanelInfo->MemoTag->setFocus();
    if (!PanelInfo->MemoTag->text().isEmpty()) PanelInfo->MemoTag->caretToEnd();
}

void TForm1::PanelDelLineMouseDown(Qt::MouseButton, Qt::KeyboardModifiers, QPoint) {
    DeleteSelectedLink();
}
