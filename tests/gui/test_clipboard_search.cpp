#include "browser_fixture.h"

class ClipboardTest : public BrowserTest {
protected:
    // The setting goes in as the last line, in whatever spelling the test passes.
    void startWithNotify(const char* value) {
        std::vector<std::string> lines = sampleLinks();
        lines.push_back(std::string(value) + "^-settings-Enable-Notifications^^^");
        writeLinks(lines);
        start();
    }
    // Both clipboard values are set on each call, so a secret flag from an earlier tick never
    // lingers. The returned caption is the one left after the tick, which need not have changed.
    QString tick(const std::string& clip, bool secret = false) {
        platform.clipboard = clip;
        platform.secret = secret;
        form->TimerClipTimer();
        return form->PanelTop->caption();
    }
};

TEST_F(ClipboardTest, PlainTextCaptions) {
    startWithNotify("yes");
    // 20 + 230 = 250 characters: the caption shows the first 20 and counts the other 230.
    const std::string long250 = "0123456789abcdefghij" + std::string(230, 'x');
    EXPECT_EQ(tick(""), "Clipboard text: <empty>");
    EXPECT_EQ(tick("hello world"), "Clipboard text: hello world");
    EXPECT_EQ(tick(long250), "Clipboard text: 0123456789abcdefghij + 230 characters");
    // A leading space makes this plain text: the caption keeps the space and the address is not
    // added, as checked below.
    EXPECT_EQ(tick(" https://lead.example"), "Clipboard text:  https://lead.example");
    // The title bar is one line: a multi-line text shows its first line.
    EXPECT_EQ(tick("line one\nline two"), "Clipboard text: line one");
    // Secret text is neither shown nor captured, even when it is an address.
    EXPECT_EQ(tick("https://pw.example", true), "Clipboard text: <hidden>");
    EXPECT_FALSE(hasLink("https://pw.example"));
    EXPECT_FALSE(hasLink(" https://lead.example"));
    // Notifications are on here, so silence means that nothing was captured.
    EXPECT_TRUE(platform.balloons.empty());
}

TEST_F(ClipboardTest, NewAddressIsAddedOnceWhateverItsLetterCase) {
    startWithNotify("yes");
    // Measured after the start, so the count includes the sample and the setting line.
    const int before = form->model.links.size();
    EXPECT_EQ(tick("hello"), "Clipboard text: hello");
    // The capturing tick leaves the caption as it was.
    EXPECT_EQ(tick("https://new.example/page"), "Clipboard text: hello");
    EXPECT_EQ(form->model.links.size(), before + 1);
    // A captured link starts with the tag tag1 and a count of 0.
    EXPECT_EQ(linkOf("https://new.example/page").tag, "tag1");
    EXPECT_EQ(linkOf("https://new.example/page").count, "0");
    // From the second tick on the address is known, which the [x] in the caption marks. The copy
    // in capitals counts as the same link, so the list grows by one in all.
    EXPECT_EQ(tick("https://new.example/page"), "[x] Clipboard text: https://new.example/page");
    EXPECT_EQ(tick("HTTPS://NEW.EXAMPLE/PAGE"), "[x] Clipboard text: HTTPS://NEW.EXAMPLE/PAGE");
    EXPECT_EQ(form->model.links.size(), before + 1);
    // The two repeats sent no further notice.
    ASSERT_EQ(platform.balloons.size(), 1u);
    EXPECT_EQ(platform.balloons[0], std::make_pair(std::string("https://new.example/page"), 1500));
    // The list follows at once.
    EXPECT_EQ(form->model.resultCount(), form->model.links.size());
}

TEST_F(ClipboardTest, TrayNoticeOnlyWhenNotificationsAreExactlyYes) {
    for (const char* value : {"yes", "Yes", "YES", "no", ""}) {
        platform.balloons.clear();
        // Rewrites links.txt, so the address is new again for each value.
        startWithNotify(value);
        tick("https://notify.example");
        // Capturing does not depend on the setting; the notice alone does.
        EXPECT_TRUE(hasLink("https://notify.example")) << value;
        EXPECT_EQ(platform.balloons.size(), std::string(value) == "yes" ? 1u : 0u) << value;
        form.reset();
    }
}

// Copies seen as they happen, whichever program made them.
class EveryCopyTest : public BrowserTest {
protected:
    void startWith(const char* captureEveryCopy) {
        std::vector<std::string> lines = sampleLinks();
        lines.push_back("yes^-settings-Enable-Notifications^^^");
        if (captureEveryCopy)
            lines.push_back(std::string(captureEveryCopy) + "^-settings-Capture-Every-Copy^^^");
        writeLinks(lines);
        start();
    }
    int linkCount() const { return form->model.links.size(); }
    std::string fileText() const {
        QFile f(QString::fromStdString(linkPath()));
        return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
    }
};

