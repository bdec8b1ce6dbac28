// The image table as a settings line in the window: what the explorer opens in the viewer,
// WebP through the installed plugin, and a kind no plugin reads saying so.
#include <QBuffer>
#include <QDir>
#include <QImageWriter>
#include <fstream>

#include "image_zoom_fixture.h"

namespace {

class ImageFormatsTest : public BrowserTest {
protected:
    std::string root;

    // a.txt, b.xyz (no picture), c.png, d.webp, z.txt
    void startWith(std::vector<std::string> extra) {
        root = text::str(dir.path()) + "/pics";
        ASSERT_TRUE(QDir().mkpath(text::qs(root)));
        std::ofstream(root + "/b.xyz") << "these bytes are no picture";
        ASSERT_TRUE(
            QImageWriter(text::qs(root + "/c.png"), "png").write(coordinatePicture(30, 20)));
        QImageWriter webp(text::qs(root + "/d.webp"), "webp");
        webp.setQuality(100);
        ASSERT_TRUE(webp.write(coordinatePicture(40, 20)));
        QFile(text::qs(root + "/a.txt")).open(QIODevice::WriteOnly);
        QFile(text::qs(root + "/z.txt")).open(QIODevice::WriteOnly);
        std::vector<std::string> lines = sampleLinks();
        lines.push_back(root + "^.dir^0^22.04.03 10:00:00^");
        for (const std::string& l : extra) lines.push_back(l);
        writeLinks(lines);
        start();
        selectPath(root);
        key(Qt::Key_Right);
        ASSERT_FALSE(form->PanelFiles->isHidden());
    }
    // Selects name and presses Ctrl, as a user opens the viewer.
    void ctrlOn(const std::string& name) {
        for (int i = 0; i < form->PanelFiles->explorer.files.count(); ++i)
            if (form->PanelFiles->explorer.files.name(i) == name) form->PanelFiles->SelectEntry(i);
        key(Qt::Key_Control);
        viewer().finishImageWork();
    }
    ImageViewerPane& viewer() { return *form->PanelImageViewer; }
    std::string selectedName() const {
        return std::string(pathparts::nameOf(form->PanelFiles->explorer.filesSelected));
    }
};

TEST_F(ImageFormatsTest, WithoutTheLineTheBuiltInTableHolds) {
    startWith({});
    ctrlOn("d.webp");
    EXPECT_FALSE(viewer().isOpen()) << "WebP is not in the built-in table";
    ctrlOn("c.png");
    ASSERT_TRUE(viewer().isOpen());
    key(Qt::Key_Down);
    viewer().finishImageWork();
    EXPECT_EQ(selectedName(), "c.png") << "the only picture";
}

TEST_F(ImageFormatsTest, AListedWebpOpensAndStepsLikeAnyPicture) {
    startWith({".PNG .WEBP^-settings-Image-Extensions^^^"});
    ctrlOn("d.webp");
    ASSERT_TRUE(viewer().isOpen());
    EXPECT_NE(viewer().shownCaption().find("d.webp    /    40x20"), std::string::npos)
        << viewer().shownCaption();
    // 40 x 20 fitted into 1920 x 1050 is 1920 x 960 from the top 45: its middle is (20, 10).
    const QPoint at = placeOf(viewer().ImageViewer->image().pixel(960, 45 + 480));
    EXPECT_LE(std::abs(at.x() - 20), 1);
    EXPECT_LE(std::abs(at.y() - 10), 1);
    key(Qt::Key_Up);
    viewer().finishImageWork();
    EXPECT_EQ(selectedName(), "c.png");
    key(Qt::Key_Up);
    viewer().finishImageWork();
    EXPECT_EQ(selectedName(), "d.webp") << "round past the texts";
}

TEST_F(ImageFormatsTest, AKindNoPluginReadsSaysSo) {
    startWith({".PNG .XYZ^-settings-Image-Extensions^^^"});
    ctrlOn("b.xyz");
    ASSERT_TRUE(viewer().isOpen()) << "listed, so a picture to the viewer";
    EXPECT_EQ(viewer().noticeShown(), "b.xyz: this system has no reader for .xyz images");
    // The notice's frame is drawn over the background, in the middle of the viewer.
    const QImage& s = viewer().ImageViewer->image();
    EXPECT_NE(s.pixel(s.width() / 2, s.height() / 2), s.pixel(5, s.height() - 5));
    key(Qt::Key_Down);
    viewer().finishImageWork();
    EXPECT_EQ(selectedName(), "c.png");
    EXPECT_EQ(viewer().noticeShown(), "") << "gone with the next picture";
}

}  // namespace
