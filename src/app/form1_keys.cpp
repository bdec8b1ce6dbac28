// The window's key commands: which panels are open decides, the command table maps, and each
// command's handler is registered here by the part of the window that owns it. The focused
// control still gets the key afterwards.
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
    commandHandlers().run(dispatchKey(key, mods.testFlag(Qt::AltModifier), panelState()),
                          mods.testFlag(Qt::ShiftModifier));
}

const CommandHandlers& TForm1::commandHandlers() {
    if (commands_.empty()) {
        registerBrowserCommands(commands_);
        registerExplorerCommands(commands_);
        registerViewerCommands(commands_);
    }
    return commands_;
}

// The link browser's commands, and the window's own.
void TForm1::registerBrowserCommands(CommandHandlers& c) {
    using K = const KeyPress&;
    c.on(Command::CloseTopPopup, [this](K) { CloseTopPopup(); });
    c.on(Command::OpenFromLink, [this](K) { OpenFromLink(); });
    c.on(Command::NextRow, [this](K) {
        model.selectRow(model.selectedRow + 1);
        syncFromModel();
    });
    c.on(Command::PreviousRow, [this](K) {
        model.selectRow(model.selectedRow - 1);
        syncFromModel();
    });
    c.on(Command::OpenSelectedRow, [this](K) {
        changeLinks([&] { model.openLink(model.readRow(model.selectedRow).path); });
    });
    c.on(Command::WebSearchBox,
         [this](K k) { WebSearch(k.number, text::str(MemoSearch->text())); });
    c.on(Command::WebSearchClipboard, [this](K k) {
        // A password a manager put on the clipboard must never reach a search engine.
        WebSearch(k.number, platform.clipboardSecret() ? std::string() : platform.clipboardText());
    });
    c.on(Command::FolderView, [this](K) { showFolderView(); });
    c.on(Command::SettingsView, [this](K) { showSettingsView(); });
    c.on(Command::TranslationView, [this](K) { showTranslationView(); });
    c.on(Command::ResizeToggle, [this](K) { toggleWindowSize(); });
    c.on(Command::AddFolder, [this](K) {
        if (const auto folder = platform.chooseFolder())
            changeLinks([&] { model.addFolder(*folder); });
    });
    c.on(Command::AddFile, [this](K) {
        if (const auto file = platform.chooseFile()) changeLinks([&] { model.addFile(*file); });
    });
    c.on(Command::ResetCount, [this](K) {
        const std::optional<std::string> line = selectedLine();
        const std::string count = AskNumber(0, 0, 9999);
        changeLinks([&] { model.setCount(linkAfterDialog(line), count); });
    });
    c.on(Command::OpenAndRemove, [this](K) {
        std::optional<BrowserModel::DeleteResult> deleted;
        changeLinks([&] { deleted = model.openAndRemove(); });
        if (!deleted)
            platform.messageBox(msg("nope", "nope"));
        else if (*deleted != BrowserModel::DeleteResult::Nothing)
            PanelInfo->hide();
    });
    c.on(Command::AddNote,
         [this](K) { changeLinks([&] { model.addNote(text::str(MemoSearch->text())); }); });
    c.on(Command::EditLink, [this](K) { EditLinkByKey(); });
    c.on(Command::DeleteLink, [this](K) { DeleteSelectedLink(); });
    c.on(Command::PopularTags, [this](K) {
        CloseTopPopup();
        PopularTags();
    });
    c.on(Command::OpenViewer, [this](K) { OpenViewer(); });
    c.on(Command::ImportBookmarks, [this](K) { transfer->importBookmarks(); });
    c.on(Command::ExportBookmarks, [this](K) { transfer->exportBookmarks(); });
    c.on(Command::CreateMenuEntry,
         [this](K) { NoticeBanner(ImageSearch, platform.createMenuEntry()); });
    c.on(Command::ToggleHelp, [this](K) { PanelAboutMouseDown(Qt::LeftButton, {}, {1, 1}); });
    using A = QAbstractSlider::SliderAction;
    const std::pair<Command, A> helpScroll[] = {{Command::HelpPageUp, A::SliderPageStepSub},
                                                {Command::HelpPageDown, A::SliderPageStepAdd},
                                                {Command::HelpTop, A::SliderToMinimum},
                                                {Command::HelpEnd, A::SliderToMaximum}};
    for (const auto& [command, action] : helpScroll)
        c.on(command, [this, action = action](K) {
            PanelMessage->MemoMessage->verticalScrollBar()->triggerAction(action);
            // The help's keys: the search box's caret stays where it was.
            keyTaken_ = true;
        });
}

