/*
 * Pins down what each key does in each state of the panels, and checks that the help, the README
 * and the handlers agree with the command table. Single key rules are rows of data that one
 * parameterized test sends through dispatchKey. The tests of the table itself pass shipped,
 * extended or tiny tables to helpLines and dispatchKey, with small functions taking the place of
 * the translation. The remaining tests cover running handlers, the order in which popups close,
 * and which key releases start a search. The message translations are shared state: the test that
 * sets them clears them again before it compares.
 */
#include "browser/key_table.h"

#include <gtest/gtest.h>

#include <QFile>
#include <Qt>
#include <algorithm>
#include <set>
#include <sstream>

namespace {

// Builds a state by naming only the flags that matter to a case; the others keep the defaults of
// PanelState. with({&P::files, &P::info}) is the explorer with the editor open.
PanelState with(std::initializer_list<bool PanelState::*> flags) {
    PanelState s;
    for (auto f : flags) s.*f = true;
    return s;
}

// One key press with the state it happens in and the command it must give. An empty state means no
// panel flag is set by the case, and an empty expected means the key must do nothing.
struct KeyCase {
    // Printed with a failure, because the generated test is known only by its index.
    const char* name;
    int key;
    bool alt;
    PanelState state;
    // A row giving only the command leaves the number at its default, and that is compared too. A
    // numbered key spells it out, as in {C::WebSearchBox, 1}.
    KeyCommand expected;
};

using C = Command;
using P = PanelState;

// Each rule is best held by a pair of rows: the state where the key acts, and the nearest state
// where it must not. Alt+R gives RenameEntry with files set and nothing once imageViewer is set as
// well. Rows do not depend on each other, so a new one can stand anywhere. Where two panels are
// open at once the row fixes which one wins, as with Down giving NextImage when files and
// imageViewer are both set.
const KeyCase kCases[] = {
    {"esc always closes", Qt::Key_Escape, false, with({&P::info, &P::files}), {C::CloseTopPopup}},
    {"right on dir opens", Qt::Key_Right, false, with({&P::selectedIsDir}), {C::OpenFromLink}},
    {"right on other link", Qt::Key_Right, false, {}, {}},
    {"right blocked by editor", Qt::Key_Right, false, with({&P::selectedIsDir, &P::info}), {}},
    {"right blocked by details",
     Qt::Key_Right,
     false,
     with({&P::selectedIsDir, &P::filesBottom}),
     {}},
    {"right blocked by image viewer",
     Qt::Key_Right,
     false,
     with({&P::selectedIsDir, &P::imageViewer}),
     {}},
    {"left hides explorer", Qt::Key_Left, false, with({&P::files}), {C::HideExplorer}},
    {"left without explorer", Qt::Key_Left, false, {}, {}},
    {"left blocked by image viewer", Qt::Key_Left, false, with({&P::files, &P::imageViewer}), {}},
    {"backspace goes up", Qt::Key_Backspace, false, with({&P::files}), {C::ExplorerUp}},
    {"backspace without explorer", Qt::Key_Backspace, false, {}, {}},
    {"backspace blocked by editor", Qt::Key_Backspace, false, with({&P::files, &P::info}), {}},
    {"down on list", Qt::Key_Down, false, {}, {C::NextRow}},
    {"down on empty list", Qt::Key_Down, false, with({&P::resultEmpty}), {}},
    {"down in explorer", Qt::Key_Down, false, with({&P::files}), {C::NextEntry}},
    {"down in image viewer",
     Qt::Key_Down,
     false,
     with({&P::files, &P::imageViewer}),
     {C::NextImage}},
    {"down behind text viewer",
     Qt::Key_Down,
     false,
     with({&P::files, &P::textViewer}),
     {C::NextEntry}},
    {"down blocked by editor", Qt::Key_Down, false, with({&P::info}), {}},
    {"up on list", Qt::Key_Up, false, {}, {C::PreviousRow}},
    {"up in explorer", Qt::Key_Up, false, with({&P::files}), {C::PreviousEntry}},
    {"up in image viewer", Qt::Key_Up, false, with({&P::imageViewer}), {C::PreviousImage}},
    {"up blocked by details", Qt::Key_Up, false, with({&P::filesBottom}), {}},
    {"enter opens row", Qt::Key_Return, false, {}, {C::OpenSelectedRow}},
    {"alt enter is enter", Qt::Key_Return, true, {}, {C::OpenSelectedRow}},
    {"enter in explorer", Qt::Key_Return, false, with({&P::files}), {C::OpenEntry}},
    {"enter while editing", Qt::Key_Return, false, with({&P::info}), {}},
    {"enter with details", Qt::Key_Return, false, with({&P::files, &P::filesBottom}), {}},
    {"home in explorer", Qt::Key_Home, false, with({&P::files}), {C::FirstEntry}},
    {"home on list", Qt::Key_Home, false, {}, {}},
    {"end in explorer", Qt::Key_End, false, with({&P::files}), {C::LastEntry}},
    {"end blocked by editor", Qt::Key_End, false, with({&P::files, &P::info}), {}},
    {"f1 from box", Qt::Key_F1, false, with({&P::info, &P::imageViewer}), {C::WebSearchBox, 1}},
    {"alt f1 is f1", Qt::Key_F1, true, {}, {C::WebSearchBox, 1}},
    {"f2 from box", Qt::Key_F2, false, {}, {C::WebSearchBox, 2}},
    {"f2 in explorer", Qt::Key_F2, false, with({&P::files}), {C::FileDetails}},
    {"f3", Qt::Key_F3, false, {}, {C::WebSearchBox, 3}},
    {"f4", Qt::Key_F4, false, with({&P::files}), {C::WebSearchBox, 4}},
    {"alt 1", Qt::Key_1, true, {}, {C::WebSearchClipboard, 1}},
    {"alt 4", Qt::Key_4, true, with({&P::info}), {C::WebSearchClipboard, 4}},
    {"plain 1", Qt::Key_1, false, {}, {}},
    {"f5 folder view", Qt::Key_F5, false, {}, {C::FolderView}},
    {"f5 reload", Qt::Key_F5, false, with({&P::files}), {C::ReloadFolder}},
    {"f6 settings", Qt::Key_F6, false, with({&P::files}), {C::SettingsView}},
    {"f7 nothing", Qt::Key_F7, false, {}, {}},
    {"f10 nothing", Qt::Key_F10, false, {}, {}},
    {"f7 nothing in the explorer without open-with lines",
     Qt::Key_F7,
     false,
     with({&P::files}),
     {}},
    {"f7 nothing without the explorer", Qt::Key_F7, false, with({&P::openWithOn}), {}},
    {"f7 opens with the first",
     Qt::Key_F7,
     false,
     with({&P::files, &P::openWithOn}),
     {C::OpenWith, 1}},
    {"f8 opens with the second",
     Qt::Key_F8,
     false,
     with({&P::files, &P::openWithOn}),
     {C::OpenWith, 2}},
    {"alt f9 is f9, also over the details",
     Qt::Key_F9,
     true,
     with({&P::files, &P::filesBottom, &P::openWithOn}),
     {C::OpenWith, 3}},
    {"f10 from the image viewer",
     Qt::Key_F10,
     false,
     with({&P::files, &P::imageViewer, &P::openWithOn}),
     {C::OpenWith, 4}},
    {"alt y copies in the explorer", Qt::Key_Y, true, with({&P::files}), {C::CopyEntry}},
    {"alt y also over the details",
     Qt::Key_Y,
     true,
     with({&P::files, &P::filesBottom}),
     {C::CopyEntry}},
    {"alt y without the explorer", Qt::Key_Y, true, {}, {}},
    {"alt y not behind the image viewer", Qt::Key_Y, true, with({&P::files, &P::imageViewer}), {}},
    {"alt y not behind the text viewer", Qt::Key_Y, true, with({&P::files, &P::textViewer}), {}},
    {"plain y types", Qt::Key_Y, false, with({&P::files}), {}},
    {"f7 not behind the text viewer",
     Qt::Key_F7,
     false,
     with({&P::files, &P::textViewer, &P::openWithOn}),
     {}},
    {"f11 resize", Qt::Key_F11, false, {}, {C::ResizeToggle}},
    {"alt d", Qt::Key_D, true, {}, {C::AddFolder}},
    {"plain d", Qt::Key_D, false, {}, {}},
    {"alt f", Qt::Key_F, true, {}, {C::AddFile}},
    {"alt c", Qt::Key_C, true, {}, {C::ResetCount}},
    {"alt x", Qt::Key_X, true, {}, {C::OpenAndRemove}},
    {"alt z in explorer", Qt::Key_Z, true, with({&P::files}), {C::MoveEntry}},
    {"alt z without explorer", Qt::Key_Z, true, {}, {}},
    {"alt t", Qt::Key_T, true, {}, {C::AddNote}},
    {"alt e", Qt::Key_E, true, {}, {C::EditLink}},
    {"alt q editing tag", Qt::Key_Q, true, with({&P::info, &P::memoTagFocused}), {C::DeleteLink}},
    {"alt q tag not focused", Qt::Key_Q, true, with({&P::info}), {}},
    {"alt q editor hidden", Qt::Key_Q, true, with({&P::memoTagFocused}), {}},
    {"alt i nothing", Qt::Key_I, true, {}, {}},
    {"alt o nothing", Qt::Key_O, true, {}, {}},
    {"alt i imports when switched on",
     Qt::Key_I,
     true,
     with({&P::importExportOn}),
     {C::ImportBookmarks}},
    {"alt o exports when switched on",
     Qt::Key_O,
     true,
     with({&P::importExportOn, &P::files}),
     {C::ExportBookmarks}},
    {"plain i types", Qt::Key_I, false, with({&P::importExportOn}), {}},
    {"alt j", Qt::Key_J, true, {}, {C::ExportJpeg}},
    {"alt k", Qt::Key_K, true, {}, {C::ExportPng}},
    {"alt p", Qt::Key_P, true, with({&P::popular}), {C::PopularTags}},
    {"alt m", Qt::Key_M, true, {}, {C::RandomImage}},
    {"ctrl closes image viewer",
     Qt::Key_Control,
     false,
     with({&P::imageViewer, &P::info}),
     {C::CloseTopPopup}},
    {"ctrl closes text viewer", Qt::Key_Control, false, with({&P::textViewer}), {C::CloseTopPopup}},
    {"ctrl is the focused text's own",
     Qt::Key_Control,
     false,
     with({&P::files, &P::textViewer, &P::textViewerFocused}),
     {}},
    {"esc closes the focused text",
     Qt::Key_Escape,
     false,
     with({&P::textViewer, &P::textViewerFocused}),
     {C::CloseTopPopup}},
    {"esc is the focused text's own with its keys",
     Qt::Key_Escape,
     false,
     with({&P::textViewer, &P::textViewerFocused, &P::textViewerKeys}),
     {}},
    {"enter is the focused text's own",
     Qt::Key_Return,
     false,
     with({&P::files, &P::textViewer, &P::textViewerFocused, &P::textViewerKeys}),
     {}},
    {"f3 is the focused text's own",
     Qt::Key_F3,
     false,
     with({&P::textViewer, &P::textViewerFocused, &P::textViewerKeys}),
     {}},
    {"backspace is the search box's own",
     Qt::Key_Backspace,
     false,
     with({&P::files, &P::textViewer, &P::textViewerFocused, &P::textViewerKeys}),
     {}},
    {"home is the search box's own",
     Qt::Key_Home,
     false,
     with({&P::files, &P::textViewer, &P::textViewerFocused, &P::textViewerKeys}),
     {}},
    {"down still moves the explorer",
     Qt::Key_Down,
     false,
     with({&P::files, &P::textViewer, &P::textViewerFocused, &P::textViewerKeys}),
     {C::NextEntry}},
    {"f3 searches the web without the setting",
     Qt::Key_F3,
     false,
     with({&P::textViewer, &P::textViewerFocused}),
     {C::WebSearchBox, 3}},
    {"f3 searches the web when the text is not focused",
     Qt::Key_F3,
     false,
     with({&P::textViewer, &P::textViewerKeys}),
     {C::WebSearchBox, 3}},
    {"enter opens the entry when the text is not focused",
     Qt::Key_Return,
     false,
     with({&P::files, &P::textViewer, &P::textViewerKeys}),
     {C::OpenEntry}},
    {"ctrl opens viewer", Qt::Key_Control, false, with({&P::files}), {C::OpenViewer}},
    {"ctrl without explorer", Qt::Key_Control, false, {}, {}},
    {"ctrl blocked by editor", Qt::Key_Control, false, with({&P::files, &P::info}), {}},
    {"other key", Qt::Key_A, false, {}, {}},
    // An empty result list shows no link: nothing acts on the one selected before.
    {"enter on empty list", Qt::Key_Return, false, with({&P::resultEmpty}), {}},
    {"keypad enter on empty list", Qt::Key_Enter, false, with({&P::resultEmpty}), {}},
    {"enter in explorer, empty list",
     Qt::Key_Return,
     false,
     with({&P::files, &P::resultEmpty}),
     {C::OpenEntry}},
    {"alt c on empty list", Qt::Key_C, true, with({&P::resultEmpty}), {}},
    {"alt x on empty list", Qt::Key_X, true, with({&P::resultEmpty}), {}},
    {"alt e on empty list", Qt::Key_E, true, with({&P::resultEmpty}), {}},
    {"alt q on empty list",
     Qt::Key_Q,
     true,
     with({&P::info, &P::memoTagFocused, &P::resultEmpty}),
     {}},
    {"alt t on empty list", Qt::Key_T, true, with({&P::resultEmpty}), {C::AddNote}},
    {"alt d on empty list", Qt::Key_D, true, with({&P::resultEmpty}), {C::AddFolder}},
    // The explorer's operations by key: only on a list on show, not behind a viewer.
    {"alt r renames", Qt::Key_R, true, with({&P::files}), {C::RenameEntry}},
    {"alt w deletes", Qt::Key_W, true, with({&P::files, &P::filesBottom}), {C::DeleteEntry}},
    {"alt n new folder", Qt::Key_N, true, with({&P::files}), {C::NewFolder}},
    {"alt a new file", Qt::Key_A, true, with({&P::files, &P::resultEmpty}), {C::NewFile}},
    {"alt h digest", Qt::Key_H, true, with({&P::files}), {C::DigestEntry}},
    {"alt b bookmark", Qt::Key_B, true, with({&P::files}), {C::BookmarkEntry}},
    {"alt w without explorer", Qt::Key_W, true, {}, {}},
    {"alt r behind image viewer", Qt::Key_R, true, with({&P::files, &P::imageViewer}), {}},
    {"alt w behind text viewer", Qt::Key_W, true, with({&P::files, &P::textViewer}), {}},
    {"alt n without explorer", Qt::Key_N, true, with({&P::info}), {}},
    {"plain w types", Qt::Key_W, false, with({&P::files}), {}},
    {"plain a types", Qt::Key_A, false, with({&P::files}), {}},
    {"alt u undoes", Qt::Key_U, true, {}, {C::Undo}},
    {"alt u in explorer", Qt::Key_U, true, with({&P::files, &P::info}), {C::Undo}},
    {"alt u not in image viewer", Qt::Key_U, true, with({&P::files, &P::imageViewer}), {}},
    {"plain u types", Qt::Key_U, false, {}, {}},
    {"alt l menu entry", Qt::Key_L, true, {}, {C::CreateMenuEntry}},
    {"alt l menu entry in explorer", Qt::Key_L, true, with({&P::files}), {C::CreateMenuEntry}},
    {"plain l types", Qt::Key_L, false, {}, {}},
    // The translations have a key of their own only while the list hides them.
    {"alt v translations", Qt::Key_V, true, with({&P::ownLinesHidden}), {C::TranslationView}},
    {"alt v translations from the explorer",
     Qt::Key_V,
     true,
     with({&P::ownLinesHidden, &P::files, &P::resultEmpty}),
     {C::TranslationView}},
    {"alt v while own lines show", Qt::Key_V, true, with({&P::files}), {}},
    {"plain v types", Qt::Key_V, false, with({&P::ownLinesHidden}), {}},
    // The help's own keys, with the setting that gives them.
    {"f12 toggles help", Qt::Key_F12, false, with({&P::helpKey}), {C::ToggleHelp}},
    {"f12 over the explorer", Qt::Key_F12, false, with({&P::helpKey, &P::files}), {C::ToggleHelp}},
    {"f12 without the setting", Qt::Key_F12, false, with({&P::message}), {}},
    {"page down scrolls help",
     Qt::Key_PageDown,
     false,
     with({&P::helpKey, &P::message}),
     {C::HelpPageDown}},
    {"page up scrolls help",
     Qt::Key_PageUp,
     false,
     with({&P::helpKey, &P::message}),
     {C::HelpPageUp}},
    {"home scrolls help", Qt::Key_Home, false, with({&P::helpKey, &P::message}), {C::HelpTop}},
    {"end scrolls help", Qt::Key_End, false, with({&P::helpKey, &P::message}), {C::HelpEnd}},
    {"page down without help", Qt::Key_PageDown, false, with({&P::helpKey}), {}},
    {"page down without the setting", Qt::Key_PageDown, false, with({&P::message}), {}},
    {"page down in the focused help",
     Qt::Key_PageDown,
     false,
     with({&P::helpKey, &P::message, &P::helpFocused}),
     {}},
    {"home in the explorer over help",
     Qt::Key_Home,
     false,
     with({&P::helpKey, &P::message, &P::files}),
     {C::FirstEntry}},
    {"end with the editor over help",
     Qt::Key_End,
     false,
     with({&P::helpKey, &P::message, &P::info}),
     {}},
};

// The fixture holds nothing of its own; it only ties the parameter type to the test.
class KeyTable : public ::testing::TestWithParam<KeyCase> {};

// dispatchKey is called here without a table, so the rows check the program's own key rules.
TEST_P(KeyTable, DispatchesFirstMatchingRow) {
    const KeyCase& c = GetParam();
    const KeyCommand got = dispatchKey(c.key, c.alt, c.state);
    // The command is compared as an int so that a failure shows readable numbers. Both checks are
    // EXPECT, so a wrong command does not hide a wrong number.
    EXPECT_EQ(static_cast<int>(got.command), static_cast<int>(c.expected.command)) << c.name;
    EXPECT_EQ(got.number, c.expected.number) << c.name;
}

// Each row becomes a test of its own, so one failing rule does not stop the rows after it.
INSTANTIATE_TEST_SUITE_P(Rows, KeyTable, ::testing::ValuesIn(kCases));

// Takes the place of the translation and returns the English text, so the expected lines do not
// depend on translations that are loaded.
std::string englishOnly(std::string_view, std::string_view english,
                        std::initializer_list<MessageArg>) {
    return std::string(english);
}
// Returns the message key instead of the text, which shows whether a line went through the
// translation at all: help-resize comes out as [help-resize].
std::string keyInBrackets(std::string_view key, std::string_view,
                          std::initializer_list<MessageArg>) {
    // Appended, not "[" + key: GCC 12 takes the prefix before a string for an overflow.
    return std::string("[").append(key).append("]");
}

// Sets the switches by position, so a switch added to HelpSwitches needs a further true here, or
// the tests using this would run with it at its default.
HelpSwitches allSwitches() { return {true, true, true, true}; }

// A row added to a table shows in the help where it stands, and its key dispatches its
// command; a row without help text adds no line.
TEST(CommandTable, ARowAddedToTheTableShowsInTheHelpAndDispatches) {
    const std::span<const CommandRow> shipped = commandTable();
    // A copy, because the span only views the shipped rows. The shipped table stays as it was and
    // serves as the baseline further down.
    std::vector<CommandRow> table(shipped.begin(), shipped.end());
    const auto f11 = std::find_if(table.begin(), table.end(),
                                  [](const CommandRow& r) { return r.key == Qt::Key_F11; });
    // Has to stop the test: inserting at f11 + 1 is undefined when the row was not found.
    ASSERT_NE(f11, table.end());
    // The added row uses Alt+G, which the shipped table leaves free, as a check below confirms.
    // Otherwise an earlier row could answer for it.
    const CommandRow added{
        Command::AddNote, Qt::Key_G, Mod::Alt,
        nullptr,          0,         {"help-test-note", "Alt+G = a note for the test"}};
    // Has no help text, so the expected help gains one line from the two added rows, not two.
    const CommandRow quiet{Command::AddFile, Qt::Key_J, Mod::Alt};  // after Alt+J's own row
    // The insert has to come before push_back: growing the vector may move its rows, and f11 would
    // then no longer point into it.
    table.insert(f11 + 1, added);
    table.push_back(quiet);

    // Runs with the default switches and with all of them on, since the place of the new line must
    // not depend on which switched lines stand around it.
    for (const HelpSwitches& on : {HelpSwitches{}, allSwitches()}) {
        const std::vector<std::string> before = helpLines(shipped, on, englishOnly);
        std::vector<std::string> want = before;
        // The expected help is the shipped help plus one line directly after F11, so a lost,
        // doubled or moved line fails as well.
        want.insert(std::find(want.begin(), want.end(), "F11 = resize window") + 1,
                    "Alt+G = a note for the test");
        EXPECT_EQ(helpLines(table, on, englishOnly), want);
    }
    EXPECT_EQ(dispatchKey(table, Qt::Key_G, true, {}), (KeyCommand{Command::AddNote}));
    // The row asks for Mod::Alt, so G alone must not trigger it.
    EXPECT_EQ(dispatchKey(table, Qt::Key_G, false, {}), KeyCommand{});
    EXPECT_EQ(dispatchKey(shipped, Qt::Key_G, true, {}), KeyCommand{});
    // The first row that holds decides: the row added after Alt+J's own changes nothing.
    EXPECT_EQ(dispatchKey(table, Qt::Key_J, true, {}), (KeyCommand{Command::ExportJpeg}));
}

// Takes each switch in turn and checks both directions, so a line tied to the wrong switch is
// caught.
TEST(CommandTable, ASwitchedRowShowsOnlyWithItsSwitch) {
    // Pairs the value a row carries with the member that turns it on. The two are separate types,
    // so nothing but this list links them for the test.
    struct Case {
        HelpSwitch sw;
        bool HelpSwitches::*flag;
    };
    const Case cases[] = {{HelpSwitch::TransferKeys, &HelpSwitches::transferKeys},
                          {HelpSwitch::OpenWithKeys, &HelpSwitches::openWithKeys},
                          {HelpSwitch::TranslationsKey, &HelpSwitches::translationsKey},
                          {HelpSwitch::HelpKey, &HelpSwitches::helpKey}};
    for (const Case& c : cases) {
        // The switched line stands between two lines without a switch. These must stay in both
        // runs, which shows that only the one line is dropped and the order holds. The last row
        // has no message key and is a blank line.
        const CommandRow rows[] = {
            {Command::None, 0, Mod::Any, nullptr, 0, {"help-test-a", "first"}},
            {Command::AddNote, Qt::Key_G, Mod::Alt, nullptr, 0, {"help-test-b", "switched", c.sw}},
            {Command::None, 0, Mod::Any, nullptr, 0, {nullptr, " "}},
        };
        // Every switch but the one under test is on, so the line would show if it listened to any
        // of the others.
        HelpSwitches on = allSwitches();
        on.*c.flag = false;
        // The extra parentheses are needed: the preprocessor does not treat braces as grouping and
        // would split the macro's arguments at the commas inside them.
        EXPECT_EQ(helpLines(rows, on, englishOnly), (std::vector<std::string>{"first", " "}));
        // Now only the switch under test is on, so the line must show without help from the
        // others.
        on = {};
        on.*c.flag = true;
        EXPECT_EQ(helpLines(rows, on, englishOnly),
                  (std::vector<std::string>{"first", "switched", " "}));
    }
}

// Each line with a message key goes through the translation; the blank lines stay blank.
TEST(CommandTable, HelpLinesAreTranslated) {
    const std::vector<std::string> english = helpLines(commandTable(), allSwitches(), englishOnly);
    const std::vector<std::string> keyed = helpLines(commandTable(), allSwitches(), keyInBrackets);
    // An ASSERT, because the loop below uses one index for both lists and would read past the end
    // of the shorter one.
    ASSERT_EQ(keyed.size(), english.size());
    std::set<std::string> keys;
    for (size_t i = 0; i < keyed.size(); ++i) {
        // A blank line has no key to translate, so it must come out the same from both functions.
        if (english[i] == " ") {
            EXPECT_EQ(keyed[i], " ") << i;
            continue;
        }
        EXPECT_TRUE(keyed[i].starts_with("[help-")) << keyed[i];
        // insert reports false in second when the key is already in the set. Two lines sharing one
        // key would both receive the same translation.
        EXPECT_TRUE(keys.insert(keyed[i]).second) << keyed[i] << " serves two lines";
    }
    // Through msg(): a translation line takes the English line's place.
    setMessageTranslations({{messageKeyUpper("help-resize"), "F11 = Fenstergröße"}});
    const std::vector<std::string> german = helpLines(commandTable(), {}, msg);
    // Cleared as soon as the German lines are taken, and before the comparison, so that later
    // tests calling msg see no leftover translation whatever the outcome here.
    setMessageTranslations({});
    // Built with the same default switches as the German help and changed in one line, so the
    // comparison also shows that lines without a translation keep their English text.
    std::vector<std::string> want = helpLines(commandTable(), {}, englishOnly);
    *std::find(want.begin(), want.end(), "F11 = resize window") = "F11 = Fenstergröße";
    EXPECT_EQ(german, want);
}

// The README's key table lists exactly the keys the window's table gives a command.
TEST(CommandTable, TheReadmeListsTheSameKeys) {
    // SOURCE_DIR has to be a string literal set by the build, as it is joined to the file name at
    // compile time.
    QFile f(SOURCE_DIR "/README.md");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    std::istringstream readme(f.readAll().toStdString());
    std::set<std::string> listed;
    bool inKeys = false;
    for (std::string l; std::getline(readme, l);) {
        // Each second-level heading decides anew, so the flag goes on at "## Keys" and off at the
        // next such heading. A "### " heading does not match the prefix and leaves it alone.
        if (l.starts_with("## ")) inKeys = l == "## Keys";
        // Of the section only table rows are read. A separator such as |---|---| has no space
        // after its first bar and drops out here; the title row is skipped by its text.
        if (!inKeys || !l.starts_with("| ") || l.starts_with("| Keys |")) continue;
        // Cuts out the first cell. In "| Alt+E | edit link |" the next " |" is at position 7, so 7
        // - 2 = 5 characters are taken from position 2, giving "Alt+E".
        const std::string cell = l.substr(2, l.find(" |", 1) - 2);
        std::istringstream names(cell);
        // One cell may list several keys: "F1, F2" splits into "F1" and " F2", and the erase below
        // removes the leading space. Spaces after a name are not removed.
        for (std::string name; std::getline(names, name, ',');) {
            name.erase(0, name.find_first_not_of(' '));
            EXPECT_TRUE(listed.insert(name).second) << name << " is listed twice";
        }
    }
    // A set, because one key can appear in several rows for different states, and Return and Enter
    // share the name "Enter". The README lists each name once.
    std::set<std::string> bound;
    for (const CommandRow& r : commandTable())
        if (r.key != 0 && r.command != Command::None) bound.insert(keyName(r.key, r.mod));
    // Keeps the comparison from passing with two empty sets.
    ASSERT_FALSE(bound.empty());
    EXPECT_EQ(listed, bound);
}

// A help line names the key of the row it stands on, so a key changed in its row without its
// line (or a line moved to another row) shows here.
TEST(CommandTable, EachHelpLineNamesTheKeyOfItsRow) {
    // The help writes ENTER and ESC where keyName gives Enter and Esc, so both sides are raised to
    // capitals first. The cast matters because toupper is undefined for a negative char, which
    // bytes outside ASCII can be.
    auto upper = [](std::string t) {
        for (char& c : t) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return t;
    };
    // name as a word of text: F1 is not in F12, Up not in Popup.
    auto namesWord = [](const std::string& text, const std::string& name) {
        auto word = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; };
        // Every occurrence is tried, as the first may lie inside a longer word. In "F12, F1" the
        // search for F1 finds position 0, rejects it because 2 follows, and accepts position 5.
        for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) {
            const size_t end = at + name.size();
            // The start and end of the text count as borders, and so does punctuation: ALT+1 is
            // accepted in "ALT+1..4" because a period follows it.
            if ((at == 0 || !word(text[at - 1])) && (end == text.size() || !word(text[end])))
                return true;
        }
        return false;
    };
    int named = 0;
    for (const CommandRow& r : commandTable()) {
        // Rows without a key are plain text in the help, and rows without help text have no line
        // to check.
        if (r.key == 0 || !r.help.english) continue;
        ++named;
        EXPECT_TRUE(namesWord(upper(r.help.english), upper(keyName(r.key, r.mod))))
            << r.help.english << " does not name " << keyName(r.key, r.mod);
    }
    // Makes sure the loop really compared lines; if the rows lost their keys or texts it would
    // otherwise pass without checking anything.
    EXPECT_GT(named, 30);
}

