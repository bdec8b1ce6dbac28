/*
 * Tests how links enter and leave the link file: bookmark import with Alt+I, export with Alt+O,
 * drag and drop, and commands handed over by a second launch. The fixture writes a link file with
 * the import and export setting, points HOME at an empty folder, starts the window and replaces
 * both job runners, so work either finishes inside the key press or waits until the test releases
 * it. Answers for choosers are queued on the scripted platform before the key is sent. Results are
 * then checked in two places, the model in memory and the bytes on disk, because some cases need
 * them to differ.
 */
#include <sys/stat.h>

#include <QDir>
#include <QDropEvent>
#include <QMimeData>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "browser_fixture.h"
#include "io/file_job.h"
#include "transfer/bookmark_export.h"

namespace {

// Reads in binary so that before and after comparisons see the exact bytes. A file that cannot be
// opened gives an empty string, not a test failure.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Replaces whatever the file held. The stream closes on return, so the bytes are on disk before
// the window is asked to read them. It creates no folders, which is why tests call mkpath first
// when they need one.
void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Three links, one for each outcome of an import: new.example is added, alpha.example is already
// among the sample links, and the javascript address is skipped. The hand-over test expects
// exactly these counts, 1, 1 and 1, so a link added here changes its expected reply. The &amp;
// checks that entities are decoded in titles.
const std::string kBookmarkFile =
    "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n"
    "<DT><H3>Work</H3>\n<DL><p>\n"
    "<DT><A HREF=\"https://new.example/\" ADD_DATE=\"1600000000\" TAGS=\"docs\">New &amp; "
    "shiny</A>\n"
    "<DT><A HREF=\"https://alpha.example\">Already here</A>\n"
    "<DT><A HREF=\"javascript:void(0)\">Script</A>\n"
    "</DL><p>\n</DL><p>\n";

// The window with the import and export switched on, and imports run in the caller.
class TransferTest : public BrowserTest {
protected:
    // The order matters: the link file must exist with its setting line before start() reads it,
    // and the runners can be replaced only once the window has made its transfer object.
    void SetUp() override {
        std::vector<std::string> lines = sampleLinks();
        lines.push_back("yes^-settings-Enable-Import-Export");
        writeLinks(lines);
        // No browser profiles unless a test makes some.
        home_ = dir.path().toStdString() + "/home";
        QDir().mkpath(QString::fromStdString(home_));
        // The old value is copied into a string before setenv, since the pointer from getenv may
        // not outlive a change to the variable.
        oldHome_ = std::getenv("HOME") ? std::getenv("HOME") : "";
        setenv("HOME", home_.c_str(), 1);
        start();
        // With inline runners the whole job, its finish step included, is over when the key press
        // returns, so tests can check results on the next line without waiting for events.
        form->transfer->useImportRunner(std::make_unique<InlineJobRunner>());
        form->transfer->useExportRunner(std::make_unique<InlineJobRunner>());
    }
    void TearDown() override { setenv("HOME", oldHome_.c_str(), 1); }

    std::string path(const char* name) const { return dir.path().toStdString() + "/" + name; }

    // A real drop event, delivered where the user would let go: over the link list.
    bool drop(QMimeData* data, QWidget* target = nullptr) {
        // Both events are sent directly and handled before sendEvent returns, so the data can be a
        // local of the test. The drop is sent even if the enter was refused; the result is true
        // only when both were accepted.
        QWidget* w = target ? target : form->ImageSearch;
        const QPointF at(5, 5);
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, data, Qt::LeftButton, {});
        QApplication::sendEvent(w, &enter);
        QDropEvent dropEvent(at, Qt::CopyAction, data, Qt::LeftButton, {});
        QApplication::sendEvent(w, &dropEvent);
        return enter.isAccepted() && dropEvent.isAccepted();
    }

    std::string home_, oldHome_;
};

