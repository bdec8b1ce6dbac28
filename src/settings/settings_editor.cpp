/*
 * Maps a settings row's tag to the editor that changes it, and works out the value that an edit
 * leaves behind. settingsEditorFor supplies the row with its number limits, which askNumberResult
 * takes as arguments, and windowPercentAfterEdit turns the new text into a window size.
 */
#include "settings/settings_editor.h"

#include "settings/settings.h"
#include "text/text.h"

namespace {

struct Prefix {
    const char* upperPrefix;
    SettingsEditorRow row;
};

// Prefixes must be upper-case to match the upper-cased tag. The numbers are def, min and max. A
// prefix that begins another one would have to stand after it.
constexpr Prefix kPrefixes[] = {
    {"-SETTINGS-COLOR", {SettingsEditor::Colour}},
    {"-SETTINGS-FONT-NAME", {SettingsEditor::FontName}},
    {"-SETTINGS-FONT-SIZE", {SettingsEditor::FontSize, 0, -4, 10}},
    {"-SETTINGS-SIZE-ROW", {SettingsEditor::SizeRow, 0, -4, 10}},
    {"-SETTINGS-SIZE-LINE", {SettingsEditor::SizeLine, 1, 1, 6}},
    {"-SETTINGS-SIZE-TOP", {SettingsEditor::SizeTop, 42, 25, 200}},
    {"-SETTINGS-SIZE-MAIN-WINDOW", {SettingsEditor::SizeMainWindow, 80, 40, 90}},
    {"-SETTINGS-ENABLE-HOT-CORNER", {SettingsEditor::HotCornerToggle}},
    {"-SETTINGS-ENABLE-NOTIFICATIONS", {SettingsEditor::NotificationsToggle}},
};

}  // namespace

SettingsEditorRow settingsEditorFor(std::string_view tag) {
    const std::string upper = text::toUpper(tag);
    for (const Prefix& p : kPrefixes)
        if (upper.starts_with(p.upperPrefix)) return p.row;
    return {};
}

std::string toggledValue(std::string_view current) { return current == "yes" ? "no" : "yes"; }

std::string askNumberResult(bool confirmed, std::string_view entered, int def, int min, int max) {
    int n = def;
    if (confirmed) {
        // With def 1 and limits 1 to 6, "9" gives 6, "0" gives 1 and "abc" gives 1.
        n = parseWholeNumber(entered).value_or(def);
        if (n > max) n = max;
        if (n < min) n = min;
    }
    return std::to_string(n);
}

int windowPercentAfterEdit(const SettingsEditorRow& row, std::string_view newValue,
                           int currentSizeMainWindow) {
    if (row.editor != SettingsEditor::SizeMainWindow) return currentSizeMainWindow;
    // Does not clamp; the limits are applied in askNumberResult.
    return parseWholeNumber(newValue).value_or(80);
}