// The handlers write into one list, which shows which of them ran, in which order, and with what
// number and Shift state.
TEST(CommandHandlers, RunTheHandlerOfTheCommandWithTheKeysNumberAndShift) {
    CommandHandlers handlers;
    std::vector<std::string> ran;
    handlers.on(Command::OpenWith, [&](const KeyPress& k) {
        ran.push_back("open with " + std::to_string(k.number) + (k.shift ? " shift" : ""));
    });
    handlers.on(Command::Undo, [&](const KeyPress&) { ran.push_back("undo"); });
    // The number comes from the command and Shift from the second argument, and the handler
    // receives both in its KeyPress: 3 and true give "open with 3 shift".
    EXPECT_TRUE(handlers.run({Command::OpenWith, 3}, true));
    EXPECT_TRUE(handlers.run({Command::Undo}, false));
    // A command without a handler returns false, as does the empty command below. The list
    // compared afterwards shows that neither of them ran anything.
    EXPECT_FALSE(handlers.run({Command::NewFile}, false));
    EXPECT_FALSE(handlers.run({}, false));
    EXPECT_EQ(ran, (std::vector<std::string>{"open with 3 shift", "undo"}));
    EXPECT_TRUE(handlers.has(Command::Undo));
    EXPECT_FALSE(handlers.has(Command::NewFile));
}

