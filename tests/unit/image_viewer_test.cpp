/*
 * Checks the viewer's arithmetic and decisions without opening a window: where a picture is drawn,
 * which entry a step lands on, what a mouse press or wheel turn means, and how the caption reads.
 * Most tests run a table of inputs through one function. The stepping tests build a StepList over
 * a fake list of names, so moves show up both in the list's own selection and in the recorded
 * callbacks. Caption tests pass in a fixed current time, which keeps the day counts repeatable.
 */
#include "viewers/image_viewer.h"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "text/text.h"
#include "time_zone.h"

namespace {

TEST(ImageFit, ScalesToFitAndCentres) {
    struct Case {
        // The picture's sides are 64-bit because multiplying one by a surface side can pass 32
        // bits: 2000000 * 2160 is 4,320,000,000.
        int64_t iw, ih;
        int w, h;
        QRect drawn;
    };
    // The side that limits fills the surface, the other is scaled with truncation, and the rest is
    // halved for centring. For 4000x3000 the width is 4000*900/3000 = 1200 and the left edge
    // (1600-1200)/2 = 200. For 3x1 the top edge is (900-533)/2, truncated to 183. A zero side
    // gives an empty rectangle.
    const Case cases[] = {
        {4000, 3000, 1600, 900, QRect(200, 0, 1200, 900)},  // limited by the height
        {100, 50, 1600, 900, QRect(0, 50, 1600, 800)},      // small pictures are enlarged
        {1000, 4000, 1600, 900, QRect(687, 0, 225, 900)},   // tall: 1000*900/4000 = 225
        {1600, 900, 1600, 900, QRect(0, 0, 1600, 900)},
        {3, 1, 1600, 900, QRect(0, 183, 1600, 533)},  // 1*1600/3 truncates
        // 64-bit: 100 megapixels into a 4K surface would overflow 32 bits (iw * H).
        {12240, 8160, 3840, 2160, QRect(300, 0, 3240, 2160)},
        {2000000, 1000000, 3840, 2160, QRect(0, 120, 3840, 1920)},
        {0, 100, 1600, 900, QRect()},
        {100, 0, 1600, 900, QRect()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fitImage(c.iw, c.ih, c.w, c.h), c.drawn) << c.iw << "x" << c.ih;
}

// Shrinking only: what fits on both sides stays 1:1, centred; what is larger on either side
// is fitted as always.
TEST(ImageFit, ShrinkOnlyLeavesSmallPicturesAtTheirSize) {
    struct Case {
        int64_t iw, ih;
        int w, h;
        QRect drawn;
    };
    // At 1601x900 the height becomes 900*1600/1601, truncated to 899, and the one spare row is
    // lost in the halving, so the top edge stays 0.
    const Case cases[] = {
        {200, 200, 1600, 900, QRect(700, 350, 200, 200)},
        {100, 50, 1600, 900, QRect(750, 425, 100, 50)},
        {301, 201, 1600, 900, QRect(649, 349, 301, 201)},  // odd sides: halves truncate
        {1600, 900, 1600, 900, QRect(0, 0, 1600, 900)},    // the surface's very size
        {1601, 900, 1600, 900, QRect(0, 0, 1600, 899)},    // one pixel too wide: fitted
        {800, 1000, 1600, 900, QRect(440, 0, 720, 900)},   // too tall only
        {4000, 3000, 1600, 900, QRect(200, 0, 1200, 900)},
        {0, 100, 1600, 900, QRect()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fitImage(c.iw, c.ih, c.w, c.h, ImageFit::ShrinkOnly), c.drawn)
            << c.iw << "x" << c.ih;
        const QRect always = fitImage(c.iw, c.ih, c.w, c.h, ImageFit::Always);
        // The two modes must agree only for pictures that exceed the surface; for smaller ones
        // Always enlarges, so its result would differ from the table.
        if (c.iw > c.w || c.ih > c.h) {
            EXPECT_EQ(always, c.drawn) << c.iw << "x" << c.ih;
        }
    }
    EXPECT_EQ(fitImage(200, 200, 1600, 900), QRect(350, 0, 900, 900)) << "enlarged by default";
}

TEST(ImageFit, ImageNamesFollowTheExtensionTable) {
    struct Case {
        const char* path;
        bool image;
    };
    // The expected values hold for the built-in extension table. Case is ignored, only the end of
    // the last path component counts, and a bare name such as jpeg without a dot is no image.
    const Case cases[] = {
        {"/p/photo.jpeg", true},  {"/p/scan.TIFF", true},        {"/p/a.Png", true},
        {"/p/holiday.png", true}, {"/p/notes.txt", false},       {"/p/jpeg", false},
        {"/p.jpg/readme", false}, {"/p/archive.png.zip", false}, {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(isImagePath(c.path), c.image) << c.path;
}

// A list of entries by name, recording every selection.
struct FakeList {
    std::vector<std::string> names;
    std::vector<int> selections;
    // The callbacks capture this, so the FakeList must outlive the StepList and stay where it is.
    // The select callback only records; a change of l.selected therefore comes from the stepping
    // code itself.
    StepList list(int selected) {
        StepList l;
        l.count = static_cast<int>(names.size());
        l.selected = selected;
        l.isImage = [this](int i) { return isImagePath(names[static_cast<size_t>(i)]); };
        l.select = [this](int i) { selections.push_back(i); };
        return l;
    }
};

TEST(ImageStepping, StepsToTheNextImageEitherWay) {
    // From 1, a step forward passes b.txt and lands on 3; the next passes 4 and 0 and lands on 1.
    // The entries passed over never reach the select callback.
    FakeList f{{"dir", "a.jpg", "b.txt", "c.png", "d.txt"}, {}};
    StepList l = f.list(1);
    EXPECT_TRUE(stepImage(l, +1));
    EXPECT_EQ(l.selected, 3);
    EXPECT_TRUE(stepImage(l, +1));  // wraps past the end and the folder
    EXPECT_EQ(l.selected, 1);
    EXPECT_TRUE(stepImage(l, -1));  // wraps before the start
    EXPECT_EQ(l.selected, 3);
    EXPECT_EQ(f.selections, (std::vector<int>{3, 1, 3}));
}

TEST(ImageStepping, OneImageAmongFiveComesBackToItself) {
    FakeList f{{"a.txt", "b.txt", "only.jpg", "d.txt", "e.txt"}, {}};
    StepList l = f.list(2);
    for (int dir : {+1, -1}) {
        // Coming back to the starting image still counts as a success and still calls select.
        EXPECT_TRUE(stepImage(l, dir));
        EXPECT_EQ(l.selected, 2);
    }
    EXPECT_EQ(f.selections, (std::vector<int>{2, 2}));
}

TEST(ImageStepping, NothingWithTwoEntriesOrNoImage) {
    // Both entries are images, so the refusal comes from the count alone: a draw of 1 would
    // otherwise land on b.jpg.
    FakeList two{{"a.jpg", "b.jpg"}, {}};
    StepList l = two.list(0);
    EXPECT_FALSE(stepImage(l, +1));
    EXPECT_FALSE(randomImage(l, [] { return uint64_t{1}; }));
    EXPECT_TRUE(two.selections.empty());
    EXPECT_EQ(l.selected, 0);

    FakeList none{{"a.txt", "b.txt", "c.doc"}, {}};
    StepList n = none.list(1);
    EXPECT_FALSE(stepImage(n, +1));
    EXPECT_EQ(n.selected, 1);  // once round, back where it started
    EXPECT_EQ(peekImage(n, -1), std::nullopt);
}

TEST(ImageStepping, PeekFindsTheLandingWithoutSelecting) {
    FakeList f{{"a.jpg", "b.txt", "c.txt", "d.gif"}, {}};
    StepList l = f.list(0);
    EXPECT_EQ(peekImage(l, +1), 3);
    EXPECT_EQ(peekImage(l, -1), 3);
    // Peeking left the selection at 0, so the test moves it by hand to try the wrap from the last
    // entry.
    l.selected = 3;
    EXPECT_EQ(peekImage(l, +1), 0);
    EXPECT_TRUE(f.selections.empty());
}

TEST(ImageStepping, RandomImageStopsOnTheFirstImageDrawn) {
    FakeList f{{"a.txt", "b.txt", "c.jpg", "d.txt"}, {}};
    // Each draw is taken modulo the count of 4: 5 and 13 both give b.txt, 2 gives c.jpg. The 0
    // left in the queue proves that drawing stopped there.
    std::deque<uint64_t> draws{5, 13, 2, 0};  // 1, 1, 2
    StepList l = f.list(0);
    EXPECT_TRUE(randomImage(l, [&] {
        const uint64_t v = draws.front();
        draws.pop_front();
        return v;
    }));
    EXPECT_EQ(l.selected, 2);
    EXPECT_EQ(draws.size(), 1u);
}

TEST(ImageStepping, RandomImageGivesUpAfterCountMisses) {
    FakeList f{{"a.txt", "b.txt", "c.jpg", "d.txt"}, {}};
    int draws = 0;
    StepList l = f.list(2);
    // Every draw misses although the folder holds an image.
    EXPECT_FALSE(randomImage(l, [&] {
        // The counter rises first, so the draws are 3, 1, 3, 1: d.txt and b.txt in turn. The limit
        // equals the number of entries, and unlike the refusal for two entries, this failure has
        // moved the selection.
        ++draws;
        return uint64_t{draws % 2 == 0 ? 1u : 3u};
    }));
    EXPECT_EQ(draws, 4);
    EXPECT_EQ(l.selected, 1);  // the last miss stays selected
}

TEST(ViewerMouse, RegionsAndButtons) {
    struct Case {
        Qt::MouseButton button;
        int x, y;
        ViewerAction action;
    };
    const int w = 1600;
    // The closing corner needs x above 1540 and y below 60, and applies to the left button; the
    // right button draws a random image even there. Elsewhere a left press goes back below x = 800
    // and forward from 800 on.
    const Case cases[] = {
        {Qt::MiddleButton, 800, 500, ViewerAction::Close},
        {Qt::RightButton, w - 30, 10, ViewerAction::Random},
        {Qt::LeftButton, w - 30, 10, ViewerAction::Close},
        {Qt::LeftButton, w - 30, 70, ViewerAction::Next},
        {Qt::LeftButton, w - 60, 10, ViewerAction::Next},  // the corner starts right of w - 60
        {Qt::LeftButton, w - 59, 59, ViewerAction::Close},
        {Qt::LeftButton, w - 59, 60, ViewerAction::Next},
        {Qt::LeftButton, 799, 500, ViewerAction::Previous},
        {Qt::LeftButton, 800, 500, ViewerAction::Next},
        {Qt::BackButton, 10, 500, ViewerAction::Previous},
    };
    for (const Case& c : cases)
        EXPECT_EQ(viewerMouseDown(c.button, c.x, c.y, w), c.action)
            << c.button << " " << c.x << "," << c.y;
    EXPECT_EQ(viewerWheel(120), ViewerAction::Previous);
    EXPECT_EQ(viewerWheel(-120), ViewerAction::Next);
    EXPECT_EQ(viewerWheel(0), ViewerAction::None);
}

TEST(ViewerCaption, ListsTheFactsOfTheShownEntry) {
    const QDateTime now(QDate(2022, 5, 27), QTime(12, 0, 0));
    CaptionFacts f;
    f.path = "/home/user/Pictures/cat.jpg";
    f.width = 4000;
    f.height = 3000;
    f.sizeText = "2.50 MB";
    // Ten days and one hour before now, which the caption gives as 10 days.
    f.fileTime = now.addDays(-10).addSecs(-3600).toSecsSinceEpoch();
    // The index counts from zero, so 2 is shown as 3 of 12.
    f.index = 2;
    f.count = 12;
    const std::string date = now.addDays(-10).addSecs(-3600).toString("yyyy.MM.dd").toStdString();
    EXPECT_EQ(imageCaption(f, now), "  cat.jpg    /    4000x3000    /    2.50 MB    /    " + date +
                                        "  =  10 days ago    /    3 of 12 ");
    // A time in the future counts its distance too; no time at all is 1970.
    f.fileTime = now.addDays(3).toSecsSinceEpoch();
    EXPECT_NE(imageCaption(f, now).find("  =  3 days ago"), std::string::npos);
    f.fileTime = 0;
    // The date of second 0 depends on the local time zone, so the expected text is computed rather
    // than written out.
    const std::string epoch = QDateTime::fromSecsSinceEpoch(0).toString("yyyy.MM.dd").toStdString();
    EXPECT_NE(imageCaption(f, now).find("    /    " + epoch + "  =  "), std::string::npos);
}

// The day after summer time began, a picture from noon the day before is 23 hours old: one
// day on the clock, as the file list counts it.
TEST(ViewerCaption, CountsDaysAsTheFileListDoesAcrossDaylightSaving) {
    const LocalZone zone;
    const QDateTime now(QDate(2022, 3, 27), QTime(12, 0));
    CaptionFacts f;
    f.path = "/p/cat.jpg";
    for (const QDateTime& then :
         {QDateTime(QDate(2022, 3, 26), QTime(12, 0)), QDateTime(QDate(2022, 3, 20), QTime(12, 30)),
          QDateTime(QDate(2022, 4, 3), QTime(11, 0))}) {
        f.fileTime = then.toSecsSinceEpoch();
        // The expected count comes from the function the caption must agree with, including for
        // the April time, which lies in the future.
        const std::string days =
            "  =  " + std::to_string(text::daysBetween(now, f.fileTime)) + " days ago";
        EXPECT_NE(imageCaption(f, now).find(days), std::string::npos) << imageCaption(f, now);
    }
    // This pins the number itself: 23 hours divided by 24 would truncate to 0, yet the caption
    // must say 1.
    f.fileTime = QDateTime(QDate(2022, 3, 26), QTime(12, 0)).toSecsSinceEpoch();
    EXPECT_NE(imageCaption(f, now).find("2022.03.26  =  1 days ago"), std::string::npos)
        << imageCaption(f, now);
}

// The whole text has to be a number, so 12x gives 0 and not 12, and a value too large for 64 bits
// gives 0 instead of a limit. Negative numbers pass through unchanged.
TEST(ViewerCaption, NumbersThatAreNotNumbersReadAsZero) {
    EXPECT_EQ(numberOrZero("1234567890123"), 1234567890123);
    EXPECT_EQ(numberOrZero("-1"), -1);
    EXPECT_EQ(numberOrZero(""), 0);
    EXPECT_EQ(numberOrZero("12x"), 0);
    EXPECT_EQ(numberOrZero("99999999999999999999"), 0);
}

}  // namespace