// The tag is built from the title, then the folder with a slash, then the bookmark's own tags with
// a hash: "New & shiny", "/Work", "#docs". The last search looks for the same fields in the saved
// file, joined by ^, so the import must have reached the disk and not just the model.
TEST_F(TransferTest, AltIImportsTheChosenFileInOneSave) {
    writeFile(path("bookmarks.html"), kBookmarkFile);
    platform.fileAnswers.push_back(path("bookmarks.html"));
    key(Qt::Key_I, Qt::AltModifier);
    const FavRecord r = linkOf("https://new.example/");
    EXPECT_EQ(r.tag, "New & shiny /Work #docs");
    EXPECT_EQ(r.count, "0");
    EXPECT_EQ(linkOf("https://alpha.example").tag, "news");  // the one present stays as it was
    EXPECT_FALSE(hasLink("javascript:void(0)"));
    EXPECT_NE(readFile(linkPath()).find("https://new.example/^New & shiny /Work #docs^0^"),
              std::string::npos);
    EXPECT_TRUE(platform.itemChoices.empty());  // no browser profiles here: straight to the file
}

// The notes hold a valid web address on purpose: a file without bookmark structure must be refused
// as a whole, not searched for addresses. Comparing the bytes of the link file covers both the
// refusal and the cancel.
TEST_F(TransferTest, ANonBookmarkFileOrACancelChangesNothing) {
    const std::string before = readFile(linkPath());
    writeFile(path("notes.txt"), "just some text\nhttps://x.example/\n");
    platform.fileAnswers.push_back(path("notes.txt"));
    key(Qt::Key_I, Qt::AltModifier);
    platform.fileAnswers.push_back(std::nullopt);  // the chooser cancelled
    key(Qt::Key_I, Qt::AltModifier);
    EXPECT_EQ(readFile(linkPath()), before);
    EXPECT_FALSE(hasLink("https://x.example/"));
}

// The save that ends an import fails: the box that reports every failed save says so, and
// no banner says it again; a second launch that handed the import over still hears why.
TEST_F(TransferTest, AFailedSaveAfterAnImportIsReportedOnce) {
    writeFile(path("bookmarks.html"), kBookmarkFile);
    // The folder "missing" does not exist, so each save from here on fails while the links already
    // loaded stay usable.
    form->model.linkFilePath = path("missing/links.txt");
    // Cleared first, so that any text found here later must have been set by the import.
    form->ImageSearch->setAccessibleDescription("");
    platform.fileAnswers.push_back(path("bookmarks.html"));
    key(Qt::Key_I, Qt::AltModifier);
    ASSERT_EQ(platform.messages.size(), 1u);
    EXPECT_NE(platform.messages[0].find("Could not save"), std::string::npos);
    EXPECT_EQ(form->ImageSearch->accessibleDescription(), "");
    EXPECT_TRUE(hasLink("https://new.example/"));  // kept in memory, as after any failed save

    std::vector<std::pair<int, std::string>> replies;
    // A second file with another address is needed: new.example stayed in memory, so the first
    // file would have nothing left to add. This import fails to save too, which brings the message
    // count to 2, one box for each failed save.
    writeFile(path("more.html"),
              "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n"
              "<DT><A HREF=\"https://more.example/\">More</A>\n</DL><p>\n");
    form->HandOver({"--import", path("more.html")},
                   [&](int code, const std::string& m) { replies.emplace_back(code, m); });
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].first, 1);
    EXPECT_TRUE(replies[0].second.starts_with("links.txt was not written: ")) << replies[0].second;
    EXPECT_EQ(platform.messages.size(), 2u);
    EXPECT_EQ(form->ImageSearch->accessibleDescription(), "");
}

// Esc is pressed between the start and the work, so the stop request is already in place when the
// work runs. The finish step must still be called, as a real runner would, and afterwards the
// import no longer counts as busy.
TEST_F(TransferTest, EscStopsAnImportAndNothingChanges) {
    // A runner that holds the work until Esc was pressed, as a long import would.
    struct HeldRunner : JobRunner {
        std::function<void()> work, finish;
        void start(std::function<void()> w, std::function<void()> f) override {
            work = std::move(w);
            finish = std::move(f);
        }
    };
    auto held = std::make_unique<HeldRunner>();
    // The raw pointer is taken before ownership moves to the transfer object. It stays usable as
    // long as no other runner is installed.
    HeldRunner* runner = held.get();
    form->transfer->useImportRunner(std::move(held));
    const std::string before = readFile(linkPath());
    writeFile(path("bookmarks.html"), kBookmarkFile);
    form->transfer->startImport(path("bookmarks.html"));
    ASSERT_TRUE(form->transfer->importBusy());
    key(Qt::Key_Escape);
    runner->work();
    runner->finish();
    EXPECT_FALSE(form->transfer->importBusy());
    EXPECT_FALSE(hasLink("https://new.example/"));
    EXPECT_EQ(readFile(linkPath()), before);
}

