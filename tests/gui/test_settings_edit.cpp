/*
 * Clicks and types on settings rows in the real window, then checks what the line in the link
 * store holds, which dialogs were opened and with which starting values. Answers are queued in the
 * fake platform before the click, because the dialog asks for them while the click is still being
 * handled. SettingsEditTest works on small hand-made files, so number prompts start from defaults
 * there. DeliveredSettingsTest copies the delivered links.txt, whose switch lines turn on the
 * keyboard editing and the detailed prompt, and can leave chosen switches out to get the plain
 * behaviour back.
 */
#include "browser_fixture.h"
#include "text/text.h"

namespace {

// Adds five ordinary links behind the given lines, so a settings edit that hits the wrong line has
// something to damage. Totals in the tests include them: three settings lines give 8 links.
std::vector<std::string> withLinks(std::vector<std::string> lines) {
    for (const char* l :
         {"https://one.example^a^0^^", "https://two.example^b^0^^", "https://three.example^c^0^^",
          "https://four.example^d^0^^", "https://five.example^e^0^^"})
        lines.push_back(l);
    return lines;
}

}  // namespace

class SettingsEditTest : public BrowserTest {
protected:
    // Finds the row by its value, not its key, so the value must be listed and be the only such
    // path. After an edit the next click has to name the new value.
    void clickSetting(const std::string& path) { clickRow(rowOfPath(path), Qt::LeftButton); }
};

// A fresh window is started for each case on one settings line plus the five links. Numbers
// outside the range are clamped: -10 for Font-Size becomes -4, 9 for Size-Line becomes 6 and 300
// for Size-Top becomes 200. A cancelled number prompt still writes the prefilled default, so
// Size-Row goes from 3 to 0, while a cancelled colour or font dialog leaves the value as it was.
TEST_F(SettingsEditTest, EachRowOpensItsEditorAndWritesTheValue) {
    struct Case {
        const char* tag;
        const char* path;
        std::optional<std::string> typed;  // number prompt answer
        std::optional<Rgb> colour;
        std::optional<std::string> font;
        const char* prefill;  // "" when no prompt is expected
        const char* written;
    };
    const Case cases[] = {
        {"-settings-Color-Tag", "#808080", {}, rgbOf(255, 0, 0), {}, "", "#FF0000"},
        {"-settings-Color-Main-Text", "#808080", {}, std::nullopt, {}, "", "#808080"},
        {"-settings-Font-Name", "DejaVu Sans", {}, {}, std::string("Segoe UI"), "", "Segoe UI"},
        {"-settings-Font-Name", "DejaVu Sans", {}, {}, std::nullopt, "", "DejaVu Sans"},
        {"-settings-Font-Size", "2", std::string("-10"), {}, {}, "0", "-4"},
        {"-settings-Size-Row", "3", std::nullopt, {}, {}, "0", "0"},
        {"-settings-Size-Line", "2", std::string("9"), {}, {}, "1", "6"},
        {"-settings-Size-Top", "60", std::string("42"), {}, {}, "42", "42"},
        {"-settings-Size-Top", "60", std::string("300"), {}, {}, "42", "200"},
        {"-settings-Size-Main-Window", "80", std::string("50"), {}, {}, "80", "50"},
        {"-settings-Enable-Hot-Corner", "no", {}, {}, {}, "", "yes"},
        {"-settings-Enable-Hot-Corner", "YES", {}, {}, {}, "", "yes"},
        {"-settings-Enable-Hot-Corner", "yes", {}, {}, {}, "", "no"},
        {"-settings-enable-notifications", "yes", {}, {}, {}, "", "no"},
        {"-settings-Search-F1", "https://s.example/%s", {}, {}, {}, "", "https://s.example/%s"},
    };
    for (const Case& c : cases) {
        const std::string name = std::string(c.tag) + " " + c.path;
        // A new fake platform drops the answers left over from the previous case and the recorded
        // prefills, which are compared as whole lists below.
        platform = FakePlatform();
        writeLinks(withLinks({std::string(c.path) + "^" + c.tag + "^^^"}));
        start();
        // A cancel is also an answer and must be queued: Size-Row has no typed text, but its
        // prefill shows that a prompt is expected. Colour and font answers are queued for every
        // case and simply stay unused when no such dialog opens.
        if (c.typed || std::string(c.prefill) != "") platform.inputAnswers.push_back(c.typed);
        platform.colorAnswers.push_back(c.colour);
        platform.fontAnswers.push_back(c.font);
        const bool isColour = std::string(c.tag).find("Color") != std::string::npos;
        const bool isFont = std::string(c.tag).find("Font-Name") != std::string::npos;
        clickSetting(c.path);

        // The key is the steady handle here, since the path is the very field the edit rewrites.
        const int i = form->model.links.findByTag(c.tag);
        ASSERT_GE(i, 0) << name;
        const FavRecord r = form->model.links.readLink(i);
        EXPECT_EQ(r.path, c.written) << name;
        // The modified date tells a write from no write. A cancelled number prompt counts as a
        // write because the default is saved, so Size-Row gets the fake clock's time; a cancelled
        // colour or font, and Search-F1 which has no editor, keep the empty date.
        const bool changed = std::string(c.written) != c.path || std::string(c.prefill) != "" ||
                             std::string(c.tag).find("Enable") != std::string::npos;
        EXPECT_EQ(r.dateM, changed ? "22.05.27 12:00:00" : "") << name;
        EXPECT_EQ(platform.inputPrefills, std::string(c.prefill).empty()
                                              ? std::vector<std::string>{}
                                              : std::vector<std::string>{c.prefill})
            << name;
        // Comparing with an empty list for the other kinds also proves that no colour dialog
        // opened for them. For a colour row the dialog must start from the colour in the line.
        EXPECT_EQ(platform.colorInitials,
                  isColour ? std::vector<Rgb>{colorFromHtml(c.path)} : std::vector<Rgb>{})
            << name;
        EXPECT_EQ(platform.fontInitials,
                  isFont ? std::vector<std::string>{c.path} : std::vector<std::string>{})
            << name;
        // The window goes before the next round replaces the platform and the file it works with.
        form.reset();
    }
}

