/*
 * Runs the functions behind the settings editors through tables of literal cases. A tag is turned
 * into a row that names an editor and carries a default and limits; entered text is then clamped
 * to such limits, or combined with a row to give the window percentage. The tests share no state
 * and can run in any order.
 */
#include <gtest/gtest.h>

#include "settings/settings_editor.h"

namespace {

struct RowCase {
    const char* tag;
    SettingsEditor editor;
    int def, min, max;
};

TEST(SettingsEditor, RowsByTagPrefix) {
    using E = SettingsEditor;
    // The prefix matches in either case but must start at the first character:
    // "-SETTINGS-color-tag" is a colour, while a leading space gives None.
    const RowCase cases[] = {
        {"-settings-Color-Main-Text", E::Colour, 0, 0, 0},
        {"-SETTINGS-color-tag", E::Colour, 0, 0, 0},
        {"-settings-Font-Name", E::FontName, 0, 0, 0},
        {"-settings-Font-Size", E::FontSize, 0, -4, 10},
        {"-settings-Size-Row", E::SizeRow, 0, -4, 10},
        {"-settings-Size-Line", E::SizeLine, 1, 1, 6},
        {"-settings-Size-Top", E::SizeTop, 42, 25, 200},
        {"-settings-size-main-window", E::SizeMainWindow, 80, 40, 90},
        {"-settings-Enable-Hot-Corner", E::HotCornerToggle, 0, 0, 0},
        {"-settings-Enable-Notifications", E::NotificationsToggle, 0, 0, 0},
        {"-settings-Search-F1", E::None, 0, 0, 0},
        {"-settings-Redirect1", E::None, 0, 0, 0},
        {"tag1", E::None, 0, 0, 0},
        {" -settings-Color-Main", E::None, 0, 0, 0},
    };
    for (const RowCase& c : cases) {
        SCOPED_TRACE(c.tag);
        const SettingsEditorRow row = settingsEditorFor(c.tag);
        EXPECT_EQ(row.editor, c.editor);
        // The table's numbers count only for a row that asks for one; in the other rows they are
        // fillers.
        if (row.asksNumber()) {
            EXPECT_EQ(row.def, c.def);
            EXPECT_EQ(row.min, c.min);
            EXPECT_EQ(row.max, c.max);
        }
    }
}

TEST(SettingsEditor, ToggleFlipsOnlyAnExactYes) {
    const std::pair<const char*, const char*> cases[] = {
        {"yes", "no"}, {"no", "yes"}, {"YES", "yes"}, {"", "yes"}, {"yes ", "yes"},
    };
    for (const auto& [current, next] : cases) EXPECT_EQ(toggledValue(current), next) << current;
}

struct AskCase {
    bool confirmed;
    const char* entered;
    int def, min, max;
    const char* result;
};

TEST(SettingsEditor, AskNumberResultClamps) {
    // Parsing comes before clamping: "300" within 25..200 gives "200", but "12x" is no number and
    // gives the default. Unconfirmed text is ignored, so "123" gives "0".
    const AskCase cases[] = {
        {true, "42", 42, 25, 200, "42"},       {true, "300", 42, 25, 200, "200"},
        {true, "-10", 0, -4, 10, "-4"},        {true, "12x", 0, 0, 9999, "0"},
        {true, "20000", 0, 0, 9999, "9999"},   {true, "-5", 0, 0, 9999, "0"},
        {true, "", 42, 25, 200, "42"},         {true, "2147483647", 0, 0, 9999, "9999"},
        {true, "2147483648", 7, 0, 9999, "7"},  // not a 32-bit number
        {true, "60", 80, 40, 90, "60"},        {false, "123", 0, 0, 9999, "0"},
        {false, "", 42, 25, 200, "42"},
    };
    for (const AskCase& c : cases)
        EXPECT_EQ(askNumberResult(c.confirmed, c.entered, c.def, c.min, c.max), c.result)
            << c.confirmed << " " << c.entered;
}

TEST(SettingsEditor, WindowSizeAfterAnEdit) {
    const SettingsEditorRow mainWindow = settingsEditorFor("-settings-Size-Main-Window");
    EXPECT_EQ(windowPercentAfterEdit(mainWindow, "60", 75), 60);
    // Unreadable text gives the row's default of 80, not the current 75.
    EXPECT_EQ(windowPercentAfterEdit(mainWindow, "abc", 75), 80);
    // A row for another setting leaves the percentage at 75, although "42" is a valid number.
    EXPECT_EQ(windowPercentAfterEdit(settingsEditorFor("-settings-Size-Top"), "42", 75), 75);
}

}  // namespace
