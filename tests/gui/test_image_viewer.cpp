// The image viewer and the export in the window, on a real temporary folder of pictures,
// with the scripted platform answering the prompts.
#include <sys/stat.h>

#include <QDir>
#include <QImageWriter>
#include <cstdio>
#include <fstream>

#include "base/path_parts.h"
#include "browser_fixture.h"
#include "text/text.h"

namespace {

QImage filled(int w, int h, QRgb c) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    return img;
}

bool near(QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) < 12 && std::abs(qGreen(a) - qGreen(b)) < 12 &&
           std::abs(qBlue(a) - qBlue(b)) < 12;
}

class ImageViewerTest : public BrowserTest {
protected:
    std::string root;

    // a.txt, b.jpg (red, 400 x 300), c.png (blue, 100 x 50), d.txt, z.doc
    void SetUp() override {
        root = text::str(dir.path()) + "/pics";
        ASSERT_TRUE(QDir().mkpath(text::qs(root)));
        QImageWriter(text::qs(root + "/b.jpg"), "jpeg").write(filled(400, 300, qRgb(220, 20, 20)));
        QImageWriter(text::qs(root + "/c.png"), "png").write(filled(100, 50, qRgb(20, 20, 220)));
        std::ofstream(root + "/a.txt") << "text";
        std::ofstream(root + "/d.txt") << "text";
        std::ofstream(root + "/z.doc") << "doc";
        std::vector<std::string> lines = sampleLinks();
        lines.push_back(root + "^.dir^0^22.04.03 10:00:00^");
        writeLinks(lines);
        start();
        selectPath(root);
        key(Qt::Key_Right);
        ASSERT_FALSE(form->PanelFiles->isHidden());
    }

    void select(const std::string& name) {
        for (int i = 0; i < form->PanelFiles->explorer.files.count(); ++i)
            if (form->PanelFiles->explorer.files.name(i) == name) {
                form->PanelFiles->SelectEntry(i);
                return;
            }
        FAIL() << name;
    }
    std::string selectedName() const {
        return std::string(pathparts::nameOf(form->PanelFiles->explorer.filesSelected));
    }
    QRgb centre() {
        finishImageWork();
        const QImage& img = form->PanelImageViewer->ImageViewer->image();
        return img.pixel(form->PanelImageViewer->ImageViewer->width() / 2,
                         form->PanelImageViewer->ImageViewer->height() / 2);
    }
    bool viewerShown() const { return !form->PanelImageViewer->isHidden(); }
    // The picture on its way and the export under way, shown as the event loop would.
    void finishImageWork() {
        form->PanelImageViewer->finishImageWork();
        form->PanelFiles->finishExport();
    }
};

TEST_F(ImageViewerTest, CtrlOpensFullWorkAreaAndEscRestores) {
    const QRect normal = form->geometry();
    select("b.jpg");
    key(Qt::Key_Control);
    ASSERT_TRUE(viewerShown());
    EXPECT_EQ(form->geometry(), QRect(QPoint(0, 0), platform.area.size()));
    EXPECT_EQ(form->PanelImageViewer->ImageViewer->size(), platform.area.size());
    EXPECT_TRUE(near(centre(), qRgb(220, 20, 20)));
    // The background around the 4:3 picture, the caption's text at the top left.
    const QImage& img = form->PanelImageViewer->ImageViewer->image();
    EXPECT_EQ(img.pixel(5, img.height() / 2), form->model.settings.colorMain);

    // Ctrl again closes it; the window comes back to its normal size and the picture is gone.
    key(Qt::Key_Control);
    EXPECT_FALSE(viewerShown());
    EXPECT_EQ(form->geometry(), normal);
    EXPECT_EQ(form->PanelImageViewer->ImageViewer->image().pixel(10, 10),
              form->model.settings.colorMain);

    // Esc walks out one layer at a time: viewer, then explorer.
    key(Qt::Key_Control);
    ASSERT_TRUE(viewerShown());
    key(Qt::Key_Escape);
    EXPECT_FALSE(viewerShown());
    EXPECT_FALSE(form->PanelFiles->isHidden());
    EXPECT_EQ(form->geometry(), normal);
    key(Qt::Key_Escape);
    EXPECT_TRUE(form->PanelFiles->isHidden());
}