// The scripted answer is an index into the offered choices: 0 is the bookmark file, 1 the Chromium
// profile made here. The folder name "Bookmarks bar" ends up as /Bookmarks_bar, with the space
// replaced, so that it stays one word in the tag.
TEST_F(TransferTest, AltIOffersTheBrowserProfilesFirst) {
    const std::string profile = home_ + "/.config/chromium/Default";
    QDir().mkpath(QString::fromStdString(profile));
    writeFile(
        profile + "/Bookmarks",
        R"({"checksum":"x","roots":{"bookmark_bar":{"type":"folder","name":"Bookmarks bar",)"
        R"("children":[{"type":"url","name":"From Chromium","url":"https://chromium.example/",)"
        R"("date_added":"13244400000000000"}]}},"version":1})");
    platform.itemAnswers.push_back(1);
    key(Qt::Key_I, Qt::AltModifier);
    ASSERT_EQ(platform.itemChoices.size(), 1u);
    EXPECT_EQ(platform.itemChoices[0],
              (std::vector<std::string>{"A bookmark file...", "Chromium: Default"}));
    EXPECT_EQ(linkOf("https://chromium.example/").tag, "From Chromium /Bookmarks_bar");
    // The first choice goes on to the file chooser.
    platform.itemAnswers.push_back(0);
    platform.fileAnswers.push_back(std::nullopt);
    key(Qt::Key_I, Qt::AltModifier);
    // An empty queue shows that the chooser was opened and took the cancel.
    EXPECT_TRUE(platform.fileAnswers.empty());
}

// The export holds web links and folders, the latter as file addresses, but neither setting lines
// nor notes. For the second export the target already exists with other content, and that content
// must survive even though the user chose that name.
TEST_F(TransferTest, AltOExportsAndNeverReplacesAFile) {
    platform.saveFileAnswers.push_back(path("out.html"));
    key(Qt::Key_O, Qt::AltModifier);
    EXPECT_EQ(platform.saveFileSuggestions, std::vector<std::string>{"bookmarks.html"});
    const std::string html = readFile(path("out.html"));
    EXPECT_NE(html.find("<DT><A HREF=\"https://alpha.example\""), std::string::npos);
    EXPECT_NE(html.find("<DT><A HREF=\"file:///home/user/downloads\""), std::string::npos);
    EXPECT_EQ(html.find("settings"), std::string::npos);
    EXPECT_EQ(html.find("a note"), std::string::npos);
    platform.saveFileAnswers.push_back(path("out.html"));
    writeFile(path("out.html"), "mine");
    key(Qt::Key_O, Qt::AltModifier);
    EXPECT_EQ(readFile(path("out.html")), "mine");
}

// A temporary file of an export killed earlier goes at the next export into its folder, once
// the window's clock says it has not changed for a minute.
TEST_F(TransferTest, AltORemovesWhatAKilledExportLeftOnceStale) {
    // The leftover is named after out.html while the exports below write first.html and
    // second.html, so the cleanup has to go by folder and not by target name.
    const std::string left = path(".out.html.murrowen-tmp-4242-7");
    writeFile(left, "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n    <DT><A HREF=");
    struct stat st {};
    ASSERT_EQ(::lstat(left.c_str(), &st), 0);
    // A file's change time cannot be set at will, so the test moves the window's clock instead. At
    // 30 seconds after the change the file must stay; at 61, just past the minute, it must go.
    platform.clock = QDateTime::fromSecsSinceEpoch(st.st_ctim.tv_sec + 30);
    platform.saveFileAnswers.push_back(path("first.html"));
    key(Qt::Key_O, Qt::AltModifier);
    EXPECT_TRUE(QFile::exists(QString::fromStdString(path("first.html"))));
    EXPECT_TRUE(QFile::exists(QString::fromStdString(left)));  // maybe an export in flight
    platform.clock = QDateTime::fromSecsSinceEpoch(st.st_ctim.tv_sec + 61);
    platform.saveFileAnswers.push_back(path("second.html"));
    key(Qt::Key_O, Qt::AltModifier);
    EXPECT_TRUE(QFile::exists(QString::fromStdString(path("second.html"))));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(left)));
}

