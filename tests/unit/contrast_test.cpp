#include <gtest/gtest.h>

#include <QFile>
#include <cmath>

#include "link_list_of.h"
#include "links/link_list.h"
#include "settings/settings.h"

namespace {

// WCAG 2 relative luminance of an sRGB colour.
double luminance(Rgb c) {
    auto linear = [](int channel) {
        const double v = channel / 255.0;
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(qRed(c)) + 0.7152 * linear(qGreen(c)) + 0.0722 * linear(qBlue(c));
}

double contrast(Rgb a, Rgb b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST(Contrast, TheFormulaGivesTheKnownRatios) {
    EXPECT_NEAR(contrast(kBlack, kWhite), 21.0, 1e-9);
    EXPECT_NEAR(contrast(kWhite, kWhite), 1.0, 1e-9);
    EXPECT_NEAR(contrast(rgbOf(0x77, 0x77, 0x77), kWhite), 4.48, 0.01);
    // The row numbers' colour before it was lifted, on the list and on its row colour.
    EXPECT_NEAR(contrast(rgbOf(0x7F, 0x87, 0x94), rgbOf(0x1E, 0x22, 0x27)), 4.41, 0.01);
    EXPECT_NEAR(contrast(rgbOf(0x7F, 0x87, 0x94), rgbOf(0x26, 0x2B, 0x31)), 3.94, 0.01);
}

// Every text the delivered colours draw reaches WCAG AA (4.5:1) on every colour it is drawn on.
TEST(Contrast, EveryDeliveredTextColourIsReadableOnItsBackgrounds) {
    const std::vector<std::string> lines = deliveredLines();
    ASSERT_FALSE(lines.empty());
    const Settings s = readSettings(listOf(lines), {});

    struct Colour {
        const char* name;
        Rgb rgb;
    };
    // The list rows: the list's colour, and the row colour of the separators between them.
    const Colour rows[] = {{"Color-Main", s.colorMain}, {"Color-Row", s.colorRow}};
    const Colour rowTexts[] = {
        {"Color-Number", s.colorNumber}, {"Color-Main-Text", s.colorMainText},
        {"Color-Tag", s.colorTag},       {"Color-Folder", s.colorFolder},
        {"audio", s.colorAudio},         {"image", s.colorImage},
        {"video", s.colorVideo},         {"archive", s.colorArchive},
        {"document", s.colorDocument},   {"package", s.colorOtherFile},
    };
    struct Pair {
        Colour text, background;
    };
    std::vector<Pair> pairs;
    for (const Colour& bg : rows)
        for (const Colour& t : rowTexts) pairs.push_back({t, bg});
    // The title and count bars, the notices and the explorer's bars.
    pairs.push_back({{"Color-Top-Text", s.colorTopText}, {"Color-Main", s.colorMain}});
    // The search box while the focus is elsewhere.
    pairs.push_back({{"Color-Main-Text", s.colorMainText}, {"black", kBlack}});

    for (const Pair& p : pairs)
        EXPECT_GE(contrast(p.text.rgb, p.background.rgb), 4.5)
            << p.text.name << " " << colorToHtml(p.text.rgb) << " on " << p.background.name << " "
            << colorToHtml(p.background.rgb);
}

}  // namespace