// What has a picture's name but cannot be opened says why over the background, at once: a
// named pipe nobody writes to is never waited on.
TEST_F(ImageViewerTest, WhatCannotBeOpenedSaysWhy) {
    ASSERT_EQ(::mkfifo((root + "/p.jpg").c_str(), 0600), 0);
    ASSERT_TRUE(QDir().mkpath(text::qs(root + "/holiday.png")));
    std::ofstream(root + "/gone.png") << "soon gone";
    form->PanelFiles->ReloadFolder();
    std::remove((root + "/gone.png").c_str());
    const struct {
        const char* name;
        const char* notice;
    } cases[] = {
        {"p.jpg", "Cannot open image: Not a regular file"},
        {"holiday.png", "Cannot open image: Is a directory"},
        {"gone.png", "No such file"},
        {"c.png", ""},
    };
    for (const auto& c : cases) {
        select(c.name);
        key(Qt::Key_Control);
        ASSERT_TRUE(viewerShown()) << c.name;
        finishImageWork();
        EXPECT_EQ(form->PanelImageViewer->noticeShown(), c.notice) << c.name;
        EXPECT_EQ(form->PanelImageViewer->shownCaption().empty(), *c.notice != '\0') << c.name;
        key(Qt::Key_Control);
    }
}

TEST_F(ImageViewerTest, CtrlOnOtherFilesOpensTheTextViewerOrNothing) {
    select("z.doc");
    key(Qt::Key_Control);
    EXPECT_FALSE(viewerShown());
    EXPECT_TRUE(form->PanelTextViewer->isHidden());
    select("a.txt");
    key(Qt::Key_Control);
    EXPECT_FALSE(viewerShown());
    EXPECT_FALSE(form->PanelTextViewer->isHidden());
    key(Qt::Key_Control);  // closes it again
    EXPECT_TRUE(form->PanelTextViewer->isHidden());
}

TEST_F(ImageViewerTest, UpAndDownStepThroughTheImagesMovingTheSelection) {
    select("b.jpg");
    key(Qt::Key_Control);
    EXPECT_TRUE(near(centre(), qRgb(220, 20, 20)));
    key(Qt::Key_Down);
    EXPECT_EQ(selectedName(), "c.png");
    EXPECT_TRUE(near(centre(), qRgb(20, 20, 220)));
    key(Qt::Key_Down);  // d.txt, z.doc and a.txt are passed over, round to b.jpg
    EXPECT_EQ(selectedName(), "b.jpg");
    EXPECT_TRUE(near(centre(), qRgb(220, 20, 20)));
    key(Qt::Key_Up);
    EXPECT_EQ(selectedName(), "c.png");
    // Left and Right do nothing while the viewer shows.
    key(Qt::Key_Left);
    EXPECT_TRUE(viewerShown());
    EXPECT_FALSE(form->PanelFiles->isHidden());
}

TEST_F(ImageViewerTest, MouseAndWheelOnTheViewer) {
    select("c.png");
    key(Qt::Key_Control);
    finishImageWork();
    const int w = form->PanelImageViewer->ImageViewer->width();
    emit form->PanelImageViewer->ImageViewer->mouseDown(Qt::LeftButton, {},
                                                        QPoint(w - 30, 70));  // right half
    EXPECT_EQ(selectedName(), "b.jpg");
    emit form->PanelImageViewer->ImageViewer->mouseDown(Qt::LeftButton, {},
                                                        QPoint(10, 300));  // left half
    EXPECT_EQ(selectedName(), "c.png");
    emit form->PanelImageViewer->ImageViewer->wheel(-120, {}, QPoint(10, 10));
    EXPECT_EQ(selectedName(), "b.jpg");
    emit form->PanelImageViewer->ImageViewer->wheel(120, {}, QPoint(10, 10));
    EXPECT_EQ(selectedName(), "c.png");
    // The right button draws: index 1 is b.jpg in a, b, c, d, z.
    platform.randoms = {1};
    emit form->PanelImageViewer->ImageViewer->mouseDown(Qt::RightButton, {}, QPoint(10, 300));
    EXPECT_EQ(selectedName(), "b.jpg");
    finishImageWork();
    // The close corner closes.
    emit form->PanelImageViewer->ImageViewer->mouseDown(Qt::LeftButton, {}, QPoint(w - 30, 10));
    EXPECT_FALSE(viewerShown());
    // The middle button on an image row opens it, on the viewer closes it.
    const int row = 2;  // a.txt, b.jpg, c.png, d.txt, z.doc
    emit form->PanelFiles->ImageFiles->mouseDown(
        Qt::MiddleButton, {}, QPoint(10, row * form->model.rowHeight + form->model.rowHeight / 2));
    EXPECT_TRUE(viewerShown());
    EXPECT_EQ(selectedName(), "c.png");
    EXPECT_TRUE(near(centre(), qRgb(20, 20, 220)));
    emit form->PanelImageViewer->ImageViewer->mouseDown(Qt::MiddleButton, {}, QPoint(10, 300));
    EXPECT_FALSE(viewerShown());
}

