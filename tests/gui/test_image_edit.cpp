// The image viewer's turn, delete and undo keys in the window, on a real folder.
#include <QImageReader>
#include <fstream>

#include "image_zoom_fixture.h"

namespace {

class ImageEditTest : public ImageZoomTest {};

// The fitted picture is resampled: a corner pixel mixes in its neighbours.
void expectNearPoint(QPoint got, QPoint want, const char* what) {
    EXPECT_LE(std::abs(got.x() - want.x()), 3) << what << " x " << got.x();
    EXPECT_LE(std::abs(got.y() - want.y()), 3) << what << " y " << got.y();
}

TEST_F(ImageEditTest, QuarterTurnsRefitAndStayForTheSession) {
    startWith();
    // 3000 x 2000 fitted in 1920 x 1050 is 1575 wide; turned, 700 x 1050.
    const std::string fitted = viewer().shownCaption();
    EXPECT_NE(fitted.find("3000x2000"), std::string::npos);
    key(Qt::Key_R);
    settle();
    EXPECT_NE(viewer().shownCaption().find("2000x3000"), std::string::npos);
    // The top left pixel of the picture is now at the top right of the drawn area.
    const int left = (1920 - 700) / 2;
    expectNearPoint(pictureUnder(QPoint(left + 699, 0)), QPoint(0, 0), "top right");
    expectNearPoint(pictureUnder(QPoint(left, 1049)), QPoint(2999, 1999), "bottom left");
    key(Qt::Key_Down);
    settle();
    EXPECT_EQ(selectedName(), "small.png");
    key(Qt::Key_Up);
    settle();
    EXPECT_EQ(selectedName(), "big.png");
    EXPECT_NE(viewer().shownCaption().find("2000x3000"), std::string::npos) << "kept";
    key(Qt::Key_L);
    key(Qt::Key_L);
    settle();
    EXPECT_NE(viewer().shownCaption().find("2000x3000"), std::string::npos);
    expectNearPoint(pictureUnder(QPoint(left, 1049)), QPoint(0, 0), "turned the other way");
    key(Qt::Key_R);
    settle();
    EXPECT_EQ(viewer().shownCaption(), fitted);
}

TEST_F(ImageEditTest, ExportsWriteTheTurnedPicture) {
    startWith();
    key(Qt::Key_R);
    settle();
    platform.inputAnswers.push_back(std::string("50"));
    key(Qt::Key_K, Qt::AltModifier);
    form->PanelFiles->finishExport();
    QImageReader copy(text::qs(root + "/big-p1.png"));
    EXPECT_EQ(copy.size(), QSize(1000, 1500));
}

TEST_F(ImageEditTest, DeleteTrashesShowsTheNextAndUndoBringsItBack) {
    startWith({"yes^-settings-Delete-To-Trash^^^"});
    key(Qt::Key_Delete);
    settle();
    EXPECT_FALSE(QFile::exists(text::qs(root + "/big.png")));
    ASSERT_TRUE(viewer().isOpen());
    EXPECT_EQ(selectedName(), "small.png");
    key(Qt::Key_U, Qt::AltModifier);
    settle();
    EXPECT_TRUE(QFile::exists(text::qs(root + "/big.png")));
    EXPECT_EQ(selectedName(), "big.png");
    EXPECT_NE(viewer().shownCaption().find("big.png"), std::string::npos);
}

TEST_F(ImageEditTest, WithoutTheTrashDeleteAsksByASecondPress) {
    startWith();
    key(Qt::Key_Delete);
    EXPECT_TRUE(QFile::exists(text::qs(root + "/big.png"))) << "the first press only asks";
    key(Qt::Key_Down);
    settle();
    key(Qt::Key_Up);
    settle();
    key(Qt::Key_Delete);
    EXPECT_TRUE(QFile::exists(text::qs(root + "/big.png"))) << "another picture in between disarms";
    key(Qt::Key_Delete);
    settle();
    EXPECT_FALSE(QFile::exists(text::qs(root + "/big.png")));
    EXPECT_EQ(selectedName(), "small.png");
    // The last picture deleted closes the viewer.
    key(Qt::Key_Delete);
    key(Qt::Key_Delete);
    settle();
    EXPECT_FALSE(QFile::exists(text::qs(root + "/small.png")));
    EXPECT_FALSE(viewer().isOpen());
}

}  // namespace
