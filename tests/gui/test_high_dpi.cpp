// The window on a scaled screen (run again under QT_SCALE_FACTOR=2): the main window keeps the
// screen pixels an unscaled screen gives it, its painted list is shown one to one with them,
// and the dialogs grow with the scale. At a scale of 1 the same checks hold with a ratio of 1.
#include <QDir>
#include <QFile>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QTextStream>
#include <functional>

#include "app/device_pixels.h"
#include "app/platform_qt.h"
#include "form_fixture.h"

namespace {

// The work area in screen pixels: whole logical pixels at the scales of 1.5 and 2 as well.
constexpr int kScreenWidth = 1800, kScreenHeight = 1050;
const char* const kReferenceOut = "MURROWEN_HIDPI_REFERENCE";

qreal screenRatio() { return qApp->devicePixelRatio(); }

// What the window shows of its own sizes, in screen pixels.
struct Measure {
    QSize window;
    int titleBar = 0;
    int rowHeight = 0;
    int visibleRows = 0;
    QSize listPixels;
    QImage list;    // the link list as the screen shows it
    QImage search;  // the search box, likewise

    QString numbers() const {
        return QStringLiteral("%1 %2 %3 %4 %5 %6 %7")
            .arg(window.width())
            .arg(window.height())
            .arg(titleBar)
            .arg(rowHeight)
            .arg(visibleRows)
            .arg(listPixels.width())
            .arg(listPixels.height());
    }
};

// The first and last rows of `image` (of its first `columns`) holding a pixel brighter than
// the midpoint: where light text sits on the dark theme of the sample links.
std::pair<int, int> inkRows(const QImage& image, int columns = -1) {
    if (columns < 0) columns = image.width();
    int first = -1, last = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < columns; ++x)
            if (qGray(image.pixel(x, y)) > 128) {
                if (first < 0) first = y;
                last = y;
                break;
            }
    return {first, last};
}

int inkHeight(const QImage& image) {
    const auto [first, last] = inkRows(image);
    return first < 0 ? 0 : last - first + 1;
}

class HighDpiTest : public FormTest {
protected:
    // The sample links on a screen of kScreenWidth × kScreenHeight of its own pixels, which Qt
    // reports divided by the scale.
    void startOnScreen() {
        const qreal r = screenRatio();
        platform.area = QRect(0, 0, qRound(kScreenWidth / r), qRound(kScreenHeight / r));
        writeLinks(sampleLinks());
        start();
    }

    Measure measure() {
        Measure m;
        m.window = QSize(deviceWidth(form.get()), deviceHeight(form.get()));
        m.titleBar = deviceHeight(child("PanelTop"));
        m.rowHeight = form->model.rowHeight;
        m.visibleRows = form->model.visibleRows;
        auto* list = child<ImageSurface>("ImageSearch");
        m.listPixels = QSize(list->pixelWidth(), list->pixelHeight());
        const QPixmap shot = list->grab();
        EXPECT_EQ(shot.devicePixelRatio(), screenRatio());
        m.list = shot.toImage().convertToFormat(QImage::Format_RGB32);
        m.list.setDevicePixelRatio(1);
        m.search = child("MemoSearch")->grab().toImage().convertToFormat(QImage::Format_RGB32);
        m.search.setDevicePixelRatio(1);
        return m;
    }
};

// Pixels of the common part of a and b that differ; -1 when that part shows no text at all,
// so an empty picture cannot pass.
int differingPixels(const QImage& a, const QImage& b) {
    const int w = std::min(a.width(), b.width()), h = std::min(a.height(), b.height());
    int differ = 0, ink = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            differ += a.pixel(x, y) != b.pixel(x, y);
            ink += qGray(a.pixel(x, y)) > 128;
        }
    return ink == 0 ? -1 : differ;
}

// Run in a child process at a scale of 1 by the test below, never on its own.
TEST_F(HighDpiTest, DISABLED_ReferenceAtScaleOne) {
    const QString out = qEnvironmentVariable(kReferenceOut);
    ASSERT_FALSE(out.isEmpty());
    ASSERT_EQ(screenRatio(), 1);
    startOnScreen();
    const Measure m = measure();
    QFile numbers(out + "/numbers.txt");
    ASSERT_TRUE(numbers.open(QIODevice::WriteOnly));
    QTextStream(&numbers) << m.numbers();
    ASSERT_TRUE(m.list.save(out + "/list.png"));
    ASSERT_TRUE(m.search.save(out + "/search.png"));
}

