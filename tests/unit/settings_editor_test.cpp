/*
 * Checks how a settings tag picks its editor and how text typed into a prompt becomes the value to
 * store. Tables of inputs and expected answers go through one function at a time, and the rows
 * that settingsEditorFor returns are passed on to numberPrefill and windowPercentAfterEdit, so the
 * defaults and ranges pinned in the first test also decide results in later ones. The tests share
 * no state and can run in any order.
 */
#include <gtest/gtest.h>

#include "settings/settings_editor.h"

namespace {

struct RowCase {
    const char* tag;
    SettingsEditor editor;
    // Compared only when the row asks for a number; elsewhere the zeros are fillers.
    int def, min, max;
};

TEST(SettingsEditor, RowsByTagPrefix) {
    using E = SettingsEditor;
    // Tags match in any letter case but must begin with the dash: one leading space gives None. A
    // settings tag without an editor of its own, such as Search-F1, gives None as well.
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
        if (row.asksNumber()) {
            EXPECT_EQ(row.def, c.def);
            EXPECT_EQ(row.min, c.min);
            EXPECT_EQ(row.max, c.max);
        }
    }
}

TEST(SettingsEditor, ToggleFlipsOnlyAnExactYes) {
    // Anything but a lower-case "yes" counts as off, so "YES" and "yes " both turn into "yes"
    // rather than "no".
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
    // A cancel yields the default even when a number was typed: "123" with default 0 gives "0". A
    // number out of range moves to the nearer bound, so -10 in -4..10 gives -4, while text that
    // does not parse gives the default. 2147483647 still parses and clamps to 9999; one more does
    // not, hence 7.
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

// The detailed prompt writes only what it can say it wrote: a cancel or a text that is no
// whole number writes nothing, and a number past a bound is reported as clamped.
TEST(SettingsEditor, NumberAnswerSaysWhatItWrites) {
    using O = NumberAnswer::Outcome;
    const struct {
        // An empty optional is a cancel; an empty string is an answer that is not a number.
        std::optional<std::string> typed;
        int min, max;
        O outcome;
        int value;
    } cases[] = {
        {"5", -4, 10, O::Taken, 5},
        {"-4", -4, 10, O::Taken, -4},
        {"10", -4, 10, O::Taken, 10},
        {"16", -4, 10, O::Clamped, 10},
        {"-10", -4, 10, O::Clamped, -4},
        {"2147483647", 0, 9999, O::Clamped, 9999},
        {"12x", -4, 10, O::NotANumber, 0},
        {"", -4, 10, O::NotANumber, 0},
        {"+3", -4, 10, O::NotANumber, 0},
        {"2147483648", 0, 9999, O::NotANumber, 0},
        {std::nullopt, -4, 10, O::Cancelled, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.value_or("(cancelled)"));
        const NumberAnswer a = readNumberAnswer(c.typed, c.min, c.max);
        EXPECT_EQ(a.outcome, c.outcome);
        // The value has a meaning only for these two outcomes, so the zeros in the other table
        // rows are not checked.
        if (a.outcome == O::Taken || a.outcome == O::Clamped) {
            EXPECT_EQ(a.value, c.value);
        }
    }
}

TEST(SettingsEditor, NumberPrefillIsTheValueWhenItIsANumber) {
    const SettingsEditorRow fontSize = settingsEditorFor("-settings-Font-Size");
    EXPECT_EQ(numberPrefill(fontSize, "-1"), "-1");
    // The range here is -4..10, yet 16 is neither clamped nor replaced by the default.
    EXPECT_EQ(numberPrefill(fontSize, "16"), "16") << "out of range still shows what it is";
    EXPECT_EQ(numberPrefill(fontSize, "big"), "0");
    EXPECT_EQ(numberPrefill(fontSize, ""), "0");
    EXPECT_EQ(numberPrefill(settingsEditorFor("-settings-Size-Top"), "x"), "42");
}

TEST(SettingsEditor, SettingsAndTranslationLinesAndTheirKeys) {
    // The dash after the word belongs to the prefix, so "-settings" alone does not count.
    const std::pair<const char*, bool> kinds[] = {
        {"-settings-Font-Size", true},
        {"-SETTINGS-font-size", true},
        {"-translation-folders", true},
        {"-Translation-Folders", true},
        {"-settings", false},
        {" -settings-Font-Size", false},
        {"-work", false},
        {"tag1", false},
        {".dir", false},
        {"", false},
    };
    for (const auto& [tag, keyed] : kinds) EXPECT_EQ(isSettingsOrTranslation(tag), keyed) << tag;
    EXPECT_TRUE(sameKey("-settings-Font-Size", "-SETTINGS-FONT-SIZE"));
    EXPECT_FALSE(sameKey("-settings-Font-Size", "18"));
    // Keys are compared in full, not by prefix; one extra letter makes another key.
    EXPECT_FALSE(sameKey("-settings-Font-Size", "-settings-Font-Sizes"));
    EXPECT_EQ(settingName("-settings-Font-Size"), "Font-Size");
    // The prefix is found in any letter case, and the rest keeps the case it was written in.
    EXPECT_EQ(settingName("-SETTINGS-size-top"), "size-top");
    EXPECT_EQ(settingName("-settings-"), "");
    // Text without the prefix comes back unchanged.
    EXPECT_EQ(settingName("tag1"), "tag1");
}

TEST(SettingsEditor, WindowSizeAfterAnEdit) {
    const SettingsEditorRow mainWindow = settingsEditorFor("-settings-Size-Main-Window");
    EXPECT_EQ(windowPercentAfterEdit(mainWindow, "60", 75), 60);
    // Unreadable text gives the row's default of 80, not the current 75.
    EXPECT_EQ(windowPercentAfterEdit(mainWindow, "abc", 75), 80);
    // Editing another row leaves the window at its current 75, although 42 is a valid number.
    EXPECT_EQ(windowPercentAfterEdit(settingsEditorFor("-settings-Size-Top"), "42", 75), 75);
}

}  // namespace
