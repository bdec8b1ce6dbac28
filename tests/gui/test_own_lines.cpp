// The delivered links.txt hides its settings and translation lines from the link list: the
// list, the searches and the count bar are about the user's links; F6 shows the settings and
// Alt+V the translations.
#include <QFile>

#include "app/browser_parts.h"
#include "browser_fixture.h"

namespace {

constexpr const char* kTranslationsHelpText =
    "Alt+V or a right click on Settings = show display texts (translations)";

struct Delivered {
    std::vector<std::string> lines;
    int settings = 0, translations = 0;
};

Delivered deliveredLines(bool withSwitch) {
    Delivered d;
    QFile f(SOURCE_DIR "/dist/links.txt");
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    for (const QByteArray& l : f.readAll().split('\n')) {
        if (l.isEmpty()) continue;
        if (!withSwitch && l.endsWith("^-settings-Hide-Own-Lines")) continue;
        d.lines.push_back(l.toStdString());
        const QByteArray tag = l.split('^').value(1);
        if (tag.startsWith("-settings-")) ++d.settings;
        if (tag.startsWith("-translation-")) ++d.translations;
    }
    return d;
}

class OwnLinesWindowTest : public BrowserTest {
protected:
    void tick() { form->TimerResizeTimer(); }
    void search(const char* text) {
        form->MemoSearch->setText(text);
        form->MemoSearchKeyUp(Qt::Key_E, {});
    }
    bool rowsHaveTagsStarting(const char* prefix) const {
        for (int r = 0; r < form->model.resultCount(); ++r)
            if (!form->model.readRow(r).tag.starts_with(prefix)) return false;
        return true;
    }
    QStringList helpLines() {
        press(form->PanelAbout);
        return form->PanelMessage->MemoMessage->toPlainText().split('\n');
    }
};

TEST_F(OwnLinesWindowTest, TheDeliveredFileListsLinksAndShowsItsOwnLinesApart) {
    const Delivered d = deliveredLines(true);
    ASSERT_GT(d.settings, 30);
    ASSERT_GT(d.translations, 100);
    writeLinks(d.lines);
    start();
    const int links = static_cast<int>(d.lines.size()) - d.settings - d.translations;
    ASSERT_GE(links, 1);  // the note for a first start
    EXPECT_EQ(form->model.resultCount(), links);
    EXPECT_FALSE(rowsHaveTagsStarting("-"));
    tick();
    EXPECT_TRUE(form->PanelTopSearch->isHidden());

    // A word of many messages finds none of them.
    search("file");
    EXPECT_EQ(form->model.resultCount(), 0);
    EXPECT_EQ(form->PanelTopSearch->caption(), "[ESC] [X] items found: 0");

    key(Qt::Key_F6);
    EXPECT_EQ(form->MemoSearch->text(), "-settings");
    EXPECT_EQ(form->model.resultCount(), d.settings);
    EXPECT_TRUE(rowsHaveTagsStarting("-settings-"));
    tick();
    EXPECT_FALSE(form->PanelTopSearch->isHidden());
    // A click on a settings row still edits it: the hot corner's toggle.
    int hotCorner = -1;
    for (int r = 0; r < form->model.resultCount(); ++r)
        if (form->model.readRow(r).tag == "-settings-Enable-Hot-Corner") hotCorner = r;
    ASSERT_GE(hotCorner, 0);
    ASSERT_EQ(form->model.readRow(hotCorner).path, "yes");
    clickRow(hotCorner, Qt::LeftButton);
    EXPECT_EQ(form->model.links.valueOf("-settings-Enable-Hot-Corner"), "no");

    key(Qt::Key_V, kAlt);
    EXPECT_EQ(form->MemoSearch->text(), "-translation");
    EXPECT_EQ(form->model.resultCount(), d.translations);
    EXPECT_TRUE(rowsHaveTagsStarting("-translation-"));
    tick();
    EXPECT_FALSE(form->PanelTopSearch->isHidden());

    // The Settings button gives both views.
    press(form->PanelShowSettings);
    EXPECT_EQ(form->model.resultCount(), d.settings);
    press(form->PanelShowSettings, Qt::RightButton);
    EXPECT_EQ(form->model.resultCount(), d.translations);

    // Esc lists the links again, and the count bar goes.
    key(Qt::Key_Escape);
    EXPECT_EQ(form->model.resultCount(), links);
    tick();
    EXPECT_TRUE(form->PanelTopSearch->isHidden());

    const QStringList help = helpLines();
    const qsizetype at = help.indexOf(kTranslationsHelpText);
    ASSERT_GT(at, 0);
    EXPECT_EQ(help[at - 1], "F6 = show settings");
}

TEST_F(OwnLinesWindowTest, WithoutTheSwitchTheListShowsEveryLine) {
    const Delivered d = deliveredLines(false);
    writeLinks(d.lines);
    start();
    EXPECT_EQ(form->model.resultCount(), form->model.links.size());
    tick();
    EXPECT_TRUE(form->PanelTopSearch->isHidden());
    search("file");
    EXPECT_GT(form->model.resultCount(), 0);
    EXPECT_TRUE(rowsHaveTagsStarting("-translation-"));
    // The settings view is the search it always was: messages that name a key come along.
    key(Qt::Key_F6);
    EXPECT_GE(form->model.resultCount(), d.settings);
    // Alt+V has no work, and the help does not name it.
    key(Qt::Key_V, kAlt);
    EXPECT_EQ(form->MemoSearch->text(), "-settings");
    // Any button on Settings is the settings view, as ever.
    search("file");
    press(form->PanelShowSettings, Qt::RightButton);
    EXPECT_EQ(form->MemoSearch->text(), "-settings");
    EXPECT_FALSE(helpLines().contains(kTranslationsHelpText));
}

// The link editor may give a link a settings Tag, which is how a new setting is made: the
// line leaves the list, and the notice says where it went.
TEST_F(OwnLinesWindowTest, ALinkGivenASettingsTagLeavesTheListWithANotice) {
    Delivered d = deliveredLines(true);
    d.lines.push_back("https://a.example^tag1^0^22.01.01 10:00:00^22.01.01 10:00:00");
    writeLinks(d.lines);
    start();
    const int links = form->model.resultCount();
    selectPath("https://a.example");
    key(Qt::Key_E, kAlt);
    form->PanelInfo->MemoTag->setText("-settings-Search-F5");
    form->MemoTagKeyDown(Qt::Key_Return, {});
    EXPECT_EQ(form->model.resultCount(), links - 1);
    EXPECT_EQ(rowOfPath("https://a.example"), -1);
    EXPECT_EQ(form->ImageSearch->accessibleDescription(), "A settings line now: F6 lists it");
    key(Qt::Key_F6);
    EXPECT_GE(rowOfPath("https://a.example"), 0);
    QFile f(QString::fromStdString(linkPath()));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll().count("https://a.example^-settings-Search-F5^"), 1);
}

}  // namespace