TEST_F(HighDpiTest, TheMainWindowKeepsTheScreenPixelsOfAnUnscaledScreen) {
#ifdef __SANITIZE_THREAD__
    // ThreadSanitizer does not follow QProcess's start of the reference run: the child dies
    // ("starting new threads after multi-threaded fork") or this process, after it, reports
    // races on state it reads and writes under one lock.
    GTEST_SKIP() << "the reference run cannot be started under ThreadSanitizer";
#endif
    // The scale the run asked for is the one the window sees.
    const qreal asked = qEnvironmentVariableIsSet("QT_SCALE_FACTOR")
                            ? qEnvironmentVariable("QT_SCALE_FACTOR").toDouble()
                            : 1.0;
    ASSERT_EQ(screenRatio(), asked);

    QTemporaryDir out;
    QProcess reference;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_SCALE_FACTOR", "1");
    env.insert(kReferenceOut, out.path());
    reference.setProcessEnvironment(env);
    reference.setProcessChannelMode(QProcess::MergedChannels);
    reference.start(QCoreApplication::applicationFilePath(),
                    {"--gtest_also_run_disabled_tests",
                     "--gtest_filter=HighDpiTest.DISABLED_ReferenceAtScaleOne"});
    ASSERT_TRUE(reference.waitForFinished(120000));
    ASSERT_EQ(reference.exitCode(), 0) << reference.readAll().toStdString();
    QFile numbers(out.path() + "/numbers.txt");
    ASSERT_TRUE(numbers.open(QIODevice::ReadOnly));
    const QString unscaled = QString::fromUtf8(numbers.readAll());
    QImage unscaledList(out.path() + "/list.png");
    ASSERT_FALSE(unscaledList.isNull());
    unscaledList = unscaledList.convertToFormat(QImage::Format_RGB32);

    startOnScreen();
    const Measure m = measure();
    // Window size, title bar, row pitch, rows shown and the list's size, in screen pixels.
    EXPECT_EQ(m.numbers(), unscaled);
    EXPECT_EQ(m.window, QSize(1440, 840));  // 80 % of the work area
    EXPECT_GT(m.rowHeight, 0);
    // Qt's own geometry of the window covers the same screen pixels.
    EXPECT_EQ(form->width() * screenRatio(), 1440);
    EXPECT_EQ(form->height() * screenRatio(), 840);
    // The list as the screen shows it: every pixel as unscaled, so no scaled, blurred copy.
    EXPECT_EQ(differingPixels(m.list, unscaledList), 0);
    // And one to one with the picture the painter made.
    auto* list = child<ImageSurface>("ImageSearch");
    EXPECT_EQ(differingPixels(m.list, list->image()), 0);
    // The search box's text at the same height and place, though drawn by Qt's text layout
    // at a point size (two pixels either way). Its left half: the blinking caret is at the end.
    const QImage unscaledSearch(out.path() + "/search.png");
    const auto [top, bottom] = inkRows(m.search, m.search.width() / 2);
    const auto [unscaledTop, unscaledBottom] = inkRows(unscaledSearch, unscaledSearch.width() / 2);
    ASSERT_GE(unscaledTop, 0);
    EXPECT_NEAR(top, unscaledTop, 2);
    EXPECT_NEAR(bottom, unscaledBottom, 2);
}

TEST_F(HighDpiTest, DockedNeighboursMeetWhereTheirScreenPixelsMeet) {
    startOnScreen();
    const qreal r = screenRatio();
    // The title bar's buttons, right to left: 1.5 width units each, 51 screen pixels here,
    // which at a scale of 2 is no whole number of Qt's pixels.
    const char* const buttons[] = {"PanelClose", "PanelResize", "PanelMinimize", "PanelAbout"};
    int right = child("PanelTop")->width();
    for (const char* name : buttons) {
        SCOPED_TRACE(name);
        QWidget* b = child(name);
        EXPECT_EQ(deviceWidth(b), 51);
        EXPECT_EQ(b->x() + b->width(), right);  // no gap, no overlap
        EXPECT_NEAR(b->width() * r, 51, r / 2);
        right = b->x();
    }
    EXPECT_NEAR((child("PanelTop")->width() - right) * r, 4 * 51, r / 2);
}

TEST_F(HighDpiTest, ADividerOfOneScreenPixelStaysVisible) {
    const qreal r = screenRatio();
    platform.area = QRect(0, 0, qRound(kScreenWidth / r), qRound(kScreenHeight / r));
    writeLinks({"https://alpha.example^news^3^22.01.01 10:00:00^22.01.02 10:00:00",
                "1^-settings-Size-Line^^^"});
    start();
    for (const char* name : {"PanelTopLB", "PanelSearchLB", "PanelSortMenuLB"}) {
        SCOPED_TRACE(name);
        QWidget* strip = child(name);
        EXPECT_EQ(deviceHeight(strip), 1);
        EXPECT_GE(strip->height(), 1);
        // Within its parent, so it is drawn.
        EXPECT_LE(strip->y() + strip->height(), strip->parentWidget()->height());
    }
}

TEST_F(HighDpiTest, DialogsAndMessageBoxesGrowWithTheScale) {
    startOnScreen();
    const qreal r = screenRatio();
    // The height of capitals in the main font, in screen pixels as the list paints them.
    QImage plain(400, 200, QImage::Format_RGB32);
    plain.fill(Qt::black);
    {
        QPainter p(&plain);
        p.setFont(form->mainFont());
        p.setPen(Qt::white);
        p.drawText(QPoint(10, 100), "HHHH");
    }
    const int listText = inkHeight(plain);
    ASSERT_GT(listText, 4);

    struct Case {
        const char* name;
        std::function<std::unique_ptr<QDialog>()> build;
    } cases[] = {
        {"message box", [&] { return makeMessageBox(form.get(), "HHHH"); }},
        {"input box",
         [&] { return makeInputBox(form.get(), "caption", "HHHH", "", form->width()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<QDialog> box = c.build();
        box->ensurePolished();
        QLabel* label = nullptr;
        for (QLabel* l : box->findChildren<QLabel*>())
            if (l->text() == "HHHH") label = l;
        ASSERT_NE(label, nullptr);
        // Built and drawn, never shown.
        label->adjustSize();
        const QPixmap shot = label->grab();
        EXPECT_EQ(shot.devicePixelRatio(), r);
        const int dialogText = inkHeight(shot.toImage());
        EXPECT_NEAR(dialogText, r * listText, 1.0 + r);
    }
}

}  // namespace