TEST_F(TransferTest, AnExportRunsOffTheWindowAndEscStopsItBeforeTheFileIsMade) {
    // A runner that holds the work, as a long export would, until the test lets it run.
    struct HeldRunner : JobRunner {
        std::function<void()> work, finish;
        void start(std::function<void()> w, std::function<void()> f) override {
            work = std::move(w);
            finish = std::move(f);
        }
    };
    // The same held runner serves both exports below; the second start replaces the work and
    // finish kept from the first.
    auto held = std::make_unique<HeldRunner>();
    HeldRunner* runner = held.get();
    form->transfer->useExportRunner(std::move(held));
    platform.saveFileAnswers.push_back(path("stopped.html"));
    key(Qt::Key_O, Qt::AltModifier);
    ASSERT_TRUE(form->transfer->exportBusy());
    EXPECT_FALSE(QFile::exists(QString::fromStdString(path("stopped.html"))));
    // A link added while the export waits is not in it: the lines were taken at the start.
    form->changeLinks([&] { form->model.addItem("https://later.example/", "tag1"); });
    key(Qt::Key_O, Qt::AltModifier);  // one export at a time: no second chooser
    EXPECT_TRUE(platform.saveFileAnswers.empty());
    key(Qt::Key_Escape);
    runner->work();
    runner->finish();
    EXPECT_FALSE(form->transfer->exportBusy());
    EXPECT_FALSE(QFile::exists(QString::fromStdString(path("stopped.html"))));

    // Let through, the copy taken at the start is what is written.
    platform.saveFileAnswers.push_back(path("done.html"));
    key(Qt::Key_O, Qt::AltModifier);
    form->changeLinks([&] { form->model.addItem("https://later2.example/", "tag1"); });
    runner->work();
    runner->finish();
    const std::string html = readFile(path("done.html"));
    EXPECT_NE(html.find("https://alpha.example"), std::string::npos);
    // later.example was added during the stopped export, before this one began, so it belongs to
    // this copy; later2.example came after the start and does not.
    EXPECT_NE(html.find("https://later.example/"), std::string::npos);
    EXPECT_EQ(html.find("later2.example"), std::string::npos);
}

TEST_F(TransferTest, TheKeysAreInTheHelpPanel) {
    press(form->PanelAbout);
    const QString help = form->PanelMessage->MemoMessage->toPlainText();
    EXPECT_TRUE(help.contains("Alt+I = import bookmarks"));
    EXPECT_TRUE(help.contains("Alt+O = export bookmarks"));
    EXPECT_LT(help.indexOf("F11 = resize window"), help.indexOf("Alt+I"));
}

