// Animations: the frame clock stepped by hand, the frames and delays read back from GIFs
// written here, and the worker's playing order with its loops.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImageWriter>
#include <cstdio>

#include "gif_fixture.h"
#include "image_fixture.h"
#include "temp_folder.h"
#include "viewers/animation_loader.h"
#include "viewers/frame_player.h"
#include "viewers/image_decoder.h"

namespace {

// A frame names its colour by its index here. Any two entries differ by at least 50 in some
// channel, far more than near() forgives, so a pixel matches one entry at most.
constexpr std::array<QRgb, 4> kTable = {qRgb(200, 0, 0), qRgb(0, 200, 0), qRgb(0, 0, 200),
                                        qRgb(250, 250, 250)};

// Allows each channel to be 2 off, so 200 matches 198 to 202. Alpha is not compared.
bool near(QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) <= 2 && std::abs(qGreen(a) - qGreen(b)) <= 2 &&
           std::abs(qBlue(a) - qBlue(b)) <= 2;
}

// Writes the GIF over any file of that name and returns its path. Loops of 0 mean for ever, and
// nullopt leaves the loop count out.
std::string writeGif(const TempFolder& dir, const char* name, const std::vector<GifFrame>& frames,
                     std::optional<int> loops = 0, int w = 8, int h = 6) {
    const std::string path = dir.path() + "/" + name;
    writeFile(path, animatedGif(w, h, kTable, frames, loops).toStdString());
    return path;
}

TEST(FramePlayer, FramesFollowTheirDelaysOnTheGivenClock) {
    FramePlayer p;
    EXPECT_FALSE(p.due(1'000'000)) << "nothing before the first frame";
    EXPECT_EQ(p.wait(0), -1);
    // A frame of 100 ms begun at 1000 ends at 1100, so at 1040 there are 60 left. Due includes the
    // end itself.
    p.start(100, 1000);
    EXPECT_FALSE(p.due(1099));
    EXPECT_EQ(p.wait(1040), 60);
    EXPECT_TRUE(p.due(1100));
    // On time: the next frame ends its own delay later.
    p.shown(50, 1100);
    EXPECT_FALSE(p.due(1149));
    EXPECT_TRUE(p.due(1150));
    // A little late: the lateness comes off the next frame, so the pace holds.
    p.shown(100, 1160);
    // The frame before was due at 1150 and this one came at 1160. It ends at 1150 + 100 = 1250,
    // which leaves 90.
    EXPECT_EQ(p.wait(1160), 90);
    // More than a frame late (the decode was slow): counted afresh from now.
    p.shown(100, 1400);
    // Due at 1250 but shown at 1400, it is 150 late, more than its own 100. Keeping the old pace
    // would make it overdue at once, so it ends at 1500.
    EXPECT_EQ(p.wait(1400), 100);
}

TEST(FramePlayer, TooShortDelaysShowForATenthOfASecond) {
    // The limit lies between 19 and 20: anything below 20, negative values included, becomes 100,
    // and longer delays stay as they are.
    const struct {
        int file, shown;
    } cases[] = {{0, 100}, {10, 100}, {19, 100}, {20, 20}, {70, 70}, {5000, 5000}, {-1, 100}};
    for (const auto& c : cases) EXPECT_EQ(FramePlayer::shownDelay(c.file), c.shown) << c.file;
    FramePlayer p;
    // start() applies the same rule, so a delay of 0 in the file lasts until 100.
    p.start(0, 0);
    EXPECT_FALSE(p.due(99));
    EXPECT_TRUE(p.due(100));
}

