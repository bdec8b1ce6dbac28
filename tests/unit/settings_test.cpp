/*
 * Checks how lines of the form value^key become a Settings object, along with the colour and
 * redirect parsers behind some of its fields. The tests build a LinkList from literal lines or
 * from the delivered file, pass it to readSettings with a fixed font list, and compare the
 * resulting fields. Two sets of defaults are kept apart: what the reader uses when a line is
 * missing, and what the delivered file switches on. A change to a default, a key or the delivered
 * file therefore usually needs a matching change here.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "link_list_of.h"
#include "links/link_list.h"
#include "settings/settings.h"

namespace {

// Passed in as the installed fonts, so results do not depend on the machine running the tests.
const QStringList kFonts = {"DejaVu Sans", "Liberation Serif"};

// Without settings lines the window must still be readable: every colour key falls back to
// the delivered palette instead of white text on a white list.
TEST(ReadSettings, NoLinesGivesDefaults) {
    const Settings s = readSettings(LinkList(), kFonts);
    EXPECT_EQ(s.colorFolder, rgbOf(0xE5, 0xC0, 0x7B));
    EXPECT_EQ(s.colorLine, rgbOf(0x3D, 0x6A, 0x99));
    // The light line colour is derived, not read from a key: each channel of the line colour plus
    // 40, here 61, 106, 153 to 101, 146, 193.
    EXPECT_EQ(s.colorLineLight, rgbOf(0x3D + 40, 0x6A + 40, 0x99 + 40));
    EXPECT_EQ(s.colorRow, rgbOf(0x26, 0x2B, 0x31));
    EXPECT_EQ(s.colorMain, rgbOf(0x1E, 0x22, 0x27));
    EXPECT_EQ(s.colorMainText, rgbOf(0xD7, 0xDA, 0xE0));
    EXPECT_EQ(s.colorTag, rgbOf(0x98, 0xC3, 0x79));
    EXPECT_EQ(s.colorNumber, rgbOf(0x8B, 0x93, 0xA0));
    EXPECT_EQ(s.colorTopText, rgbOf(0xAB, 0xB2, 0xBF));
    EXPECT_EQ(s.fontSize, 0);
    // The reader's default of 0 is separate from the settings editor, whose row for this key has
    // default 1 and range 1..6.
    EXPECT_EQ(s.sizeLine, 0);
    EXPECT_EQ(s.sizeRow, 0);
    EXPECT_EQ(s.sizeMainWindow, 80);
    EXPECT_EQ(s.sizeTop, 42);
    // The fallback name is returned even though kFonts does not contain it.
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

// A missing '#' gives white and a bad digit gives black for the whole colour, not just for its
// channel. Short text is cut into pairs from the left, and a pair with one digit counts as that
// digit: "#FFF" splits into FF, F and nothing, giving 255, 15, 0 and not the white that CSS
// shorthand would give.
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
    // Small channels keep their leading zero, 10 becoming 0A; without it the pairs after it would
    // shift when read back.
    EXPECT_EQ(colorToHtml(rgbOf(0, 10, 255)), "#000AFF");
    // The steps 15, 17 and 51 all divide 255, so the loops reach both ends of each channel while
    // trying 18 * 16 * 6 = 1728 colours instead of 16 million.
    for (int r = 0; r < 256; r += 15)
        for (int g = 0; g < 256; g += 17)
            for (int b = 0; b < 256; b += 51) {
                const Rgb c = rgbOf(r, g, b);
                const std::string html = colorToHtml(c);
                // ASSERT rather than EXPECT, so a broken conversion stops at the first colour
                // instead of reporting hundreds.
                ASSERT_EQ(html.size(), 7u);
                ASSERT_EQ(colorFromHtml(html), c) << html;
            }
}

// Each channel stops at 0 or 255 by itself and does not spill into its neighbour: 250 + 40 gives
// 255, 10 - 40 gives 0, and 215 + 40 reaches 255 exactly.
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
    // One line per kind of value, so a mix-up between keys shows as a wrong field. The text before
    // '^' is the value and the text after it is the key.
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
    EXPECT_EQ(s.colorTag, rgbOf(0x98, 0xC3, 0x79));  // no line: the delivered colour
    EXPECT_EQ(s.fontSize, -3);
    EXPECT_EQ(s.sizeLine, 2);
    EXPECT_EQ(s.sizeRow, 7);
    EXPECT_EQ(s.sizeMainWindow, 150);
    EXPECT_EQ(s.sizeTop, 60);
    EXPECT_EQ(s.fontName, "dejavu sans");  // installed, kept as written
    EXPECT_TRUE(s.hotCornerOn());
    EXPECT_FALSE(s.notifyOn());  // "Yes" is not "yes"
    // The raw text is kept beside the on/off answer, so an unrecognised value is still there to
    // read.
    EXPECT_EQ(s.notifySetting, "Yes");
    EXPECT_EQ(s.redirect1From, "old.example");
    EXPECT_EQ(s.redirect1To, "new.example");
    EXPECT_EQ(s.redirect2From, "");  // two stars: off
    EXPECT_EQ(s.redirect2To, "");
}

// A colour line that is there is read as written, even when it reads as white or black; only
// a key without a value takes the delivered colour.
TEST(ReadSettings, ColourLinesOverrideTheDeliveredPalette) {
    struct Case {
        const char* value;
        Rgb expected;
    };
    const Case cases[] = {
        {"#102030", rgbOf(0x10, 0x20, 0x30)},
        {"#FFFFFF", kWhite},
        {"102030", kWhite},             // no '#'
        {"#GG0000", kBlack},            // bad digits
        {"", rgbOf(0x1E, 0x22, 0x27)},  // empty value: as if the line were missing
    };
    for (const Case& c : cases) {
        // An empty value still produces a line, "^-settings-Color-Main", so this covers a key that
        // is present without a value.
        const Settings s =
            readSettings(listOf({std::string(c.value) + "^-settings-Color-Main"}), kFonts);
        EXPECT_EQ(s.colorMain, c.expected) << c.value;
        // Color-Main is also the beginning of Color-Main-Text; the text colour must stay at its
        // default, which fails if keys are matched by prefix.
        EXPECT_EQ(s.colorMainText, rgbOf(0xD7, 0xDA, 0xE0)) << c.value;
    }
}

// The delivered links.txt and the built-in palette must not drift apart.
TEST(ReadSettings, DeliveredFileHoldsTheBuiltInPalette) {
    const std::vector<std::string> lines = deliveredLines();
    // An empty list would be compared with another empty list below and pass without testing
    // anything.
    ASSERT_FALSE(lines.empty());
    const LinkList delivered = listOf(lines);
    const LinkList none;
    // A key missing from the delivered file would take the built-in colour, and the comparison
    // below would then hold by itself. Requiring a value for each key first makes the equality
    // mean something.
    for (const char* key :
         {keys::kColorFolder, keys::kColorLine, keys::kColorRow, keys::kColorMain,
          keys::kColorMainText, keys::kColorTag, keys::kColorNumber, keys::kColorTopText})
        ASSERT_FALSE(delivered.valueOf(key).empty()) << key;
    const Settings a = readSettings(delivered, kFonts);
    const Settings b = readSettings(none, kFonts);
    EXPECT_EQ(a.colorFolder, b.colorFolder);
    EXPECT_EQ(a.colorLine, b.colorLine);
    EXPECT_EQ(a.colorRow, b.colorRow);
    EXPECT_EQ(a.colorMain, b.colorMain);
    EXPECT_EQ(a.colorMainText, b.colorMainText);
    EXPECT_EQ(a.colorTag, b.colorTag);
    EXPECT_EQ(a.colorNumber, b.colorNumber);
    EXPECT_EQ(a.colorTopText, b.colorTopText);
}

TEST(ReadSettings, LaterDuplicateWins) {
    // The repeated colour key differs in letter case and has an unrelated line in between, so
    // duplicates are recognised by key, not by spelling or position. For the row size the later
    // value is the smaller one, which tells "last wins" apart from "largest wins".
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
    // Parsing is strict: the whole value must be an optional minus and digits, so spaces, a plus
    // sign, a fraction or trailing letters spoil it. 99999999999 does not fit in 32 bits and gives
    // the default rather than a clamped number.
    for (const char* bad : {"", "abc", "12x", "1.5", " 3", "3 ", "+3", "99999999999", "-"}) {
        SCOPED_TRACE(bad);
        const std::string v = bad;
        // The same bad value goes to all five number keys, as their defaults differ: 0 for three
        // of them, 80 and 42 for the others.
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

// The name is looked up in the font list in any letter case but returned as the line spells it. An
// empty or unknown name gives the fallback.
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

// Exactly one star is needed. With one, either side may be empty, so "a*" gives "a" and ""; with
// none or several, both sides come back empty.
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

// The delivered file moves deletes to the trash; a file without the line deletes as before.
TEST(ReadSettings, DeleteToTrashIsOnInTheDeliveredFileOnly) {
    const std::vector<std::string> lines = deliveredLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(readSettings(listOf(lines), kFonts).deleteToTrashOn());
    EXPECT_FALSE(readSettings(listOf({}), kFonts).deleteToTrashOn());
    // The line being present is not enough; its value decides.
    EXPECT_FALSE(readSettings(listOf({"no^-settings-Delete-To-Trash"}), kFonts).deleteToTrashOn());
}

// The delivered file keeps the listed folder current; a file without the line does not.
TEST(ReadSettings, LiveFoldersAreOnInTheDeliveredFileOnly) {
    const std::vector<std::string> lines = deliveredLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(readSettings(listOf(lines), kFonts).liveFoldersOn());
    EXPECT_FALSE(readSettings(listOf({}), kFonts).liveFoldersOn());
    EXPECT_FALSE(readSettings(listOf({"no^-settings-Live-Folders"}), kFonts).liveFoldersOn());
}

// The delivered file switches on what goes beyond the plain window: small pictures 1:1, the
// settings' keys and number prompt, the text viewer's focus, the help key, Tab stops, wrapped
// notices and capture of every copy. A file without those lines (or with "no" or "Yes") keeps
// the window as it was.
TEST(ReadSettings, NewSwitchesAreOnInTheDeliveredFileOnly) {
    const std::vector<std::string> lines = deliveredLines();
    ASSERT_FALSE(lines.empty());
    const struct {
        const char* key;
        // A pointer to the getter, so that one loop can check a key and the getter that must
        // answer for it as a pair.
        bool (Settings::*on)() const;
    } switches[] = {
        {keys::kSmallImagesUnscaled, &Settings::smallImagesUnscaledOn},
        {keys::kAltEEditsSettings, &Settings::altEEditsSettingsOn},
        {keys::kNumberPromptDetails, &Settings::numberPromptDetailsOn},
        {keys::kTextViewerFocus, &Settings::textViewerFocusOn},
        {keys::kHelpKey, &Settings::helpKeyOn},
        {keys::kTabStops, &Settings::tabStopsOn},
        {keys::kWrapNotices, &Settings::wrapNoticesOn},
        {keys::kCaptureEveryCopy, &Settings::captureEveryCopyOn},
    };
    const Settings delivered = readSettings(listOf(lines), kFonts);
    const Settings none = readSettings(listOf({}), kFonts);
    for (const auto& s : switches) {
        SCOPED_TRACE(s.key);
        // The outer parentheses are required: a call binds tighter than .*, so without them this
        // would not compile.
        EXPECT_TRUE((delivered.*s.on)());
        EXPECT_FALSE((none.*s.on)());
        // The values already carry the '^', so adding the key completes a line. The list holds
        // that line alone, and "Yes" must leave the switch off because only the lower-case
        // spelling counts.
        for (const char* value : {"no^", "Yes^"})
            EXPECT_FALSE((readSettings(listOf({std::string(value) + s.key}), kFonts).*s.on)());
    }
}