TEST_F(TransferTest, ADroppedAddressIsAddedOnceWithItsTitle) {
    struct Case {
        const char* name;
        std::function<void(QMimeData&)> fill;
        std::string path, tag;
    };
    // The format carries UTF-16 text, so the string's code units are passed on as raw bytes, two
    // for each unit, without a terminator.
    auto mozUrl = [](const QString& s) {
        return QByteArray(reinterpret_cast<const char*>(s.utf16()), s.size() * 2);
    };
    // The first case offers all three formats at once, and the expected title shows that the one
    // carrying a title is preferred. The other two have no title and get tag1 instead. The "# c"
    // line is a comment in a uri-list and must not become a link.
    const std::vector<Case> cases = {
        {"x-moz-url with title",
         [&](QMimeData& d) {
             d.setData("text/x-moz-url", mozUrl("https://moz.example/\nA titled page"));
             d.setData("text/uri-list", "https://moz.example/\r\n");
             d.setText("https://moz.example/");
         },
         "https://moz.example/", "A titled page"},
        {"uri-list",
         [](QMimeData& d) { d.setData("text/uri-list", "# c\r\nhttps://uri.example/\r\n"); },
         "https://uri.example/", "tag1"},
        {"plain text with a final line break",
         [](QMimeData& d) { d.setText("https://plain.example/\n"); }, "https://plain.example/",
         "tag1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QMimeData d;
        c.fill(d);
        EXPECT_TRUE(drop(&d));
        EXPECT_EQ(linkOf(c.path).tag, c.tag);
        const int lines = form->model.links.size();
        // The same address is dropped again from a fresh data object. The unchanged line count
        // shows that no duplicate was added.
        QMimeData again;
        c.fill(again);
        drop(&again, form->MemoSearch);  // onto the search box: still a bookmark, not text
        EXPECT_EQ(form->model.links.size(), lines);
    }
    EXPECT_EQ(form->MemoSearch->toPlainText().toStdString().find("example"), std::string::npos);
}

// One drop mixes three kinds of file: the folder and the plain file become links tagged .dir,
// while the bookmark file is imported and gets no link of its own. The spaces in the names check
// that the file addresses are decoded back to real paths.
TEST_F(TransferTest, DroppedFilesFoldersAndBookmarkFiles) {
    const std::string folder = path("dropped folder");
    QDir().mkpath(QString::fromStdString(folder));
    writeFile(folder + "/a file.txt", "x");
    writeFile(path("bookmarks.html"), kBookmarkFile);
    QMimeData d;
    d.setData("text/uri-list", QByteArray::fromStdString(
                                   fileUrlOf(folder) + "\r\n" + fileUrlOf(folder + "/a file.txt") +
                                   "\r\n" + fileUrlOf(path("bookmarks.html"))));
    EXPECT_TRUE(drop(&d));
    EXPECT_EQ(linkOf(folder).tag, ".dir");
    EXPECT_EQ(linkOf(folder + "/a file.txt").tag, ".dir");
    EXPECT_EQ(linkOf("https://new.example/").tag, "New & shiny /Work #docs");
    EXPECT_FALSE(hasLink(path("bookmarks.html")));
}

// Each hand-over must answer exactly once, with 0 for success and 1 for failure. The import can be
// checked in sequence because its runner is inline. An empty command list, a plain second launch,
// also succeeds.
TEST_F(TransferTest, ASecondLaunchHandsItsCommandsOver) {
    std::vector<std::pair<int, std::string>> replies;
    auto record = [&](int code, const std::string& m) { replies.emplace_back(code, m); };
    form->HandOver({"--add", "https://handed.example/", "from script"}, record);
    form->HandOver({"--add", "not an address"}, record);
    writeFile(path("bookmarks.html"), kBookmarkFile);
    form->HandOver({"--import", path("bookmarks.html")}, record);
    form->HandOver({}, record);
    ASSERT_EQ(replies.size(), 4u);
    EXPECT_EQ(replies[0], std::make_pair(0, std::string("Added https://handed.example/")));
    EXPECT_EQ(linkOf("https://handed.example/").tag, "from script");
    EXPECT_EQ(replies[1].first, 1);
    EXPECT_EQ(replies[2],
              std::make_pair(0, std::string("Imported 1 links; 1 already present; 1 skipped")));
    EXPECT_EQ(replies[3].first, 0);
}

// Built on the base fixture, so the setting line is absent. The queued answers must still be there
// after the keys, which shows that no chooser opened. The drop events are made by hand because the
// helper belongs to the other fixture.
TEST_F(BrowserTest, WithoutItsSettingLineAltIAltOAndDropsDoNothing) {
    writeLinks(sampleLinks());
    start();
    const std::string before = readFile(linkPath());
    platform.fileAnswers.push_back(dir.path().toStdString() + "/any.html");
    platform.saveFileAnswers.push_back(dir.path().toStdString() + "/out.html");
    key(Qt::Key_I, Qt::AltModifier);
    key(Qt::Key_O, Qt::AltModifier);
    EXPECT_EQ(platform.fileAnswers.size(), 1u);
    EXPECT_EQ(platform.saveFileAnswers.size(), 1u);
    QMimeData d;
    d.setText("https://dropped.example/");
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &d, Qt::LeftButton, {});
    QApplication::sendEvent(form->ImageSearch, &enter);
    QDropEvent dropEvent(QPointF(5, 5), Qt::CopyAction, &d, Qt::LeftButton, {});
    QApplication::sendEvent(form->ImageSearch, &dropEvent);
    EXPECT_FALSE(hasLink("https://dropped.example/"));
    EXPECT_EQ(readFile(linkPath()), before);
    press(form->PanelAbout);
    EXPECT_FALSE(form->PanelMessage->MemoMessage->toPlainText().contains("Alt+I"));
}

}  // namespace
