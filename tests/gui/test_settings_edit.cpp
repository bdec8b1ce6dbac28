/*
 * Clicks settings rows in the link list and checks which editor opens, what it starts with, and
 * what is written back to the row. Answers are queued on the fake platform before the click,
 * because the dialog is answered during it; the platform also records the values the dialogs
 * opened with. Afterwards the tests read the link model, the window geometry or the search state.
 * A settings row is an ordinary link line whose path field holds the value and whose tag names the
 * setting.
 */
#include "browser_fixture.h"

namespace {

// Appends five ordinary links after the given lines, so settings rows are tested among others:
// three settings lines make a list of eight.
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
    // The row is looked up by its current value at each click, since an edit changes the value and
    // may re-sort the list. After 80 has become 50, the same setting is reached with "50".
    void clickSetting(const std::string& path) { clickRow(rowOfPath(path), Qt::LeftButton); }
};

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
    // The number prompt offers a value that need not be the row's own: 60 for Size-Top is offered
    // as 42. The answer is cut to the range, so 300 becomes 200 and -10 for Font-Size becomes -4.
    // A cancelled prompt writes the offered value (Size-Row goes from 3 to 0), while a cancelled
    // colour or font picker leaves the row as it was. The switches compare case: "YES" does not
    // count as yes and turns into "yes".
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
        // Fresh records for each case, so the lists compared below hold this click's dialogs and
        // no earlier ones.
        platform = FakePlatform();
        writeLinks(withLinks({std::string(c.path) + "^" + c.tag + "^^^"}));
        start();
        // An empty optional is queued too when a prompt is expected: it stands for a cancelled
        // prompt, as in the Size-Row case.
        if (c.typed || std::string(c.prefill) != "") platform.inputAnswers.push_back(c.typed);
        platform.colorAnswers.push_back(c.colour);
        platform.fontAnswers.push_back(c.font);
        const bool isColour = std::string(c.tag).find("Color") != std::string::npos;
        const bool isFont = std::string(c.tag).find("Font-Name") != std::string::npos;
        clickSetting(c.path);

        // Found by tag, because the edit may have replaced the path and moved the line.
        const int i = form->model.links.findByTag(c.tag);
        ASSERT_GE(i, 0) << name;
        const FavRecord r = form->model.links.readLink(i);
        EXPECT_EQ(r.path, c.written) << name;
        // A row left as it was keeps its empty date. The cancelled colour case stays at #808080
        // with no date, while Size-Top going from 60 to 42 is stamped.
        const bool changed = std::string(c.written) != c.path || std::string(c.prefill) != "" ||
                             std::string(c.tag).find("Enable") != std::string::npos;
        EXPECT_EQ(r.dateM, changed ? "22.05.27 12:00:00" : "") << name;
        EXPECT_EQ(platform.inputPrefills, std::string(c.prefill).empty()
                                              ? std::vector<std::string>{}
                                              : std::vector<std::string>{c.prefill})
            << name;
        // Unlike the number prompt, the colour and font pickers open with the row's own value. An
        // empty list proves that the picker stayed shut for the other settings.
        EXPECT_EQ(platform.colorInitials,
                  isColour ? std::vector<Rgb>{colorFromHtml(c.path)} : std::vector<Rgb>{})
            << name;
        EXPECT_EQ(platform.fontInitials,
                  isFont ? std::vector<std::string>{c.path} : std::vector<std::string>{})
            << name;
        form.reset();
    }
}

