// Editing a settings row in place: the row's key picks a chooser, a number prompt or a
// toggle; the new value is saved into the line and applied to the window at once.
#include "app/form1.h"
#include "base/message.h"
#include "settings/settings_editor.h"

void TForm1::EditSetting() {
    const FavRecord r = model.selectedRecord();
    const SettingsEditorRow row = settingsEditorFor(r.tag);
    std::optional<std::string> value;
    std::string notice;
    if (row.editor == SettingsEditor::None) return;
    const std::optional<std::string> line = selectedLine();
    if (row.editor == SettingsEditor::Colour) {
        if (const auto c = platform.chooseColor(colorFromHtml(r.path))) value = colorToHtml(*c);
    } else if (row.editor == SettingsEditor::FontName) {
        value = platform.chooseFont(r.path);
    } else if (row.toggles()) {
        value = toggledValue(r.path);
    } else if (model.settings.numberPromptDetailsOn()) {
        value = AskSettingNumber(row, r, notice);
    } else {
        value = AskNumber(row.def, row.min, row.max);
    }
    if (!value) {  // a cancelled chooser changes nothing
        if (!notice.empty()) NoticeBanner(ImageSearch, notice);
        return;
    }
    changeLinks([&] { model.setPath(linkAfterDialog(line), *value); });
    const int percent = windowPercentAfterEdit(row, *value, model.settings.sizeMainWindow);
    ApplyWindowSize(static_cast<float>(percent) / 100.0f);
    // After the repaint, which would cover it.
    if (!notice.empty()) NoticeBanner(ImageSearch, notice);
}

// Says which setting it is, what it holds and what it takes, and starts from its value, so
// Enter alone keeps the value and a cancel changes nothing.
std::optional<std::string> TForm1::AskSettingNumber(const SettingsEditorRow& row,
                                                    const FavRecord& r, std::string& notice) {
    const std::string name = settingName(r.tag);
    const std::string min = std::to_string(row.min), max = std::to_string(row.max);
    const std::string prompt =
        msg("number-prompt",
            "{name} is {value} now. A whole number from {min} to {max} (default {default}):",
            {{"name", name},
             {"value", r.path},
             {"min", min},
             {"max", max},
             {"default", std::to_string(row.def)}});
    const std::optional<std::string> typed =
        platform.inputText(name, prompt, numberPrefill(row, r.path));
    const NumberAnswer a = readNumberAnswer(typed, row.min, row.max);
    switch (a.outcome) {
        case NumberAnswer::Outcome::Cancelled:
            return std::nullopt;
        case NumberAnswer::Outcome::NotANumber:
            notice = msg("number-not-whole",
                         "{name}: \"{typed}\" is not a whole number; nothing changed",
                         {{"name", name}, {"typed", *typed}});
            return std::nullopt;
        case NumberAnswer::Outcome::Clamped:
            notice = msg("number-clamped",
                         "{name}: {typed} is outside {min} to {max}; {value} was saved",
                         {{"name", name},
                          {"typed", *typed},
                          {"min", min},
                          {"max", max},
                          {"value", std::to_string(a.value)}});
            break;
        case NumberAnswer::Outcome::Taken:
            break;
    }
    return std::to_string(a.value);
}
