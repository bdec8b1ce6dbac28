// Alt+U takes back the link editor's and the settings editor's changes in their turn among
// the other steps of the undo log.
#include <algorithm>

#include "browser_fixture.h"
#include "text/text.h"

namespace {

class LinkEditUndoTest : public BrowserTest {
protected:
    void startWith(std::vector<std::string> extra) {
        std::vector<std::string> lines = sampleLinks();
        lines.insert(lines.end(), extra.begin(), extra.end());
        writeLinks(lines);
        start();
    }
    // Opens the link editor on the link, types text into the box and presses Enter.
    void editBox(const std::string& path, Memo* box, const std::string& text) {
        selectPath(path);
        form->ShowLinkEditor(0, box);
        box->setText(QString::fromStdString(text));
        QTest::keyClick(box, Qt::Key_Return);
    }
    std::vector<std::string> sortedLines() const {
        std::vector<std::string> l = form->model.links.copyLines();
        std::sort(l.begin(), l.end());
        return l;
    }
    std::vector<std::string> linksFileLines() const {
        QFile f(QString::fromStdString(linkPath()));
        std::vector<std::string> l;
        if (!f.open(QIODevice::ReadOnly)) return l;
        for (const QByteArray& line : f.readAll().split('\n'))
            if (!line.isEmpty()) l.push_back(line.toStdString());
        std::sort(l.begin(), l.end());
        return l;
    }
    std::string notice() const { return text::str(form->ImageSearch->accessibleDescription()); }
    void undo() { key(Qt::Key_U, kAlt); }
};

TEST_F(LinkEditUndoTest, PathAndTagEditsComeBackLatestFirst) {
    startWith({});
    const std::vector<std::string> original = sortedLines();
    editBox("https://alpha.example", form->PanelInfo->MemoPath, "https://alpha2.example");
    editBox("https://alpha2.example", form->PanelInfo->MemoTag, "renamed");
    selectPath("https://gamma.example");
    form->ShowLinkEditor(0, form->PanelInfo->MemoTag);
    key(Qt::Key_Q, kAlt);  // a deletion between the edits and the undo
    ASSERT_TRUE(hasLink("https://alpha2.example"));
    ASSERT_EQ(linkOf("https://alpha2.example").tag, "renamed");
    ASSERT_FALSE(hasLink("https://gamma.example"));

    undo();  // the deletion
    EXPECT_TRUE(hasLink("https://gamma.example"));
    EXPECT_EQ(linkOf("https://alpha2.example").tag, "renamed");
    undo();  // the Tag
    EXPECT_EQ(linkOf("https://alpha2.example").tag, "news");
    EXPECT_EQ(notice(), " Undone: the link is as it was");
    EXPECT_EQ(form->model.selectedRecord().path, "https://alpha2.example");
    undo();  // the Path
    EXPECT_FALSE(hasLink("https://alpha2.example"));
    EXPECT_EQ(sortedLines(), original);
    EXPECT_EQ(linksFileLines(), original);

    undo();
    EXPECT_EQ(sortedLines(), original) << "nothing left to take back";
    EXPECT_EQ(notice(), "Nothing to undo");
}

// A value set with the settings editor comes back and takes effect at once.
TEST_F(LinkEditUndoTest, ASettingsEditComesBackAndTakesEffect) {
    startWith({"60^-settings-Size-Top^^^"});
    EXPECT_EQ(form->PanelTop->height(), 50);  // 840 x 60 / 1000 = 50.4
    platform.inputAnswers.push_back("42");
    selectPath("60");
    clickRow(form->model.selectedRow, Qt::LeftButton);
    ASSERT_EQ(form->model.links.valueOf("-settings-Size-Top"), "42");
    ASSERT_EQ(form->PanelTop->height(), 35);

    undo();
    EXPECT_EQ(form->model.links.valueOf("-settings-Size-Top"), "60");
    EXPECT_EQ(form->model.settings.sizeTop, 60);
    EXPECT_EQ(form->PanelTop->height(), 50);
}

// An undo never takes back over a later change: the line stays as it is now, and the step
// is gone.
TEST_F(LinkEditUndoTest, ALinkChangedSinceIsLeftAlone) {
    startWith({});
    editBox("https://beta.example", form->PanelInfo->MemoTag, "later");
    selectPath("https://beta.example");
    platform.inputAnswers.push_back("7");
    key(Qt::Key_C, kAlt);  // the count: no step of its own, but a change of the line
    const std::vector<std::string> now = sortedLines();
    ASSERT_EQ(linkOf("https://beta.example").count, "7");

    undo();
    EXPECT_EQ(notice(), "Cannot undo: the link has changed since");
    EXPECT_EQ(sortedLines(), now);
    undo();
    EXPECT_EQ(notice(), "Nothing to undo");
}

}  // namespace