TEST_F(SettingsEditTest, NewValuesTakeEffectAtOnce) {
    writeLinks(withLinks({"60^-settings-Size-Top^^^", "80^-settings-Size-Main-Window^^^",
                          "#101010^-settings-Color-Main^^^"}));
    start();
    EXPECT_EQ(form->PanelTop->height(), 50);  // 840 x 60 / 1000 = 50.4
    platform.inputAnswers.push_back("42");
    clickSetting("60");
    EXPECT_EQ(form->PanelTop->height(), 35);  // 840 x 42 / 1000 = 35.28

    platform.colorAnswers.push_back(rgbOf(0, 0, 255));
    clickSetting("#101010");
    EXPECT_EQ(form->model.settings.colorMain, rgbOf(0, 0, 255));

    platform.inputAnswers.push_back("50");
    clickSetting("80");
    // Half of a 1920 x 1050 area, centred: 960 x 525, with (1920 - 960) / 2 = 480 on the left and
    // (1050 - 525) / 2 = 262.5, cut to 262, on top. At 80 percent the same sum gives the 1536 x
    // 840 expected below.
    EXPECT_EQ(form->geometry(), QRect(480, 262, 960, 525));
    platform.inputAnswers.push_back("not a number");
    clickSetting("50");
    EXPECT_EQ(linkOf("80").tag, "-settings-Size-Main-Window");  // the default written back
    EXPECT_EQ(form->geometry(), QRect(192, 105, 1536, 840));
}

TEST_F(SettingsEditTest, PlaceholderAfterAnEditListsEverythingOnTheNextEdit) {
    writeLinks(withLinks({"no^-settings-Enable-Hot-Corner^^^",
                          "no^-settings-Enable-Notifications^^^", "2^-settings-Size-Line^^^"}));
    start();
    form->FormKeyDown(Qt::Key_F6, {});
    ASSERT_EQ(form->model.resultCount(), 3);
    clickRow(1, Qt::LeftButton);
    EXPECT_EQ(form->model.links.size(), 8);
    EXPECT_EQ(form->MemoSearch->text(), "Search");
    EXPECT_EQ(form->model.resultCount(), 3);  // still only settings rows
    // rfind with start 0 can match at the front alone, so this tests that the tag begins with the
    // prefix.
    for (int r = 0; r < 3; ++r) EXPECT_EQ(form->model.readRow(r).tag.rfind("-settings-", 0), 0u);

    // The next edit searches with the placeholder, which lists every line.
    clickRow(2, Qt::LeftButton);
    EXPECT_EQ(form->model.resultCount(), form->model.links.size());
    // The save re-sorts in tag order, and that order always selects the first row.
    EXPECT_EQ(form->model.selectedRow, 0);
    EXPECT_EQ(form->MemoSearch->text(), "Search");
}

TEST_F(SettingsEditTest, SettingsRowFoundByAnOrdinarySearchIsEditedToo) {
    writeLinks(withLinks({"#808080^-settings-Color-Tag^^^"}));
    start();
    form->MemoSearch->setText("color");
    // Setting the text does not search by itself here; the key release of the last letter typed
    // does.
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
    const Case cases[] = {{"60^-settings-Size-Top^^22.01.01 10:00:00^", false, "42"},
                          {"#808080^-settings-Color-Tag^^22.01.01 10:00:00^", true, "#FF0000"}};
    for (const Case& c : cases) {
        platform = FakePlatform();
        writeLinks(withLinks({c.line}));
        start();
        const std::string path = std::string(c.line).substr(0, std::string(c.line).find('^'));
        // The tag is kept before the click, since the path is about to be overwritten and the
        // capture moves the rows. It is what finds the edited line afterwards.
        const std::string tag = form->model.links.readLink(form->model.links.findByPath(path)).tag;
        platform.inputAnswers.push_back("42");
        platform.colorAnswers.push_back(rgbOf(255, 0, 0));
        // Runs inside the open dialog, so the capture falls between the click and the writing of
        // the answer. A row number remembered from the click would by then point at another line.
        platform.whileDialogOpen = [this] {
            platform.clipboard = "https://captured.example";
            form->TimerClipTimer();
        };
        clickSetting(path);
        EXPECT_TRUE(hasLink("https://captured.example")) << c.line;
        EXPECT_EQ(linkOf("https://captured.example").tag, "tag1") << c.line;
        EXPECT_EQ(form->model.links.readLink(form->model.links.findByTag(tag)).path, c.written)
            << c.line;
        form.reset();
    }
}