TEST_F(EveryCopyTest, EachCopyBetweenTwoTicksIsCaptured) {
    startWith("yes");
    platform.clipboard = "hello";
    form->TimerClipTimer();
    const int before = linkCount();
    const std::vector<std::string> copies = {
        "https://one.example/a",    // captured
        "plain words",              // never
        "https://two.example/b\n",  // captured without its line break
        "HTTPS://ONE.EXAMPLE/A",    // present in other capitals: not again
        " https://lead.example",    // a leading space: plain text
        "https://beta.example",     // a bookmark already
        "https://three.example/c",  // captured
    };
    for (const std::string& c : copies) platform.copy(c);
    platform.copy("https://pw.example/", true);  // a password manager's: never
    EXPECT_EQ(linkCount(), before + 3);
    for (const char* path :
         {"https://one.example/a", "https://two.example/b", "https://three.example/c"}) {
        EXPECT_EQ(linkOf(path).tag, "tag1") << path;
        EXPECT_EQ(linkOf(path).count, "0") << path;
    }
    EXPECT_FALSE(hasLink("https://pw.example/"));
    EXPECT_FALSE(hasLink(" https://lead.example"));
    // The list and its count follow each capture; the title bar is still the tick's.
    EXPECT_EQ(form->model.resultCount(), linkCount());
    EXPECT_EQ(form->PanelTop->caption(), "Clipboard text: hello");
    std::vector<std::string> noticed;
    for (const auto& [text, ms] : platform.balloons) noticed.push_back(text);
    EXPECT_EQ(noticed, (std::vector<std::string>{"https://one.example/a", "https://two.example/b",
                                                 "https://three.example/c"}));
    // The next tick finds the last copy there and says so.
    platform.secret = false;
    platform.clipboard = "https://three.example/c";
    form->TimerClipTimer();
    EXPECT_EQ(form->PanelTop->caption(), "[x] Clipboard text: https://three.example/c");
    EXPECT_EQ(linkCount(), before + 3);
}

TEST_F(EveryCopyTest, WithoutTheLineOnlyTheTickCaptures) {
    for (const char* setting : {static_cast<const char*>(nullptr), "no", "Yes"}) {
        SCOPED_TRACE(setting ? setting : "no line");
        startWith(setting);
        const int before = linkCount();
        platform.copy("https://one.example/a");
        platform.copy("https://two.example/b");
        EXPECT_EQ(linkCount(), before);
        form->TimerClipTimer();  // the tick sees the last copy only
        EXPECT_FALSE(hasLink("https://one.example/a"));
        EXPECT_TRUE(hasLink("https://two.example/b"));
        form.reset();
    }
}

TEST_F(EveryCopyTest, NothingIsCapturedBeforeStartOrAfterClose) {
    writeLinks({"yes^-settings-Capture-Every-Copy^^^"});
    create();  // the start sequence has not run
    platform.copy("https://early.example/");
    form->TimerStartTimer();
    EXPECT_FALSE(hasLink("https://early.example/"));
    platform.copy("https://started.example/");
    EXPECT_TRUE(hasLink("https://started.example/"));
    form->close();
    // A closed window holds no links: a capture now would write a file of one line.
    platform.copy("https://late.example/");
    const std::string file = fileText();
    EXPECT_NE(file.find("https://started.example/^"), std::string::npos) << file;
    EXPECT_NE(file.find("yes^-settings-Capture-Every-Copy"), std::string::npos) << file;
    EXPECT_EQ(file.find("https://late.example/"), std::string::npos) << file;
    // A window gone stops listening.
    form.reset();
    EXPECT_FALSE(platform.clipboardListener);
}

class WebSearchTest : public BrowserTest {
protected:
    // Three templates: one with a single place for the word, one with two, and one whose scheme is
    // not a web scheme.
    void SetUp() override {
        std::vector<std::string> lines = sampleLinks();
        lines.push_back("https://find.example/?q=%s^-settings-Search-F1^^^");
        lines.push_back("https://two.example/%s/%s^-settings-Search-F2^^^");
        lines.push_back("mailto:%s^-settings-Search-F3^^^");
        writeLinks(lines);
        start();
    }
};

TEST_F(WebSearchTest, KeysFillTheTemplateFromTheBoxOrTheClipboard) {
    struct Case {
        int key;
        Qt::KeyboardModifiers mods;
        std::string box, clip;
        // Whether the explorer pane is visible when the key is pressed.
        bool explorer;
        std::string opened;  // "" when nothing opens
    };
    const Qt::KeyboardModifiers alt = Qt::AltModifier;
    const Case cases[] = {
        {Qt::Key_F1, {}, "two words", "", false, "https://find.example/?q=two words"},
        {Qt::Key_F1, Qt::ShiftModifier, "MiXed", "", false, "https://find.example/?q=MiXed"},
        {Qt::Key_F1, {}, "Search", "", false, "https://find.example/?q=Search"},
        {Qt::Key_F1, {}, "a^b", "", false, ""},
        {Qt::Key_1, alt, "box", "from clip", false, "https://find.example/?q=from clip"},
        {Qt::Key_F2, {}, "x", "", false, "https://two.example/x/%s"},
        {Qt::Key_2, alt, "", "y", false, "https://two.example/y/%s"},
        {Qt::Key_F2, {}, "x", "", true, ""},  // the explorer's details instead
        {Qt::Key_F1, {}, "still", "", true, "https://find.example/?q=still"},
        {Qt::Key_F3, {}, "x", "", false, ""},     // not a web scheme
        {Qt::Key_F4, {}, "x", "", false, ""},     // no template
        {Qt::Key_1, {}, "x", "clip", false, ""},  // a plain 1 is typing
    };
    for (const Case& c : cases) {
        // Cleared for each case, so the comparison also proves that a key opened no more than one
        // address.
        platform.openedUrls.clear();
        form->PanelFiles->setVisible(c.explorer);
        form->MemoSearch->setText(QString::fromStdString(c.box));
        platform.clipboard = c.clip;
        key(c.key, c.mods);
        // An empty string stands for no call at all, so it becomes an empty list and not a list of
        // one empty address.
        const std::vector<std::string> expected =
            c.opened.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.opened};
        EXPECT_EQ(platform.openedUrls, expected) << c.key << " " << c.box;
    }
    // No link was counted.
    EXPECT_EQ(linkOf("https://alpha.example").count, "3");
}