// These spellings are what the README and the help lines are compared with, so a changed name has
// to be changed there too. Mod::Alt adds the prefix and Mod::Any adds none.
TEST(CommandTable, KeyNames) {
    EXPECT_EQ(keyName(Qt::Key_E, Mod::Alt), "Alt+E");
    EXPECT_EQ(keyName(Qt::Key_1, Mod::Alt), "Alt+1");
    EXPECT_EQ(keyName(Qt::Key_F5, Mod::Any), "F5");
    EXPECT_EQ(keyName(Qt::Key_Escape, Mod::Any), "Esc");
    EXPECT_EQ(keyName(Qt::Key_Return, Mod::Any), "Enter");
    EXPECT_EQ(keyName(Qt::Key_Enter, Mod::Any), "Enter");
    EXPECT_EQ(keyName(Qt::Key_Control, Mod::Any), "Ctrl");
    EXPECT_EQ(keyName(Qt::Key_PageDown, Mod::Any), "PageDown");
    EXPECT_EQ(keyName(Qt::Key_Backspace, Mod::Any), "Backspace");
}

// Starts with all seven layers open and closes the top one each time, so every step has to reveal
// exactly the next layer.
TEST(TopPopup, EscWalksOutwardOneLayerAtATime) {
    PanelState s = with({&P::popular, &P::textViewer, &P::imageViewer, &P::filesBottom, &P::files,
                         &P::info, &P::message});
    const Popup order[] = {Popup::Popular,     Popup::TextViewer, Popup::ImageViewer,
                           Popup::FilesBottom, Popup::Files,      Popup::Info,
                           Popup::Message};
    // Must run parallel to order: flags[k] is the flag behind order[k]. A new layer belongs in the
    // starting state, in both arrays and in the loop's limit of 7.
    bool PanelState::*flags[] = {&P::popular, &P::textViewer, &P::imageViewer, &P::filesBottom,
                                 &P::files,   &P::info,       &P::message};
    for (size_t k = 0; k < 7; ++k) {
        EXPECT_EQ(topPopup(s), order[k]);
        // Stands in for closing the popup. After popular is cleared in the first round, the second
        // has to report TextViewer.
        s.*flags[k] = false;
    }
    EXPECT_EQ(topPopup(s), Popup::None);
}

