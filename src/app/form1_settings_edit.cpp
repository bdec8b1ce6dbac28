// Editing a settings row in place: the row's key picks a chooser, a number prompt or a
// toggle; the new value is saved into the line and applied to the window at once.
#include "app/form1.h"
#include "settings/settings_editor.h"

void TForm1::EditSetting() {
    const FavRecord r = model.selectedRecord();
    const SettingsEditorRow row = settingsEditorFor(r.tag);
    std::optional<std::string> value;
    if (row.editor == SettingsEditor::None) return;
    const std::optional<std::string> line = selectedLine();
    if (row.editor == SettingsEditor::Colour) {
        if (const auto c = platform.chooseColor(colorFromHtml(r.path))) value = colorToHtml(*c);
    } else if (row.editor == SettingsEditor::FontName) {
        value = platform.chooseFont(r.path);
    } else if (row.toggles()) {
        value = toggledValue(r.path);
    } else {
        value = AskNumber(row.def, row.min, row.max);
    }
    if (!value) return;  // a cancelled chooser changes nothing
    changeLinks([&] { model.setPath(linkAfterDialog(line), *value); });
    const int percent = windowPercentAfterEdit(row, *value, model.settings.sizeMainWindow);
    ApplyWindowSize(static_cast<float>(percent) / 100.0f);
}
