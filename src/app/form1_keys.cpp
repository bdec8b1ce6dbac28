// The window's key commands: which panels are open decides, the key table maps, and each
// command is one short call here. The focused control still gets the key afterwards.
#include <QScrollBar>

#include "app/form1.h"
#include "base/message.h"
#include "browser/web_search.h"
#include "settings/settings_editor.h"
#include "text/text.h"

PanelState TForm1::panelState() const {
    PanelState s;
    s.popular = !MemoPopular->isHidden();
    s.textViewer = PanelTextViewer->isOpen();
    s.textViewerFocused = PanelTextViewer->textFocused();
    s.imageViewer = PanelImageViewer->isOpen();
    s.filesBottom = PanelFiles->detailsShown();
    s.textViewerKeys = model.settings.textViewerKeysOn();
    s.files = !PanelFiles->isHidden();
    s.info = !PanelInfo->isHidden();
    s.message = !PanelMessage->isHidden();
    s.memoTagFocused = PanelInfo->MemoTag->hasFocus();
    s.selectedIsDir = model.selectedRecord().tag == ".dir";
    s.resultEmpty = model.results.empty();
    s.importExportOn = model.settings.importExportOn();
    s.openWithOn = PanelFiles->openWithOn();
    s.ownLinesHidden = model.ownLinesHidden();
    s.helpKey = model.settings.helpKeyOn();
    s.helpFocused = PanelMessage->MemoMessage->hasFocus();
    return s;
}

void TForm1::FormKeyDown(int key, Qt::KeyboardModifiers mods) {
    // While a file job runs, Esc stops it and closes nothing.
    if (key == Qt::Key_Escape && PanelFiles->cancelFileJob()) return;
    if (key == Qt::Key_Escape && transfer->cancel()) return;
    if (TextViewerPane* text = PanelTextViewer.ifBuilt()) text->keyPressed(key);
    if (imageViewerKey(key, mods)) return;
    const KeyCommand k = dispatchKey(key, mods.testFlag(Qt::AltModifier), panelState());
    ExplorerPane& files = *PanelFiles;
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
            files.GoUp();
            return;
        case Command::NextImage:
            PanelImageViewer->NextImage();
            return;
        case Command::PreviousImage:
            PanelImageViewer->PreviousImage();
            return;
        case Command::NextEntry:
            files.SelectEntry(files.explorer.filesIndex + 1);
            return;
        case Command::PreviousEntry:
            files.SelectEntry(files.explorer.filesIndex - 1);
            return;
        case Command::NextRow:
        case Command::PreviousRow:
            model.selectRow(model.selectedRow + (k.command == Command::NextRow ? 1 : -1));
            syncFromModel();
            return;
        case Command::OpenEntry:
            files.OpenEntry();
            return;
        case Command::OpenSelectedRow:
            changeLinks([&] { model.openLink(model.readRow(model.selectedRow).path); });
            return;
        case Command::FirstEntry:
            files.SelectEntry(0);
            return;
        case Command::LastEntry:
            files.SelectEntry(-1);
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
            files.ShowFileDetails();
            return;
        case Command::ReloadFolder:
            files.ReloadFolder();
            return;
        case Command::FolderView:
            showFolderView();
            return;
        case Command::SettingsView:
            showSettingsView();
            return;
        case Command::TranslationView:
            showTranslationView();
            return;
        case Command::ResizeToggle:
            toggleWindowSize();
            return;
        case Command::AddFolder:
            if (const auto folder = platform.chooseFolder())
                changeLinks([&] { model.addFolder(*folder); });
            return;
        case Command::AddFile:
            if (const auto file = platform.chooseFile()) changeLinks([&] { model.addFile(*file); });
            return;
        case Command::ResetCount: {
            const std::optional<std::string> line = selectedLine();
            const std::string count = AskNumber(0, 0, 9999);
            changeLinks([&] { model.setCount(linkAfterDialog(line), count); });
            return;
        }
        case Command::OpenAndRemove: {
            std::optional<BrowserModel::DeleteResult> deleted;
            changeLinks([&] { deleted = model.openAndRemove(); });
            if (!deleted)
                platform.messageBox(msg("nope", "nope"));
            else if (*deleted != BrowserModel::DeleteResult::Nothing)
                PanelInfo->hide();
            return;
        }
        case Command::MoveEntry:
            files.MoveEntry();
            return;
        case Command::AddNote:
            changeLinks([&] { model.addNote(text::str(MemoSearch->text())); });
            return;
        case Command::EditLink:
            EditLinkByKey();
            return;
        case Command::DeleteLink:
            DeleteSelectedLink();
            return;
        case Command::ExportJpeg:
            files.exportImage(ExportFormat::Jpeg);
            return;
        case Command::ExportPng:
            files.exportImage(ExportFormat::Png);
            return;
        case Command::PopularTags:
            CloseTopPopup();
            PopularTags();
            return;
        case Command::RandomImage:
            PanelImageViewer->RandomImage();
            return;
        case Command::OpenViewer:
            OpenViewer();
            return;
        case Command::ImportBookmarks:
            transfer->importBookmarks();
            return;
        case Command::ExportBookmarks:
            transfer->exportBookmarks();
            return;
        case Command::Undo:
            files.Undo();
            return;
        case Command::CreateMenuEntry:
            NoticeBanner(ImageSearch, platform.createMenuEntry());
            return;
        case Command::RenameEntry:
            files.RenameByPrompt();
            return;
        case Command::DeleteEntry:
            files.DeleteByKey(mods.testFlag(Qt::ShiftModifier));
            return;
        case Command::NewFolder:
            files.NewFolder();
            return;
        case Command::NewFile:
            files.NewFile();
            return;
        case Command::DigestEntry:
            files.Digest();
            return;
        case Command::BookmarkEntry:
            files.Bookmark();
            return;
        case Command::OpenWith:
            files.OpenWith(k.number);
            return;
        case Command::CopyEntry:
            files.CopyEntry();
            return;
        case Command::ToggleHelp:
            PanelAboutMouseDown(Qt::LeftButton, {}, {1, 1});
            return;
        case Command::HelpPageUp:
        case Command::HelpPageDown:
        case Command::HelpTop:
        case Command::HelpEnd: {
            using A = QAbstractSlider::SliderAction;
            const A a = k.command == Command::HelpPageUp     ? A::SliderPageStepSub
                        : k.command == Command::HelpPageDown ? A::SliderPageStepAdd
                        : k.command == Command::HelpTop      ? A::SliderToMinimum
                                                             : A::SliderToMaximum;
            PanelMessage->MemoMessage->verticalScrollBar()->triggerAction(a);
            // The help's keys: the search box's caret stays where it was.
            keyTaken_ = true;
            return;
        }
    }
}