TEST(FramePlayer, APauseKeepsWhatWasLeftOfTheFrame) {
    FramePlayer p;
    p.start(200, 0);
    // The frame would end at 200, so 50 are left. The pause stores that remainder, and resuming at
    // 10'000 sets the new end to 10'050.
    p.pause(150);
    EXPECT_TRUE(p.paused());
    EXPECT_FALSE(p.due(10'000));
    // -1 means there is nothing to wait for, the same answer as before the first frame.
    EXPECT_EQ(p.wait(10'000), -1);
    p.resume(10'000);
    EXPECT_EQ(p.wait(10'000), 50);
    EXPECT_TRUE(p.due(10'050));
    // A frame stepped in by hand while paused gets its whole time after resuming.
    p.pause(10'020);
    // The pause at 10'020 had 30 left of the old frame; the new frame's 300 replace them.
    p.shown(300, 10'030);
    p.resume(20'000);
    EXPECT_EQ(p.wait(20'000), 300);
}

TEST(FrameReader, FramesAndDelaysReadBack) {
    TempFolder dir;
    // Delays are written in hundredths of a second and read back in milliseconds: 25 becomes 250.
    const std::string path = writeGif(dir, "a.gif", {{0, 10}, {1, 25}, {2, 3}, {3, 7}});
    FrameReader reader(path, nullptr);
    ASSERT_EQ(reader.failure(), "");
    const struct { int colour, delayMs; } want[] = {{0, 100}, {1, 250}, {2, 30}, {3, 70}};
    QImage frame;
    for (const auto& w : want) {
        // A value no frame has, so a delay that next() left unset cannot pass.
        int delay = -5;
        ASSERT_TRUE(reader.next(frame, delay));
        EXPECT_EQ(frame.size(), QSize(8, 6));
        EXPECT_EQ(delay, w.delayMs);
        EXPECT_TRUE(near(frame.pixel(3, 3), kTable[size_t(w.colour)]))
            << std::hex << frame.pixel(3, 3);
    }
    int delay = 0;
    // The file is marked to loop for ever, yet the reader stops after one pass: repeating is left
    // to its caller.
    EXPECT_FALSE(reader.next(frame, delay)) << "four frames only";
}

TEST(FrameReader, LoopCountsAndFailures) {
    TempFolder dir;
    // The reader's count is of repeats after the first pass: -1 for no end, 0 when the file gives
    // none.
    const struct {
        std::optional<int> netscape;
        int loops;
    } cases[] = {{0, -1}, {std::nullopt, 0}, {2, 2}};
    for (const auto& c : cases) {
        FrameReader reader(writeGif(dir, "l.gif", {{0, 10}, {1, 10}}, c.netscape), nullptr);
        EXPECT_EQ(reader.loopCount(), c.loops) << c.netscape.value_or(-99);
    }
    EXPECT_NE(FrameReader(dir.path() + "/none.gif", nullptr).failure(), "");
    writeFile(dir.path() + "/bad.gif", "no picture at all");
    EXPECT_NE(FrameReader(dir.path() + "/bad.gif", nullptr).failure(), "");
    // A header and nothing after it opens, and then gives no frame.
    writeFile(dir.path() + "/cut.gif", "GIF89a but not really");
    FrameReader cut(dir.path() + "/cut.gif", nullptr);
    QImage frame;
    int delay = 0;
    // Here the failure shows only at the first read, so callers must check next() as well as
    // failure().
    EXPECT_FALSE(cut.next(frame, delay));
}

TEST(ImageDecoder, TellsAnimationsFromStillPictures) {
    TempFolder dir;
    const std::string still = dir.path() + "/still.png";
    writeFile(still, imagefix::encode(imagefix::halves(8, 6), "png"));
    // The number of frames decides, not the format: a GIF of one frame counts as a still picture.
    const struct {
        std::string path;
        bool animated;
    } cases[] = {
        {writeGif(dir, "two.gif", {{0, 10}, {1, 10}}), true},
        {writeGif(dir, "one.gif", {{0, 10}}), false},
        {still, false},
    };
    ImageDecoder decoder;
    for (const auto& c : cases) {
        QImage image;
        const DecodeResult r = decoder.decode(c.path, {}, image, nullptr);
        ASSERT_TRUE(r.ok()) << c.path;
        EXPECT_EQ(r.animated, c.animated) << c.path;
        EXPECT_EQ(image.size(), QSize(8, 6)) << "the first frame";
    }
}

// Frames smaller than the canvas: the picture is the canvas, in the size told and the fit.
TEST(ImageDecoder, AGifIsAsLargeAsItsCanvasNotItsFrames) {
    TempFolder dir;
    // The fit keeps the proportions and also enlarges: 3000 x 1000 shrinks by ten to 300 x 100,
    // and 40 x 30 grows 7.5 times to 300 x 225.
    const struct {
        QSize canvas, frame;
        int frames;
        QSize fitted;  // into 300 x 300
    } cases[] = {
        {{3000, 3000}, {1, 1}, 2, {300, 300}},
        {{3000, 1000}, {1, 1}, 2, {300, 100}},
        {{600, 200}, {5, 3}, 1, {300, 100}},
        {{40, 30}, {40, 30}, 2, {300, 225}},
    };
    ImageDecoder decoder;
    for (const auto& c : cases) {
        const std::string path = dir.path() + "/c.gif";
        std::vector<GifFrame> frames(size_t(c.frames), GifFrame{1, 10});
        writeFile(path, animatedGif(c.canvas.width(), c.canvas.height(), kTable, frames, 0, c.frame)
                            .toStdString());
        QImage image;
        const DecodeResult r = decoder.decode(path, {}, image, nullptr);
        ASSERT_TRUE(r.ok()) << r.reason;
        EXPECT_EQ(r.shown, c.canvas) << c.canvas.width();
        EXPECT_EQ(image.size(), c.canvas);
        QImage fitted;
        const DecodeResult f =
            decoder.decodeFit(path, QSize(300, 300), qRgb(0, 0, 0), fitted, nullptr);
        ASSERT_TRUE(f.ok()) << f.reason;
        // The size told stays that of the canvas, whatever size the fitted picture has.
        EXPECT_EQ(f.shown, c.canvas);
        EXPECT_EQ(fitted.size(), c.fitted) << c.canvas.width() << "x" << c.canvas.height();
    }
}

// Takes frames in playing order until there are `most` of them or the loader has no more. The
// limit is what ends the loop for an animation that repeats for ever.
std::vector<AnimationFrame> drain(AnimationLoader& loader, int most) {
    std::vector<AnimationFrame> out;
    while (int(out.size()) < most) {
        loader.waitFrame();
        // Nothing to take straight after the wait means that playing has ended or failed.
        std::optional<AnimationFrame> f = loader.takeFrame();
        if (!f) break;
        out.push_back(std::move(*f));
    }
    return out;
}

TEST(AnimationLoader, PlaysTheFramesFittedAndTurnedAsOftenAsTheFileLoops) {
    TempFolder dir;
    // Played once, then once more.
    const std::string path = writeGif(dir, "a.gif", {{0, 10}, {1, 20}, {2, 30}}, 1);
    AnimationLoader loader;
    // The last 1 is a quarter turn: 8 x 6 becomes 6 x 8, and five times that fills 30 x 40
    // exactly.
    loader.request(AnimationJob{path, QSize(30, 40), qRgb(0, 0, 0), 1});
    const std::vector<AnimationFrame> frames = drain(loader, 100);
    // One repeat makes two passes of three frames. The limit of 100 is far above that, so the
    // loader itself must stop.
    ASSERT_EQ(frames.size(), 6u);
    for (size_t i = 0; i < frames.size(); ++i) {
        const AnimationFrame& f = frames[i];
        // The index starts again with each pass: frame 4 has index 1, a delay of 200 and the
        // second colour.
        EXPECT_EQ(f.index, int(i % 3));
        EXPECT_EQ(f.delayMs, 100 * int(i % 3 + 1));
        EXPECT_EQ(f.picture.size(), QSize(30, 40));
        EXPECT_TRUE(near(f.picture.pixel(15, 20), kTable[i % 3])) << i;
    }
    EXPECT_TRUE(loader.ended());
    EXPECT_EQ(loader.failure(), "");
}

TEST(AnimationLoader, LoopsComeFromMemoryOrFromTheFileByTheirSize) {
    TempFolder dir;
    const std::vector<GifFrame> reds = {{0, 10}, {0, 10}, {0, 10}, {0, 10}};
    const std::vector<GifFrame> blues = {{2, 10}, {2, 10}, {2, 10}, {2, 10}};
    for (const bool kept : {true, false}) {
        const std::string path = writeGif(dir, "a.gif", reds);
        AnimationLoader loader;
        // With no bytes allowed for keeping frames, each further pass must read the file again.
        if (!kept) loader.setKeptBytes(0);
        loader.request(AnimationJob{path, QSize(8, 6), qRgb(0, 0, 0), 0});
        // The first frame decoded, the file is open; with none taken the worker cannot get
        // past the first pass. Then the file is replaced.
        loader.waitFrame();
        const std::string other = writeGif(dir, "b.gif", blues);
        // The rename puts the blue file at the path, while the reader already open goes on with
        // the red one. A later pass is therefore red from memory and blue from the file.
        ASSERT_EQ(std::rename(other.c_str(), path.c_str()), 0);
        const std::vector<AnimationFrame> frames = drain(loader, 8);
        ASSERT_EQ(frames.size(), 8u);
        // A pass has four frames, so frame 3 is the last of the first pass and frame 4 the first
        // of the second.
        EXPECT_TRUE(near(frames[3].picture.pixel(4, 3), kTable[0]));
        EXPECT_TRUE(near(frames[4].picture.pixel(4, 3), kTable[kept ? 0 : 2])) << kept;
        EXPECT_FALSE(loader.ended()) << "it loops for ever";
        loader.cancel();
        EXPECT_TRUE(loader.ended());
        // Cancelling also drops frames that were decoded but not taken.
        EXPECT_FALSE(loader.takeFrame());
    }
}

TEST(AnimationLoader, AnotherRequestDropsTheFramesInHandAndFailuresAreTold) {
    TempFolder dir;
    const std::string red = writeGif(dir, "red.gif", {{0, 10}, {0, 10}});
    const std::string blue = writeGif(dir, "blue.gif", {{2, 10}, {2, 10}});
    AnimationLoader loader;
    loader.request(AnimationJob{red, QSize(8, 6), 0, 0});
    // Waits until a red frame is ready, so that the next request really has something to drop.
    loader.waitFrame();
    loader.request(AnimationJob{blue, QSize(8, 6), 0, 0});
    const std::vector<AnimationFrame> frames = drain(loader, 5);
    // Five frames from a file of two take the check past the first pass.
    ASSERT_EQ(frames.size(), 5u);
    for (const AnimationFrame& f : frames) EXPECT_TRUE(near(f.picture.pixel(4, 3), kTable[2]));

    loader.request(AnimationJob{dir.path() + "/gone.gif", QSize(8, 6), 0, 0});
    // A file that cannot be opened must still wake the waiting caller, or drain would hang. The
    // reason is then in failure().
    EXPECT_TRUE(drain(loader, 5).empty());
    EXPECT_TRUE(loader.ended());
    EXPECT_NE(loader.failure(), "");
}

}  // namespace