TEST_F(WebSearchTest, SecretClipboardSearchesForNothing) {
    platform.clipboard = "hunter2";
    // The flag stays set to the end of the test, so the F1 press below runs under it too.
    platform.secret = true;
    key(Qt::Key_1, Qt::AltModifier);
    key(Qt::Key_2, Qt::AltModifier);
    // The search page still opens, with nothing in place of the word: the first %s becomes empty
    // and the second stays, which leaves //%s.
    EXPECT_EQ(platform.openedUrls,
              (std::vector<std::string>{"https://find.example/?q=", "https://two.example//%s"}));
    // The search box keys do not read the clipboard at all.
    form->MemoSearch->setText("box");
    key(Qt::Key_F1);
    EXPECT_EQ(platform.openedUrls.back(), "https://find.example/?q=box");
}

class PopularTest : public BrowserTest {
protected:
    void SetUp() override {
        // The tags hold news three times, daily and tag1 twice each, once and .dir a single time.
        // The comma in "news, daily" must not become part of the word.
        writeLinks({"https://a.example^news, daily^0^^", "https://b.example^news daily^0^^",
                    "https://c.example^news^0^^", "https://d.example^once^0^^",
                    "https://e.example^tag1^0^^", "https://f.example^tag1^0^^",
                    "/home/x^.dir^0^^"});
        start();
    }
};

TEST_F(PopularTest, AltPListsRepeatedWordsAtTheRightEdge) {
    form->PanelInfo->show();
    key(Qt::Key_P, Qt::AltModifier);
    EXPECT_TRUE(form->PanelInfo->isHidden());  // the top popup closed first
    ASSERT_FALSE(form->MemoPopular->isHidden());
    const QStringList lines = form->MemoPopular->text().split('\n');
    // Words that occur a single time are left out, so 3 lines remain.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], " news=3");
    // daily and tag1 both have 2, so their order is not tested.
    EXPECT_TRUE(lines.contains(" daily=2"));
    EXPECT_TRUE(lines.contains(" tag1=2"));
    // The width is 0.4 of the window's height, not of its width, and the box ends above the space
    // of the title bar's height.
    const int w = static_cast<int>(std::nearbyint(0.4 * form->height()));
    EXPECT_EQ(form->MemoPopular->geometry(),
              QRect(form->width() - w, 0, w, form->height() - form->PanelTop->height()));
    EXPECT_TRUE(form->MemoPopular->isReadOnly());
    EXPECT_EQ(form->MemoPopular->viewport()->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(form->MemoPopular->textCursor().position(), 0);

    // A second Alt+P closes the open box and builds it afresh from the links.
    form->model.addItem("https://g.example", "once");
    key(Qt::Key_P, Qt::AltModifier);
    ASSERT_FALSE(form->MemoPopular->isHidden());
    EXPECT_TRUE(form->MemoPopular->text().contains(" once=2"));
}

TEST_F(PopularTest, ClickingALineSearchesForItsWord) {
    key(Qt::Key_P, Qt::AltModifier);
    QTextCursor c = form->MemoPopular->textCursor();
    c.movePosition(QTextCursor::Start);
    // The caret's rectangle at the start of the text gives a point on the first line, wherever the
    // font puts it; 3 pixels to the right lies inside the line.
    const QPoint at = form->MemoPopular->cursorRect(c).center() + QPoint(3, 0);
    QTest::mouseClick(form->MemoPopular->viewport(), Qt::LeftButton, {}, at);
    // The line reads " news=3"; the space and the count are dropped before the search, which finds
    // a, b and c.
    EXPECT_EQ(form->MemoSearch->text(), "news");
    EXPECT_EQ(form->model.resultCount(), 3);
    // The click leaves the box open, so another word can follow; Escape hides and empties it.
    EXPECT_FALSE(form->MemoPopular->isHidden());
    key(Qt::Key_Escape);
    EXPECT_TRUE(form->MemoPopular->isHidden());
    EXPECT_TRUE(form->MemoPopular->text().isEmpty());
}