TEST(TopPopup, ExplorerClosesBeforeEditor) {
    // The same order also decides who gets a shared key: with files and message both set the
    // explorer is on top, so Home moves in its list and does not scroll the help.
    EXPECT_EQ(topPopup(with({&P::files, &P::info})), Popup::Files);
}

}  // namespace

TEST(ReleaseStartsSearch, QuietKeysAltAndTheExplorerDoNotSearch) {
    struct Case {
        int key;
        // The last value is the expected answer; the two before it are the Alt and explorer
        // arguments, in the order of the call.
        bool alt, explorer, searches;
    };
    // The rows mark the borders of the rule. F12 is quiet and F13 searches, Backspace is quiet and
    // Delete searches. The A key appears three times: it searches by itself, but not with Alt and
    // not with the explorer open.
    const Case cases[] = {
        {Qt::Key_A, false, false, true},          {Qt::Key_5, false, false, true},
        {Qt::Key_Minus, false, false, true},      {Qt::Key_Delete, false, false, true},
        {Qt::Key_F13, false, false, true},        {Qt::Key_A, true, false, false},
        {Qt::Key_A, false, true, false},          {Qt::Key_Space, false, false, false},
        {Qt::Key_Backspace, false, false, false}, {Qt::Key_Return, false, false, false},
        {Qt::Key_Enter, false, false, false},     {Qt::Key_Escape, false, false, false},
        {Qt::Key_Left, false, false, false},      {Qt::Key_Down, false, false, false},
        {Qt::Key_Home, false, false, false},      {Qt::Key_End, false, false, false},
        {Qt::Key_Control, false, false, false},   {Qt::Key_Alt, false, false, false},
        {Qt::Key_Shift, false, false, false},     {Qt::Key_F1, false, false, false},
        {Qt::Key_F12, false, false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(releaseStartsSearch(c.key, c.alt, c.explorer), c.searches)
            << std::hex << c.key << " alt " << c.alt << " explorer " << c.explorer;
}