TEST_F(ImageViewerTest, AltJWritesAScaledCopyAndListsIt) {
    select("b.jpg");
    form->PanelFiles->ShowFileDetails();
    platform.inputAnswers = {std::string("50,80")};
    key(Qt::Key_J, Qt::AltModifier);
    ASSERT_EQ(platform.inputCaptions.size(), 1u);
    EXPECT_EQ(platform.inputCaptions[0],
              std::make_pair(root + "/b.jpg",
                             std::string("Image size in %, image quality. Comma-separated.")));
    EXPECT_EQ(platform.inputPrefills.back(), "100,92");
    EXPECT_TRUE(form->PanelFiles->PanelFilesBottom->isHidden());
    finishImageWork();
    EXPECT_EQ(QImage(text::qs(root + "/b-j1.jpg")).size(), QSize(200, 150));
    EXPECT_EQ(selectedName(), "b.jpg");
    bool listed = false;
    for (int i = 0; i < form->PanelFiles->explorer.files.count(); ++i)
        listed |= form->PanelFiles->explorer.files.name(i) == "b-j1.jpg";
    EXPECT_TRUE(listed);
}

// The copy is written on a worker; by the time it is done the user may have gone elsewhere,
// and the explorer must not be dragged back to the source.
TEST_F(ImageViewerTest, AFinishedExportRelistsOnlyTheFolderStillShown) {
    const std::string parent = text::str(dir.path());
    auto exportB = [this] {
        select("b.jpg");
        platform.inputAnswers = {std::string("100,92")};
        key(Qt::Key_J, Qt::AltModifier);
    };
    auto listed = [this](const std::string& name) {
        for (int i = 0; i < form->PanelFiles->explorer.files.count(); ++i)
            if (form->PanelFiles->explorer.files.name(i) == name) return true;
        return false;
    };

    // Gone up a folder meanwhile: the parent stays listed with pics selected.
    exportB();
    key(Qt::Key_Backspace);
    ASSERT_EQ(form->PanelFiles->explorer.filesFolder, parent);
    finishImageWork();
    EXPECT_TRUE(QFile::exists(text::qs(root + "/b-j1.jpg")));
    EXPECT_EQ(form->PanelFiles->explorer.filesFolder, parent);
    EXPECT_EQ(selectedName(), "pics");

    // Closed the explorer meanwhile: it stays closed.
    key(Qt::Key_Return);
    ASSERT_EQ(form->PanelFiles->explorer.filesFolder, root);
    exportB();
    key(Qt::Key_Left);
    ASSERT_TRUE(form->PanelFiles->isHidden());
    finishImageWork();
    EXPECT_TRUE(form->PanelFiles->isHidden());

    // Searched meanwhile: the results stay, though they come from the folder listed before.
    selectPath(root);
    key(Qt::Key_Right);
    exportB();
    form->PanelFiles->SearchFiles("c.p");
    const int found = form->PanelFiles->explorer.files.count();
    ASSERT_GE(found, 1);
    ASSERT_FALSE(listed("b.jpg"));
    finishImageWork();
    EXPECT_EQ(form->PanelFiles->explorer.files.count(), found);
    EXPECT_FALSE(listed("b.jpg"));
    EXPECT_EQ(form->PanelFiles->explorer.filesIndex, 0);

    // Still in the folder, another entry selected: the copy shows, the selection stays.
    form->PanelFiles->ReloadFolder();
    ASSERT_FALSE(listed("c-p1.png"));
    select("c.png");
    platform.inputAnswers = {std::string("100")};
    key(Qt::Key_K, Qt::AltModifier);
    select("d.txt");
    finishImageWork();
    EXPECT_TRUE(listed("c-p1.png"));
    EXPECT_EQ(selectedName(), "d.txt");
}

TEST_F(ImageViewerTest, AltKAnswersOutOfRangeWriteNothing) {
    select("c.png");
    platform.inputAnswers = {std::string("2")};
    key(Qt::Key_K, Qt::AltModifier);
    finishImageWork();
    EXPECT_FALSE(QFile::exists(text::qs(root + "/c-p1.png")));
    EXPECT_EQ(platform.inputPrefills.back(), "100");
    platform.inputAnswers = {std::string("200")};
    key(Qt::Key_K, Qt::AltModifier);
    finishImageWork();
    EXPECT_EQ(QImage(text::qs(root + "/c-p1.png")).size(), QSize(200, 100));
    // Cancelled: nothing; not an image: not even a prompt.
    const size_t asked = platform.inputPrefills.size();
    key(Qt::Key_K, Qt::AltModifier);
    select("a.txt");
    key(Qt::Key_J, Qt::AltModifier);
    EXPECT_EQ(platform.inputPrefills.size(), asked + 1);
}

}  // namespace
