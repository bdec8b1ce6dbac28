#pragma once

#include <optional>
#include <string>
#include <string_view>

// Which editor a left click on a settings row opens, decided by the row's Tag.
enum class SettingsEditor {
    None,
    Colour,
    FontName,
    FontSize,
    SizeRow,
    SizeLine,
    SizeTop,
    SizeMainWindow,
    HotCornerToggle,
    NotificationsToggle,
};

struct SettingsEditorRow {
    SettingsEditor editor = SettingsEditor::None;
    // The number prompt of the number rows: prefilled with def, clamped to min..max.
    int def = 0, min = 0, max = 0;

    bool asksNumber() const {
        return editor == SettingsEditor::FontSize || editor == SettingsEditor::SizeRow ||
               editor == SettingsEditor::SizeLine || editor == SettingsEditor::SizeTop ||
               editor == SettingsEditor::SizeMainWindow;
    }
    bool toggles() const {
        return editor == SettingsEditor::HotCornerToggle ||
               editor == SettingsEditor::NotificationsToggle;
    }
};

// The first prefix of the table that the upper-cased Tag starts with decides.
SettingsEditorRow settingsEditorFor(std::string_view tag);

// A yes/no switch flips to "no" only from exactly "yes"; anything else becomes "yes".
std::string toggledValue(std::string_view current);

// A settings or translation line: its Tag is the key the program reads it by (compared
// without regard to case), so a changed Tag is a lost setting or text.
bool isSettingsOrTranslation(std::string_view tag);
bool sameKey(std::string_view a, std::string_view b);

// What the settings' number prompt calls the setting: its key without "-settings-".
std::string settingName(std::string_view tag);

// The number prompt's answer read for writing: Cancelled and NotANumber write nothing,
// Clamped writes the nearest bound.
struct NumberAnswer {
    enum class Outcome { Taken, Clamped, NotANumber, Cancelled };
    Outcome outcome = Outcome::Cancelled;
    int value = 0;  // Taken, Clamped: the number to write
};
NumberAnswer readNumberAnswer(const std::optional<std::string>& typed, int min, int max);

// The number prompt starts from the setting's value when that is a whole number, else from
// the row's default.
std::string numberPrefill(const SettingsEditorRow& row, std::string_view current);

// The number prompt's answer as decimal text: not a signed 32-bit whole number gives def,
// above max gives max, then below min gives min; a cancelled prompt gives def.
std::string askNumberResult(bool confirmed, std::string_view entered, int def, int min, int max);

// The window size (percent of the work area) to apply after an edit: the main-window row
// applies its new value (80 when it is no number), every other row the current setting.
int windowPercentAfterEdit(const SettingsEditorRow& row, std::string_view newValue,
                           int currentSizeMainWindow);
