/*
 * Maps the Tag of a settings row to the editor that opens for it, and turns what the user enters
 * there into the text or number to store. A fixed table gives each row its editor and, for number
 * rows, the default and bounds that the prompt helpers take. Number input passes through
 * readNumberAnswer, which clamps it and reports how it went. Nothing here keeps state between
 * calls.
 */
#include "settings/settings_editor.h"

#include "settings/settings.h"
#include "text/text.h"

namespace {

struct Prefix {
    // Must be upper case: it is compared with an upper-cased Tag, so a lower-case letter here
    // would never match.
    const char* upperPrefix;
    SettingsEditorRow row;
};

// The numbers are def, min, max. No entry is a prefix of another; one that extends another must
// stand before it.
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
    // The default row has editor None, so asksNumber() and toggles() are both false.
    return {};
}

std::string toggledValue(std::string_view current) { return current == "yes" ? "no" : "yes"; }

bool isSettingsOrTranslation(std::string_view tag) {
    const std::string upper = text::toUpper(tag);
    return upper.starts_with("-SETTINGS-") || upper.starts_with("-TRANSLATION-");
}

bool sameKey(std::string_view a, std::string_view b) {
    return text::toUpper(a) == text::toUpper(b);
}

std::string settingName(std::string_view tag) {
    // The prefix is ASCII: only its own bytes are compared, so the rest keeps its bytes.
    constexpr std::string_view kPrefix = "-SETTINGS-";
    // substr stops at the end of a shorter tag, so "-settings" stays whole, while
    // "-settings-size-row" gives "size-row".
    const std::string_view head = tag.substr(0, kPrefix.size());
    if (text::isAscii(head) && text::toUpper(head) == kPrefix) tag.remove_prefix(kPrefix.size());
    return std::string(tag);
}

NumberAnswer readNumberAnswer(const std::optional<std::string>& typed, int min, int max) {
    NumberAnswer a;
    if (!typed) return a;
    const std::optional<int> n = parseWholeNumber(*typed);
    if (!n) {
        a.outcome = NumberAnswer::Outcome::NotANumber;
        return a;
    }
    a.value = *n;
    // With 25..200, 250 becomes 200 and counts as Clamped, while 25 is Taken.
    if (a.value > max) a.value = max;
    if (a.value < min) a.value = min;
    a.outcome = a.value == *n ? NumberAnswer::Outcome::Taken : NumberAnswer::Outcome::Clamped;
    return a;
}

// The current value is not clamped here; only the answer is.
std::string numberPrefill(const SettingsEditorRow& row, std::string_view current) {
    return std::to_string(parseWholeNumber(current).value_or(row.def));
}

std::string askNumberResult(bool confirmed, std::string_view entered, int def, int min, int max) {
    const NumberAnswer a =
        readNumberAnswer(confirmed ? std::optional<std::string>(entered) : std::nullopt, min, max);
    const bool written =
        a.outcome == NumberAnswer::Outcome::Taken || a.outcome == NumberAnswer::Outcome::Clamped;
    // def is returned as given, even outside min..max.
    return std::to_string(written ? a.value : def);
}

int windowPercentAfterEdit(const SettingsEditorRow& row, std::string_view newValue,
                           int currentSizeMainWindow) {
    if (row.editor != SettingsEditor::SizeMainWindow) return currentSizeMainWindow;
    return parseWholeNumber(newValue).value_or(80);
}
