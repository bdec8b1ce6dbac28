// Dragging an entry out of the file list: what the drag offers, and when one starts.
#include <QApplication>
#include <QMimeData>

#include "explorer_fixture.h"

namespace {

class DragOutTest : public ExplorerWindowTest {
protected:
    void pressAndMove(const std::string& name, Qt::MouseButton b, QPoint by) {
        const int i = indexOf(name);
        ASSERT_GE(i, 0) << name;
        emit form->PanelFiles->ImageFiles->mouseDown(b, {}, rowPoint(i));
        emit form->PanelFiles->ImageFiles->mouseMove(b, {}, rowPoint(i) + by);
    }
    QByteArray uriListOf(size_t drag) const {
        for (const auto& [format, bytes] : platform.drags.at(drag))
            if (format == "text/uri-list") return bytes;
        return {};
    }
};

TEST(FileDragData, AFileAddressFromTheBytes) {
    struct Case {
        std::string path;
        QByteArray uriList;
    };
    const Case cases[] = {
        {"/home/u/a.txt", "file:///home/u/a.txt\r\n"},
        {"/home/u/my photo #1.jpg", "file:///home/u/my%20photo%20%231.jpg\r\n"},
        {"/p/100%?&=+;,", "file:///p/100%25%3F%26%3D%2B%3B%2C\r\n"},
        {"/p/caf\xc3\xa9", "file:///p/caf%C3%A9\r\n"},
        {"/p/\xff\xfe not UTF-8", "file:///p/%FF%FE%20not%20UTF-8\r\n"},
        {"/p/new\nline", "file:///p/new%0Aline\r\n"},
    };
    for (const Case& c : cases) {
        const std::unique_ptr<QMimeData> d(fileDragData(c.path));
        EXPECT_EQ(d->data("text/uri-list"), c.uriList) << c.path;
        // What a drop target reads back is the very same bytes.
        ASSERT_EQ(d->urls().size(), 1) << c.path;
        EXPECT_EQ(QByteArray::fromPercentEncoding(d->urls()[0].toEncoded(QUrl::FullyEncoded))
                      .toStdString(),
                  "file://" + c.path);
    }
}

TEST_F(DragOutTest, ALeftDragOffersTheEntryAsAFile) {
    startWithTree();
    makeFile("my \xff file.pdf", 5);
    openRoot();
    const int far = QApplication::startDragDistance();

    // Too short a move, another button, nothing under the press: no drag.
    pressAndMove("my \xff file.pdf", Qt::LeftButton, QPoint(far - 1, 0));
    pressAndMove("my \xff file.pdf", Qt::RightButton, QPoint(far + 5, 0));
    form->PanelFiles->closeDetails();
    emit form->PanelFiles->ImageFiles->mouseDown(Qt::LeftButton, {}, QPoint(10, 2000));
    emit form->PanelFiles->ImageFiles->mouseMove(Qt::LeftButton, {}, QPoint(10 + far, 2000));
    EXPECT_TRUE(platform.drags.empty());

    pressAndMove("my \xff file.pdf", Qt::LeftButton, QPoint(far, 0));
    ASSERT_EQ(platform.drags.size(), 1u);
    EXPECT_EQ(uriListOf(0), "file://" + QByteArray::fromStdString(root).toPercentEncoding("/") +
                                "/my%20%FF%20file.pdf\r\n");
    // One drag per press, however far the pointer goes on.
    emit form->PanelFiles->ImageFiles->mouseMove(Qt::LeftButton, {}, QPoint(400, 400));
    EXPECT_EQ(platform.drags.size(), 1u);

    // A folder drags as well.
    pressAndMove("alpha", Qt::LeftButton, QPoint(0, far));
    ASSERT_EQ(platform.drags.size(), 2u);
    EXPECT_TRUE(uriListOf(1).endsWith("/alpha\r\n"));
}

}  // namespace