// Edits are checked through the window's own geometry and settings, without a restart. The
// expected rectangles fit a screen area of 1920 x 1050: 80 percent is 1536 x 840 at 192, 105, and
// 50 percent is 960 x 525 at 480, 262, where the half pixel of 262.5 is dropped.
TEST_F(SettingsEditTest, NewValuesTakeEffectAtOnce) {
    writeLinks(withLinks({"60^-settings-Size-Top^^^", "80^-settings-Size-Main-Window^^^",
                          "#101010^-settings-Color-Main^^^"}));
    start();
    EXPECT_EQ(form->PanelTop->height(), 50);  // 840 x 60 / 1000 = 50.4
    platform.inputAnswers.push_back("42");
    clickSetting("60");
    EXPECT_EQ(form->PanelTop->height(), 35);  // 840 x 42 / 1000 = 35.28

    platform.colorAnswers.push_back(rgbOf(0, 0, 255));
    // The row still carries its old value as path until the answer is written, so it is found by
    // #101010 and not by blue.
    clickSetting("#101010");
    EXPECT_EQ(form->model.settings.colorMain, rgbOf(0, 0, 255));

    platform.inputAnswers.push_back("50");
    clickSetting("80");
    EXPECT_EQ(form->geometry(), QRect(480, 262, 960, 525));
    // Without the detailed prompt, a text that is no number writes the default 80, which also
    // brings the window back to its first size. The row is found by 50, the value written just
    // before.
    platform.inputAnswers.push_back("not a number");
    clickSetting("50");
    EXPECT_EQ(linkOf("80").tag, "-settings-Size-Main-Window");  // the default written back
    EXPECT_EQ(form->geometry(), QRect(192, 105, 1536, 840));
}