// The explorer's commands; the pane is built when one of them first runs.
void TForm1::registerExplorerCommands(CommandHandlers& c) {
    using K = const KeyPress&;
    c.on(Command::HideExplorer, [this](K) { PanelFiles->hide(); });
    c.on(Command::ExplorerUp, [this](K) { PanelFiles->GoUp(); });
    c.on(Command::NextEntry,
         [this](K) { PanelFiles->SelectEntry(PanelFiles->explorer.filesIndex + 1); });
    c.on(Command::PreviousEntry,
         [this](K) { PanelFiles->SelectEntry(PanelFiles->explorer.filesIndex - 1); });
    c.on(Command::OpenEntry, [this](K) { PanelFiles->OpenEntry(); });
    c.on(Command::FirstEntry, [this](K) { PanelFiles->SelectEntry(0); });
    c.on(Command::LastEntry, [this](K) { PanelFiles->SelectEntry(-1); });
    c.on(Command::FileDetails, [this](K) { PanelFiles->ShowFileDetails(); });
    c.on(Command::ReloadFolder, [this](K) { PanelFiles->ReloadFolder(); });
    c.on(Command::MoveEntry, [this](K) { PanelFiles->MoveEntry(); });
    c.on(Command::ExportJpeg, [this](K) { PanelFiles->exportImage(ExportFormat::Jpeg); });
    c.on(Command::ExportPng, [this](K) { PanelFiles->exportImage(ExportFormat::Png); });
    c.on(Command::Undo, [this](K) { PanelFiles->Undo(); });
    c.on(Command::RenameEntry, [this](K) { PanelFiles->RenameByPrompt(); });
    c.on(Command::DeleteEntry, [this](K k) { PanelFiles->DeleteByKey(k.shift); });
    c.on(Command::NewFolder, [this](K) { PanelFiles->NewFolder(); });
    c.on(Command::NewFile, [this](K) { PanelFiles->NewFile(); });
    c.on(Command::DigestEntry, [this](K) { PanelFiles->Digest(); });
    c.on(Command::BookmarkEntry, [this](K) { PanelFiles->Bookmark(); });
    c.on(Command::OpenWith, [this](K k) { PanelFiles->OpenWith(k.number); });
    c.on(Command::CopyEntry, [this](K) { PanelFiles->CopyEntry(); });
}

void TForm1::registerViewerCommands(CommandHandlers& c) {
    using K = const KeyPress&;
    c.on(Command::NextImage, [this](K) { PanelImageViewer->NextImage(); });
    c.on(Command::PreviousImage, [this](K) { PanelImageViewer->PreviousImage(); });
    c.on(Command::RandomImage, [this](K) { PanelImageViewer->RandomImage(); });
}

// Returns true when the viewer has used the key, and false to let the key table have it.
bool TForm1::imageViewerKey(int key, Qt::KeyboardModifiers mods) {
    ImageViewerPane& viewer = *PanelImageViewer;
    const PanelState s = panelState();
    // Only the viewer on top has keys of its own.
    if (!s.imageViewer || s.popular || s.textViewer) return false;
    // Pressing Ctrl closes nothing yet, as it may be the start of Ctrl+wheel. With wheel zoom off
    // the key is left to the table.
    if (key == Qt::Key_Control) {
        if (!viewer.ctrlWheelZoomOn()) return false;
        // Closed on release, unless the wheel zoomed meanwhile.
        viewer.ctrlPressed();
        return true;
    }
    // Must run for every key but Ctrl, before the key is handled, so that letting go of Ctrl after
    // a combination does not count as Ctrl alone and close the viewer.
    viewer.otherKeyPressed();
    // Delete and Undo need the explorer's file operations, so the window handles them; the rest
    // goes to the pane, and a key it refuses goes back to the table.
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
            // "Esc = start searching": a Tab may have left the keyboard on a button.
            if (model.settings.tabStopsOn()) MemoSearch->setFocus();
            return;
    }
}

// The default is shown in the dialog as its starting text. Whether the user confirmed is passed on
// separately, so a cancelled dialog can be told from an empty answer.
std::string TForm1::AskNumber(int def, int min, int max) {
    const std::optional<std::string> typed = platform.inputText("", "", std::to_string(def));
    return askNumberResult(typed.has_value(), typed.value_or(""), def, min, max);
}

// The number picks a search engine from the link list. An empty address means there is nothing to
// open, and the browser is left alone.
void TForm1::WebSearch(int n, const std::string& query) {
    const std::string address = webSearchAddress(model.links, n, query);
    if (!address.empty()) platform.openUrl(address);
}