bool TForm1::imageViewerKey(int key, Qt::KeyboardModifiers mods) {
    ImageViewerPane& viewer = *PanelImageViewer;
    const PanelState s = panelState();
    // Only the viewer on top has keys of its own.
    if (!s.imageViewer || s.popular || s.textViewer) return false;
    if (key == Qt::Key_Control) {
        if (!viewer.ctrlWheelZoomOn()) return false;
        // Closed on release, unless the wheel zoomed meanwhile.
        viewer.ctrlPressed();
        return true;
    }
    viewer.otherKeyPressed();
    switch (viewerKey(key, mods.testFlag(Qt::AltModifier), viewer.zoomed())) {
        case ViewerKey::Delete:
            DeleteShownImage();
            break;
        case ViewerKey::Undo:
            UndoInViewer();
            break;
        default:
            if (!viewer.ViewerKeyDown(key, mods)) return false;
    }
    // The viewer's keys are its own: they do not type into the search box behind it.
    keyTaken_ = true;
    return true;
}

void TForm1::FormKeyUp(int key, Qt::KeyboardModifiers) {
    if (key == Qt::Key_Control && PanelImageViewer->ctrlReleasedAlone() &&
        PanelImageViewer->isOpen())
        CloseTopPopup();
    TextViewerPane* text = PanelTextViewer.ifBuilt();
    if (key == Qt::Key_Control && text && text->ctrlReleasedAlone() && text->isOpen())
        CloseTopPopup();
}

// Each pane closes its own part; the window only knows the order.
void TForm1::CloseTopPopup() {
    // An export under way is the topmost thing going on: Esc stops it first.
    if (PanelFiles->cancelExport()) return;
    switch (topPopup(panelState())) {
        case Popup::Popular:
            MemoPopular->hide();
            MemoPopular->setText(QString());
            return;
        case Popup::TextViewer:
            CloseTextViewer();
            return;
        case Popup::ImageViewer:
            PanelImageViewer->closeViewer();
            return;
        case Popup::FilesBottom:
            PanelFiles->closeDetails();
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