// Two edits in a row behave differently because the first one puts the placeholder back in the
// search box but leaves the F6 results standing. The file has three settings lines and five links.
TEST_F(SettingsEditTest, PlaceholderAfterAnEditListsEverythingOnTheNextEdit) {
    writeLinks(withLinks({"no^-settings-Enable-Hot-Corner^^^",
                          "no^-settings-Enable-Notifications^^^", "2^-settings-Size-Line^^^"}));
    start();
    form->FormKeyDown(Qt::Key_F6, {});
    ASSERT_EQ(form->model.resultCount(), 3);
    clickRow(1, Qt::LeftButton);
    EXPECT_EQ(form->model.links.size(), 8);
    EXPECT_EQ(form->MemoSearch->text(), "Search");
    // The result list and the search box no longer agree here: the box shows the placeholder, yet
    // the rows are still those of the settings search.
    EXPECT_EQ(form->model.resultCount(), 3);  // still only settings rows
    for (int r = 0; r < 3; ++r) EXPECT_EQ(form->model.readRow(r).tag.rfind("-settings-", 0), 0u);

    // The next edit searches with the placeholder, which lists every line.
    clickRow(2, Qt::LeftButton);
    EXPECT_EQ(form->model.resultCount(), form->model.links.size());
    // The save re-sorts in tag order, and that order always selects the first row.
    EXPECT_EQ(form->model.selectedRow, 0);
    EXPECT_EQ(form->MemoSearch->text(), "Search");
}

// The click on a settings row opens its editor whichever search listed it. The lower-case word
// finds the Color key, and only that line of the six.
TEST_F(SettingsEditTest, SettingsRowFoundByAnOrdinarySearchIsEditedToo) {
    writeLinks(withLinks({"#808080^-settings-Color-Tag^^^"}));
    start();
    form->MemoSearch->setText("color");
    // Setting the text sends no key event, so the key handler is called directly to run the
    // search.
    form->MemoSearchKeyUp(Qt::Key_R, {});
    ASSERT_EQ(form->model.resultCount(), 1);
    platform.colorAnswers.push_back(rgbOf(0, 255, 0));
    clickRow(0, Qt::LeftButton);
    EXPECT_EQ(linkOf("#00FF00").tag, "-settings-Color-Tag");
}

// A clipboard tick may capture a link while the prompt waits; the capture re-sorts and
// reselects row 0, the new link. The value still belongs to the row that was clicked.
TEST_F(SettingsEditTest, CaptureWhileTheEditorWaitsLeavesTheNewLinkAlone) {
    struct Case {
        const char* line;
        bool colour;
        const char* written;
    };
    // The added date lies before the fake clock's day, so a link captured during the prompt sorts
    // above the settings line and takes row 0.
    const Case cases[] = {{"60^-settings-Size-Top^^22.01.01 10:00:00^", false, "42"},
                          {"#808080^-settings-Color-Tag^^22.01.01 10:00:00^", true, "#FF0000"}};
    for (const Case& c : cases) {
        platform = FakePlatform();
        writeLinks(withLinks({c.line}));
        start();
        const std::string path = std::string(c.line).substr(0, std::string(c.line).find('^'));
        // The key is read before the click, while the line can still be found by its old value;
        // afterwards it is the only way back to it.
        const std::string tag = form->model.links.readLink(form->model.links.findByPath(path)).tag;
        platform.inputAnswers.push_back("42");
        platform.colorAnswers.push_back(rgbOf(255, 0, 0));
        // Runs in the middle of the click, between opening the dialog and getting its answer. The
        // tick adds the link and moves the selection, so an editor that wrote to the selected row
        // on return would put 42 or #FF0000 into the new link.
        platform.whileDialogOpen = [this] {
            platform.clipboard = "https://captured.example";
            form->TimerClipTimer();
        };
        clickSetting(path);
        EXPECT_TRUE(hasLink("https://captured.example")) << c.line;
        EXPECT_EQ(linkOf("https://captured.example").tag, "tag1") << c.line;
        // Both halves matter: the captured link keeps its path and tag, and the answer lands on
        // the line with the clicked key.
        EXPECT_EQ(form->model.links.readLink(form->model.links.findByTag(tag)).path, c.written)
            << c.line;
        form.reset();
    }
}

