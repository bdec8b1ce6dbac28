/*
 * Checks a preloader that decodes and fits a picture on a worker thread: request() names the job,
 * take() hands its result over once, and recycle() gives a drawn picture's pixels back. A job is
 * matched by more than its path, so the same file on a surface of another size gets nothing. Each
 * test writes its pictures into a fresh temporary folder before asking for them.
 */
#include "viewers/image_preloader.h"

#include <gtest/gtest.h>

#include <future>

#include "image_fixture.h"

namespace {

using namespace imagefix;

struct PreloaderTest : ::testing::Test {
    QTemporaryDir dir;
    std::string path(const std::string& name) { return dir.path().toStdString() + "/" + name; }
    ViewJob job(const std::string& name) {
        return ViewJob{path(name), QSize(200, 100), qRgb(1, 2, 3)};
    }
};

TEST_F(PreloaderTest, DeliversTheFittedPictureOfTheJobAskedFor) {
    writeFile(path("a.png"), encode(halves(400, 400), "png"));
    // Declared before the preloader and so destroyed after it, as the callback holds a reference
    // to it. A second call would throw from set_value().
    std::promise<void> ready;
    ImagePreloader pre([&] { ready.set_value(); });
    pre.request(job("a.png"));
    std::optional<ViewResult> r = pre.take(job("a.png"));
    ASSERT_TRUE(r);
    ASSERT_TRUE(r->decode.ok());
    EXPECT_EQ(r->decode.shown, QSize(400, 400));
    // The height limits 400x400 to 100x100, which leaves (200 - 100) / 2 = 50 free on each side.
    EXPECT_EQ(r->drawn, QRect(50, 0, 100, 100));
    EXPECT_EQ(r->picture.size(), QSize(100, 100));
    ready.get_future().wait();  // told once, from the worker
    // Taken once; a job never asked for gives nothing and does not wait.
    EXPECT_FALSE(pre.take(job("a.png")));
    EXPECT_FALSE(pre.take(job("b.png")));
}

TEST_F(PreloaderTest, ANewRequestReplacesTheOldOne) {
    writeFile(path("a.png"), encode(halves(300, 300), "png"));
    writeFile(path("b.png"), encode(halves(300, 150), "png"));
    ImagePreloader pre;
    pre.request(job("a.png"));
    pre.request(job("b.png"));
    // The miss on the replaced job leaves the newer one in place, as the next take() shows.
    EXPECT_FALSE(pre.take(job("a.png")));
    std::optional<ViewResult> b = pre.take(job("b.png"));
    ASSERT_TRUE(b);
    EXPECT_EQ(b->picture.size(), QSize(200, 100));
    // The same picture for another surface size is another job.
    pre.request(job("b.png"));
    ViewJob smaller = job("b.png");
    smaller.surface = QSize(100, 100);
    EXPECT_FALSE(pre.take(smaller));
    pre.cancel();
    EXPECT_FALSE(pre.take(job("b.png")));
}

TEST_F(PreloaderTest, AFailedDecodeIsAResultWithNothingToDraw) {
    writeFile(path("bad.jpg"), "nothing");
    ImagePreloader pre;
    pre.request(job("bad.jpg"));
    std::optional<ViewResult> r = pre.take(job("bad.jpg"));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->decode.status, DecodeStatus::Corrupt);
    EXPECT_TRUE(r->picture.isNull());
}

TEST_F(PreloaderTest, RecycledPixelsAreReused) {
    writeFile(path("a.png"), encode(halves(400, 200), "png"));
    writeFile(path("b.png"), encode(halves(200, 100), "png"));
    ImagePreloader pre;
    pre.request(job("a.png"));
    std::optional<ViewResult> a = pre.take(job("a.png"));
    ASSERT_TRUE(a);
    // Both pictures fit to 200x100, so the old buffer has the right size. constBits() reads its
    // address without detaching.
    const uchar* pixels = a->picture.constBits();
    pre.recycle(std::move(a->picture));
    pre.request(job("b.png"));
    std::optional<ViewResult> b = pre.take(job("b.png"));
    ASSERT_TRUE(b);
    EXPECT_EQ(b->picture.constBits(), pixels);
}

}  // namespace
