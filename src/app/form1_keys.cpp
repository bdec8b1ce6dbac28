// The window's key commands: which panels are open decides, the key table maps, and each
// command is one short call here. The focused control still gets the key afterwards.
#include "app/form1.h"
#include "browser/web_search.h"
#include "settings/settings_editor.h"
#include "text/text.h"

PanelState TForm1::panelState() const {
    PanelState s;
    s.popular = !MemoPopular->isHidden();
    s.textViewer = !PanelTextViewer->isHidden();
    s.textViewerFocused = MemoTextViewer->hasFocus();
    s.imageViewer = !PanelImageViewer->isHidden();
    s.filesBottom = !PanelFilesBottom->isHidden();
    s.files = !PanelFiles->isHidden();
    s.info = !PanelInfo->isHidden();
    s.message = !PanelMessage->isHidden();
    s.memoTagFocused = MemoTag->hasFocus();
    s.selectedIsDir = model.selectedRecord().tag == ".dir";
    s.resultEmpty = model.results.empty();
    return s;
}

void TForm1::FormKeyDown(int key, Qt::KeyboardModifiers mods) {
    // While a file job runs, Esc stops it and closes nothing.
    if (key == Qt::Key_Escape && fileOps.busy()) {
        fileOps.cancel();
        return;
    }
    const KeyCommand k = dispatchKey(key, mods.testFlag(Qt::AltModifier), panelState());
    const QPoint at(1, 1);  // keys press buttons as the form, left button, at (1, 1)
    switch (k.command) {
        case Command::None:
            return;
        case Command::CloseTopPopup:
            CloseTopPopup();
            return;
        case Command::OpenFromLink:
            OpenFromLink();
            return;
        case Command::HideExplorer:
            PanelFiles->hide();
            return;
        case Command::ExplorerUp:
            PanelFilesUpMouseDown(Qt::LeftButton, {}, at);
            return;
        case Command::NextImage:
            NextImage();
            return;
        case Command::PreviousImage:
            PreviousImage();
            return;
        case Command::NextEntry:
            SelectEntry(explorer.filesIndex + 1);
            return;
        case Command::PreviousEntry:
            SelectEntry(explorer.filesIndex - 1);
            return;
        case Command::NextRow:
        case Command::PreviousRow:
            model.selectRow(model.selectedRow + (k.command == Command::NextRow ? 1 : -1));
            syncFromModel();
            return;
        case Command::OpenEntry:
            OpenEntry();
            return;
        case Command::OpenSelectedRow:
            syncSearchToModel();
            model.openLink(model.readRow(model.selectedRow).path);
            syncFromModel();
            return;
        case Command::FirstEntry:
            SelectEntry(0);
            return;
        case Command::LastEntry:
            SelectEntry(-1);
            return;
        case Command::WebSearchBox:
            WebSearch(k.number, text::str(MemoSearch->text()));
            return;
        case Command::WebSearchClipboard:
            // A password a manager put on the clipboard must never reach a search engine.
            WebSearch(k.number,
                      platform.clipboardSecret() ? std::string() : platform.clipboardText());
            return;
        case Command::FileDetails:
            ShowFileDetails();
            return;
        case Command::ReloadFolder:
            ReloadFolder();
            return;
        case Command::FolderView:
            PanelShowDirsMouseDown(Qt::LeftButton, {}, at);
            return;
        case Command::SettingsView:
            PanelShowSettingsMouseDown(Qt::LeftButton, {}, at);
            return;
        case Command::ResizeToggle:
            PanelResizeMouseDown(Qt::LeftButton, {}, at);
            return;
        case Command::AddFolder:
            if (const auto folder = platform.chooseFolder()) {
                syncSearchToModel();
                model.addFolder(*folder);
                syncFromModel();
            }
            return;
        case Command::AddFile:
            if (const auto file = platform.chooseFile()) {
                syncSearchToModel();
                model.addFile(*file);
                syncFromModel();
            }
            return;
        case Command::ResetCount: {
            const std::optional<std::string> line = selectedLine();
            const std::string count = AskNumber(0, 0, 9999);
            syncSearchToModel();
            model.setCount(linkAfterDialog(line), count);
            syncFromModel();
            return;
        }
        case Command::OpenAndRemove: {
            syncSearchToModel();
            const auto deleted = model.openAndRemove();
            syncFromModel();
            if (!deleted)
                platform.messageBox("nope");
            else if (*deleted != BrowserModel::DeleteResult::Nothing)
                PanelInfo->hide();
            return;
        }
        case Command::MoveEntry:
            MoveEntry();
            return;
        case Command::AddNote:
            syncSearchToModel();
            model.addNote(text::str(MemoSearch->text()));
            syncFromModel();
            return;
        case Command::EditLink:
            ShowLinkEditor(roundEven(height() * 0.35), MemoTag);
            return;
        case Command::DeleteLink:
            DeleteSelectedLink();
            return;
        case Command::ExportJpeg:
            PanelImgResizeMouseDown(Qt::LeftButton, {}, at);
            return;
        case Command::ExportPng:
            ExportPng();
            return;
        case Command::PopularTags:
            CloseTopPopup();
            PopularTags();
            return;
        case Command::RandomImage:
            RandomImage();
            return;
        case Command::OpenViewer:
            OpenViewer();
            return;
    }
}

void TForm1::CloseTopPopup() {
    // An export under way is the topmost thing going on: Esc stops it first.
    if (cancelExport()) return;
    switch (topPopup(panelState())) {
        case Popup::Popular:
            MemoPopular->hide();
            MemoPopular->setText(QString());
            return;
        case Popup::TextViewer:
            CloseTextViewer();
            return;
        case Popup::ImageViewer:
            PanelImageViewer->hide();
            finishImageViewer();
            // Undoes the viewer's enlarged window and re-applies the theme.
            ApplyWindowSize(static_cast<float>(model.settings.sizeMainWindow) / 100.0f);
            ImageViewer->image().fill(QColor::fromRgb(model.settings.colorMain));
            ImageViewer->update();
            return;
        case Popup::FilesBottom:
            PanelFilesBottom->hide();
            return;
        case Popup::Files:
            PanelFiles->hide();
            return;
        case Popup::Info:
            PanelInfo->hide();
            return;
        case Popup::Message:
            PanelMessage->hide();
            return;
        case Popup::None:
            model.searchLinks("");
            syncFromModel();
            return;
    }
}

std::string TForm1::AskNumber(int def, int min, int max) {
    const std::optional<std::string> typed = platform.inputText("", "", std::to_string(def));
    return askNumberResult(typed.has_value(), typed.value_or(""), def, min, max);
}

void TForm1::WebSearch(int n, const std::string& query) {
    const std::string address = webSearchAddress(model.links, n, query);
    if (!address.empty()) platform.openUrl(address);
}