// The delivered links.txt, which switches on the settings editor's keys, the kept keys and
// the detailed number prompt.
class DeliveredSettingsTest : public SettingsEditTest {
protected:
    // Writes a copy of the delivered file, without empty lines and without the switches named in
    // the argument, and starts the window on it. A failed open ends only this helper, not the test
    // that called it.
    void startDelivered(const std::vector<std::string>& without = {}) {
        QFile in(SOURCE_DIR "/dist/links.txt");
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        std::vector<std::string> lines;
        for (const QByteArray& l : in.readAll().split('\n')) {
            const std::string line = l.toStdString();
            bool dropped = line.empty();
            // Compares the end of the line, so a switch is dropped only when its key is the last
            // field, with no count or dates behind it. The caret in front keeps a longer key with
            // the same ending from matching.
            for (const std::string& key : without) dropped = dropped || line.ends_with("^" + key);
            if (!dropped) lines.push_back(line);
        }
        writeLinks(lines);
        start();
    }
    // Counts over the whole store and not the listed rows, so the number is the same whether the
    // settings are hidden, searched or shown. Field 1 is the tag, as the path is field 0.
    int settingsCount() const {
        int n = 0;
        for (const std::string& l : form->model.links.copyLines())
            n += fieldOf(l, 1).starts_with("-settings-");
        return n;
    }
    // Needs the line to be in the current results, so a search or F6 comes first; the delivered
    // file hides these lines from the plain list. The window is synced afterwards because the row
    // is selected in the model directly.
    void selectTag(const std::string& tag) {
        for (int r = 0; r < form->model.resultCount(); ++r)
            if (form->model.readRow(r).tag == tag) {
                form->model.selectRow(r);
                form->syncFromModel();
                return;
            }
        FAIL() << tag << " is not listed";
    }
    std::string valueOf(const char* key) const { return form->model.links.valueOf(key); }
    std::string notice() const { return text::str(form->ImageSearch->accessibleDescription()); }
    // Null means that neither box of the link editor has the focus, so callers check for that
    // before asking for a name.
    Memo* focusedBox() const {
        if (form->PanelInfo->MemoTag->hasFocus()) return form->PanelInfo->MemoTag;
        if (form->PanelInfo->MemoPath->hasFocus()) return form->PanelInfo->MemoPath;
        return nullptr;
    }
};

