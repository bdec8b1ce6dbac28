#include <gtest/gtest.h>

#include "links/link_list.h"
#include "settings/settings.h"

namespace {

LinkList listOf(std::vector<std::string> lines) {
    LinkList l;
    l.assign(std::move(lines));
    return l;
}

const QStringList kFonts = {"DejaVu Sans", "Liberation Serif"};

TEST(ReadSettings, NoLinesGivesDefaults) {
    const Settings s = readSettings(LinkList(), kFonts);
    for (Rgb c : {s.colorFolder, s.colorLine, s.colorLineLight, s.colorRow, s.colorMain,
                  s.colorMainText, s.colorTag, s.colorNumber, s.colorTopText})
        EXPECT_EQ(c, kWhite);
    EXPECT_EQ(s.fontSize, 0);
    EXPECT_EQ(s.sizeLine, 0);
    EXPECT_EQ(s.sizeRow, 0);
    EXPECT_EQ(s.sizeMainWindow, 80);
    EXPECT_EQ(s.sizeTop, 42);
    EXPECT_EQ(s.fontName, "Segoe UI");
    EXPECT_FALSE(s.hotCornerOn());
    EXPECT_FALSE(s.notifyOn());
    EXPECT_EQ(s.redirect1From, "");
    EXPECT_EQ(s.redirect1To, "");
    EXPECT_EQ(s.redirect2From, "");
    EXPECT_EQ(s.redirect2To, "");
    // The fixed file-type colours do not depend on the lines.
    EXPECT_EQ(s.colorAudio, rgbOf(0xF9, 0xB5, 0x71));
    EXPECT_EQ(s.colorImage, rgbOf(0x9F, 0xE1, 0x8C));
    EXPECT_EQ(s.colorVideo, rgbOf(0xFF, 0x6F, 0x6F));
    EXPECT_EQ(s.colorArchive, rgbOf(0xC6, 0x6F, 0xFF));
    EXPECT_EQ(s.colorDocument, rgbOf(0xB7, 0xB7, 0xFF));
    EXPECT_EQ(s.colorOtherFile, rgbOf(0xEA, 0xEA, 0xEA));
}

TEST(ColorText, FromHtml) {
    const struct {
        const char* text;
        Rgb want;
    } cases[] = {
        {"#f9b571", rgbOf(0xF9, 0xB5, 0x71)},
        {"#F9B571", rgbOf(0xF9, 0xB5, 0x71)},
        {"F9B571", kWhite},  // no '#'
        {"", kWhite},
        {" #F9B571", kWhite},
        {"#GG0000", kBlack},
        {"#12345G", kBlack},
        {"#", kBlack},
        {"#FFF", rgbOf(255, 15, 0)},
        {"#F", rgbOf(15, 0, 0)},
        {"#ABCDE", rgbOf(0xAB, 0xCD, 0x0E)},
        {"#F9B571 trailing", rgbOf(0xF9, 0xB5, 0x71)},  // past the seventh character
        {"#F9B571zz", rgbOf(0xF9, 0xB5, 0x71)},
        {"#000000", kBlack},
        {"#FFFFFF", kWhite},
    };
    for (const auto& c : cases) EXPECT_EQ(colorFromHtml(c.text), c.want) << c.text;
}

TEST(ColorText, ToHtmlRoundTrip) {
    EXPECT_EQ(colorToHtml(rgbOf(0xF9, 0xB5, 0x71)), "#F9B571");
    EXPECT_EQ(colorToHtml(rgbOf(0, 10, 255)), "#000AFF");
    for (int r = 0; r < 256; r += 15)
        for (int g = 0; g < 256; g += 17)
            for (int b = 0; b < 256; b += 51) {
                const Rgb c = rgbOf(r, g, b);
                const std::string html = colorToHtml(c);
                ASSERT_EQ(html.size(), 7u);
                ASSERT_EQ(colorFromHtml(html), c) << html;
            }
}

TEST(ColorText, ShiftClamps) {
    const struct {
        Rgb in;
        int amount;
        Rgb want;
    } cases[] = {
        {rgbOf(10, 100, 250), 40, rgbOf(50, 140, 255)},
        {rgbOf(215, 216, 0), 40, rgbOf(255, 255, 40)},
        {rgbOf(10, 100, 250), -40, rgbOf(0, 60, 210)},
        {kWhite, 40, kWhite},
    };
    for (const auto& c : cases) EXPECT_EQ(shiftColor(c.in, c.amount), c.want);
}

TEST(ReadSettings, ValuesFromLines) {
    const LinkList l = listOf({
        "#3D6A99^-settings-Color-Line",
        "#1E2227^-SETTINGS-COLOR-MAIN",  // key in capitals
        "-3^-settings-Font-Size",
        "2^-settings-Size-Line",
        "7^-settings-Size-Row",
        "150^-settings-Size-Main-Window",  // no range applied here
        "60^-settings-Size-Top",
        "dejavu sans^-settings-Font-Name",
        "yes^-settings-Enable-Hot-Corner",
        "Yes^-settings-Enable-Notifications",
        "old.example*new.example^-settings-Redirect1",
        "a*b*c^-settings-Redirect2",
    });
    const Settings s = readSettings(l, kFonts);
    EXPECT_EQ(s.colorLine, rgbOf(0x3D, 0x6A, 0x99));
    EXPECT_EQ(s.colorLineLight, rgbOf(0x3D + 40, 0x6A + 40, 0x99 + 40));
    EXPECT_EQ(s.colorMain, rgbOf(0x1E, 0x22, 0x27));
    EXPECT_EQ(s.colorTag, kWhite);
    EXPECT_EQ(s.fontSize, -3);
    EXPECT_EQ(s.sizeLine, 2);
    EXPECT_EQ(s.sizeRow, 7);
    EXPECT_EQ(s.sizeMainWindow, 150);
    EXPECT_EQ(s.sizeTop, 60);
    EXPECT_EQ(s.fontName, "dejavu sans");  // installed, kept as written
    EXPECT_TRUE(s.hotCornerOn());
    EXPECT_FALSE(s.notifyOn());  // "Yes" is not "yes"
    EXPECT_EQ(s.notifySetting, "Yes");
    EXPECT_EQ(s.redirect1From, "old.example");
    EXPECT_EQ(s.redirect1To, "new.example");
    EXPECT_EQ(s.redirect2From, "");  // two stars: off
    EXPECT_EQ(s.redirect2To, "");
}

TEST(ReadSettings, LaterDuplicateWins) {
    const LinkList l = listOf({
        "#FF0000^-settings-Color-Tag",
        "x^other",
        "#00FF00^-settings-color-tag",
        "10^-settings-Size-Row",
        "5^-settings-Size-Row",
    });
    const Settings s = readSettings(l, kFonts);
    EXPECT_EQ(s.colorTag, rgbOf(0, 255, 0));
    EXPECT_EQ(s.sizeRow, 5);
}

TEST(ReadSettings, MalformedNumbersGiveDefaults) {
    for (const char* bad : {"", "abc", "12x", "1.5", " 3", "3 ", "+3", "99999999999", "-"}) {
        SCOPED_TRACE(bad);
        const std::string v = bad;
        const LinkList l = listOf({v + "^-settings-Font-Size", v + "^-settings-Size-Line",
                                   v + "^-settings-Size-Row", v + "^-settings-Size-Main-Window",
                                   v + "^-settings-Size-Top"});
        const Settings s = readSettings(l, kFonts);
        EXPECT_EQ(s.fontSize, 0);
        EXPECT_EQ(s.sizeLine, 0);
        EXPECT_EQ(s.sizeRow, 0);
        EXPECT_EQ(s.sizeMainWindow, 80);
        EXPECT_EQ(s.sizeTop, 42);
    }
}

TEST(ReadSettings, FontName) {
    const struct {
        const char* value;
        const char* want;
    } cases[] = {
        {"DejaVu Sans", "DejaVu Sans"},
        {"LIBERATION SERIF", "LIBERATION SERIF"},
        {"", "Segoe UI"},
        {"No Such Font", "Segoe UI"},
    };
    for (const auto& c : cases) {
        const LinkList l = listOf({std::string(c.value) + "^-settings-Font-Name"});
        EXPECT_EQ(readSettings(l, kFonts).fontName, c.want) << c.value;
    }
}

TEST(Redirect, SplitAtOneStar) {
    const struct {
        const char* value;
        const char* from;
        const char* to;
    } cases[] = {
        {"a*b", "a", "b"},
        {"https://x.example/*https://y.example/", "https://x.example/", "https://y.example/"},
        {"a*", "a", ""},
        {"*b", "", "b"},
        {"a*b*c", "", ""},
        {"**", "", ""},
        {"ab", "", ""},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        const auto [from, to] = splitRedirect(c.value);
        EXPECT_EQ(from, c.from) << c.value;
        EXPECT_EQ(to, c.to) << c.value;
    }
}

}  // namespace