// Alt+E on a settings row opens the editor a click opens; on a settings line without one,
// and on a translation line, the link editor opens on the value. Without the line, Alt+E
// opens the link editor on the Tag, as before.
TEST_F(DeliveredSettingsTest, AltEOnASettingsRowOpensTheRowsOwnEditor) {
    // A null in written means that the value must be the one read before the key press. The last
    // case repeats Font-Size without its switch line and must open the link editor on the Tag
    // instead.
    const struct {
        const char* name;
        const char* tag;
        bool switchOn;
        const char* editorBox;  // "" when the link editor stays closed
        const char* written;
    } cases[] = {
        {"number", "-settings-Font-Size", true, "", "5"},
        {"colour", "-settings-Color-Tag", true, "", "#FF0000"},
        {"toggle", "-settings-Enable-Hot-Corner", true, "", "no"},
        {"font", "-settings-Font-Name", true, "", "DejaVu Sans"},
        {"no editor of its own", "-settings-Search-F1", true, "MemoPath", nullptr},
        {"translation", "-translation-folders", true, "MemoPath", nullptr},
        {"ordinary link", ".text", true, "MemoTag", nullptr},
        {"switched off", "-settings-Font-Size", false, "MemoTag", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform = FakePlatform();
        startDelivered(c.switchOn ? std::vector<std::string>{}
                                  : std::vector<std::string>{"-settings-Alt-E-Edits-Settings"});
        const int settings = settingsCount();
        // Searching for the key itself lists the row, including settings and translation lines
        // that the plain list hides.
        form->model.searchLinks(c.tag);
        selectTag(c.tag);
        const std::string before = form->model.selectedRecord().path;
        // One answer of each kind is queued, and only the dialog that opens takes its own. The
        // number 5 is inside -4 to 10 and is therefore written unchanged.
        platform.inputAnswers.push_back("5");
        platform.colorAnswers.push_back(rgbOf(255, 0, 0));
        platform.fontAnswers.push_back("DejaVu Sans");
        // Sent as a real key event to the search box, so the way from the focused box to the
        // form's handling is part of the test.
        QTest::keyClick(form->MemoSearch, Qt::Key_E, Qt::AltModifier);

        const bool editorOpens = std::string(c.editorBox) != "";
        EXPECT_EQ(form->PanelInfo->isVisible(), editorOpens);
        if (editorOpens) {
            ASSERT_NE(focusedBox(), nullptr);
            EXPECT_EQ(focusedBox()->objectName().toStdString(), c.editorBox);
        }
        const int i = form->model.links.findByTag(c.tag);
        ASSERT_GE(i, 0);
        EXPECT_EQ(form->model.links.readLink(i).path, c.written ? c.written : before);
        EXPECT_EQ(settingsCount(), settings);
        form.reset();
    }
}

// The link editor, Tab, Ctrl+A, 18, Enter on the Font-Size row turned the setting into a
// bookmark tagged 18. Now the editor opens on the value, and the key stays.
TEST_F(DeliveredSettingsTest, TheLinkEditorCannotTurnASettingIntoABookmark) {
    startDelivered();
    const int settings = settingsCount();
    const int lines = form->model.links.size();
    key(Qt::Key_F6);
    selectTag("-settings-Font-Size");
    clickRow(form->model.selectedRow, Qt::RightButton);
    Memo* path = form->PanelInfo->MemoPath;
    Memo* tag = form->PanelInfo->MemoTag;
    ASSERT_TRUE(form->PanelInfo->isVisible());
    ASSERT_TRUE(path->hasFocus()) << "the value is what there is to edit";
    QTest::keyClick(path, Qt::Key_Tab);
    ASSERT_TRUE(tag->hasFocus()) << "Tab goes to the other box";
    // Tab has to move the focus and not end up as a character in the value.
    EXPECT_FALSE(path->text().contains('\t'));
    QTest::keyClick(tag, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(tag, "18");
    QTest::keyClick(tag, Qt::Key_Return);
    // The refusal leaves everything as it was: the delivered value -1, no line tagged 18, and the
    // same number of settings and of lines.
    EXPECT_EQ(valueOf("-settings-Font-Size"), "-1");
    EXPECT_LT(form->model.links.findByTag("18"), 0);
    EXPECT_EQ(settingsCount(), settings);
    EXPECT_EQ(form->model.links.size(), lines);
    EXPECT_EQ(notice(), "The key of a settings or translation line stays");
    EXPECT_TRUE(form->PanelInfo->isVisible()) << "the refused text stays to be corrected";
    EXPECT_EQ(tag->text(), "18");

    // Shift+Tab back to the value, which is edited as before.
    QTest::keyClick(tag, Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_TRUE(path->hasFocus());
    QTest::keyClick(path, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(path, "2");
    QTest::keyClick(path, Qt::Key_Return);
    EXPECT_EQ(valueOf("-settings-Font-Size"), "2");
    EXPECT_EQ(settingsCount(), settings);
    EXPECT_EQ(form->model.links.size(), lines);
    EXPECT_FALSE(form->PanelInfo->isVisible());
}

// A links.txt without the switch lines of the keyboard editing still keeps its settings: the
// link editor opens on the Tag as before but refuses the new key, and a value typed there
// instead is one undo step.
TEST_F(DeliveredSettingsTest, WithoutTheSwitchLinesTheKeyOfASettingStays) {
    startDelivered({"-settings-Alt-E-Edits-Settings", "-settings-Number-Prompt-Details"});
    const int settings = settingsCount();
    key(Qt::Key_F6);
    selectTag("-settings-Font-Size");
    form->ShowLinkEditor(0, form->PanelInfo->MemoTag);
    form->PanelInfo->MemoTag->setText("18");
    QTest::keyClick(form->PanelInfo->MemoTag, Qt::Key_Return);
    EXPECT_EQ(settingsCount(), settings);
    EXPECT_LT(form->model.links.findByTag("18"), 0);
    EXPECT_EQ(notice(), "The key of a settings or translation line stays");

    // The editor is still open after the refusal, so the value can be typed there without opening
    // it again.
    form->PanelInfo->MemoPath->setText("3");
    QTest::keyClick(form->PanelInfo->MemoPath, Qt::Key_Return);
    EXPECT_EQ(valueOf("-settings-Font-Size"), "3");
    // A single undo must take the value from 3 back to the delivered -1 and leave the number of
    // settings lines alone.
    key(Qt::Key_U, kAlt);
    EXPECT_EQ(settingsCount(), settings);
    EXPECT_EQ(valueOf("-settings-Font-Size"), "-1");
}

// The number prompt names the setting, shows its value and range and starts from the value;
// a clamped number is said, a text that is no number and a cancel change nothing.
TEST_F(DeliveredSettingsTest, TheNumberPromptSaysWhatItDoes) {
    // A null prompt means that its wording is not checked again for that case. Entering 42 over 42
    // counts as a write although the value stays the same, while abc and a cancel write nothing.
    const struct {
        const char* tag;
        const char* name;
        const char* value;
        std::optional<std::string> typed;
        const char* prompt;
        const char* prefill;
        const char* written;
        bool writes;
        const char* notice;  // "" when none
    } cases[] = {
        {"-settings-Font-Size", "Font-Size", "-1", "16",
         "Font-Size is -1 now. A whole number from -4 to 10 (default 0):", "-1", "10", true,
         "Font-Size: 16 is outside -4 to 10; 10 was saved"},
        {"-settings-Font-Size", "Font-Size", "-1", "-9", nullptr, "-1", "-4", true,
         "Font-Size: -9 is outside -4 to 10; -4 was saved"},
        {"-settings-Font-Size", "Font-Size", "-1", "3", nullptr, "-1", "3", true, ""},
        {"-settings-Font-Size", "Font-Size", "-1", "abc", nullptr, "-1", "-1", false,
         "Font-Size: \"abc\" is not a whole number; nothing changed"},
        {"-settings-Font-Size", "Font-Size", "-1", std::nullopt, nullptr, "-1", "-1", false, ""},
        {"-settings-Size-Top", "Size-Top", "42", "42",
         "Size-Top is 42 now. A whole number from 25 to 200 (default 42):", "42", "42", true, ""},
        {"-settings-Size-Line", "Size-Line", "1", "9", nullptr, "1", "6", true,
         "Size-Line: 9 is outside 1 to 6; 6 was saved"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.tag) + " " + c.typed.value_or("(cancelled)"));
        platform = FakePlatform();
        startDelivered();
        // The cases rest on values in the delivered file, so a changed default there is reported
        // here and not as a puzzling failure further down.
        ASSERT_EQ(valueOf(c.tag), c.value);
        key(Qt::Key_F6);
        selectTag(c.tag);
        platform.inputAnswers.push_back(c.typed);
        clickRow(form->model.selectedRow, Qt::LeftButton);
        ASSERT_EQ(platform.inputCaptions.size(), 1u);
        EXPECT_EQ(platform.inputCaptions[0].first, c.name);
        if (c.prompt) {
            EXPECT_EQ(platform.inputCaptions[0].second, c.prompt);
        }
        // The detailed prompt starts from the current value, -1 for Font-Size, where the plain
        // prompt starts from the default 0.
        EXPECT_EQ(platform.inputPrefills, std::vector<std::string>{c.prefill});
        EXPECT_EQ(valueOf(c.tag), c.written);
        const int i = form->model.links.findByTag(c.tag);
        // The modified date is filled exactly when the case writes. This relies on the delivered
        // lines carrying no such date themselves.
        EXPECT_EQ(form->model.links.readLink(i).dateM.empty(), !c.writes);
        // With no notice expected, only the setting's name is looked for, since the description
        // may hold other text.
        if (std::string(c.notice) != "")
            EXPECT_EQ(notice(), c.notice);
        else
            EXPECT_EQ(notice().find(c.name), std::string::npos) << notice();
        form.reset();
    }
}
