#include <gtest/gtest.h>

#include "base/message.h"
#include "link_list_of.h"
#include "links/link_list.h"
#include "links/message_translations.h"

namespace {

// Every test leaves the English table behind, as the next one expects.
class Messages : public ::testing::Test {
protected:
    void TearDown() override { setMessageTranslations({}); }
    void translate(std::vector<std::string> lines) {
        useMessageTranslations(listOf(std::move(lines)));
    }
};

TEST_F(Messages, EnglishWithoutTranslationLines) {
    EXPECT_EQ(msg("cannot-rename", "Cannot rename"), "Cannot rename");
    EXPECT_EQ(msg("moved", " Success: {name}   /   {size}", {{"name", "a.txt"}, {"size", "1 KB"}}),
              " Success: a.txt   /   1 KB");
}

TEST_F(Messages, TranslationLineReplacesTheEnglishText) {
    translate({"https://example.org^tag1", "Umbenennen nicht möglich^-translation-cannot-rename"});
    EXPECT_EQ(msg("cannot-rename", "Cannot rename"), "Umbenennen nicht möglich");
    // Another key still shows its English text.
    EXPECT_EQ(msg("cannot-move", "Cannot move"), "Cannot move");
}

TEST_F(Messages, KeysCompareWithoutRegardToCaseAndTheLaterLineWins) {
    translate({"Eins^-TRANSLATION-Cannot-Rename", "Zwei^-translation-cannot-rename"});
    EXPECT_EQ(msg("cannot-rename", "Cannot rename"), "Zwei");
    translate({"Zwei^-translation-cannot-rename", "Eins^-TRANSLATION-Cannot-Rename"});
    EXPECT_EQ(msg("cannot-rename", "Cannot rename"), "Eins");
}

// Only lines whose Tag is a translation key count: a link that merely mentions one, in its
// Path or in a longer Tag, is not a translation.
TEST_F(Messages, OnlyTranslationTagsCount) {
    translate({"x^-translation-cannot-rename is my tag", "-translation-cannot-rename^tag1",
               "Nein^.text -translation-cannot-rename"});
    EXPECT_EQ(msg("cannot-rename", "Cannot rename"), "Cannot rename");
}

TEST_F(Messages, PlaceholdersMoveWithTheTranslation) {
    translate({"{size} für {name} verschoben^-translation-moved"});
    EXPECT_EQ(msg("moved", " Success: {name}   /   {size}", {{"name", "a.txt"}, {"size", "1 KB"}}),
              "1 KB für a.txt verschoben");
}

// A translation that would lose a name, invent one or carry control characters is not used.
TEST_F(Messages, UnfitTranslationFallsBackToEnglish) {
    struct Case {
        const char* translation;
        const char* why;
    };
    const Case cases[] = {
        {"Verschoben", "drops both placeholders"},
        {"{name} verschoben", "drops {size}"},
        {"{name} {size} {path}", "invents {path}"},
        {"{Name} {size}", "placeholder names are exact"},
        {"{name}\t{size}", "a tab"},
        {"{name} \x1b[31m{size}", "an escape sequence"},
        {"{name} \xc2\x9b"
         "31m{size}",
         "a C1 control"},
        {"", "an empty line"},
    };
    for (const Case& c : cases) {
        translate({std::string(c.translation) + "^-translation-moved"});
        EXPECT_EQ(msg("moved", "Moved {name}   /   {size}", {{"name", "a"}, {"size", "1"}}),
                  "Moved a   /   1")
            << c.why;
    }
}

// Values go in as they are and are never read for placeholders again, so a file name that
// looks like one cannot pull another value in or repeat itself.
TEST_F(Messages, ValuesAreNotReadForPlaceholders) {
    EXPECT_EQ(msg("moved", "Moved {name} ({size})", {{"name", "{size}"}, {"size", "{name}"}}),
              "Moved {size} ({name})");
    EXPECT_EQ(msg("moved", "Moved {name}", {{"name", "50% {x} %s %n"}}), "Moved 50% {x} %s %n");
}

TEST_F(Messages, BracesThatAreNoPlaceholderStayText) {
    EXPECT_EQ(fillPlaceholders("a {} b {not closed {x y} {n}", {{"n", "1"}}),
              "a {} b {not closed {x y} 1");
    // A placeholder without a value is left as it stands.
    EXPECT_EQ(fillPlaceholders("{missing} {n}", {{"n", "1"}}), "{missing} 1");
    EXPECT_EQ(fillPlaceholders("{n}{n}", {{"n", "ab"}}), "abab");
}

TEST_F(Messages, FitNeedsTheSamePlaceholderNames) {
    EXPECT_TRUE(translationFits("Moved {a} to {b}", "{b} <- {a}"));
    EXPECT_TRUE(translationFits("Moved {a}", "{a}, {a} again"));
    EXPECT_TRUE(translationFits("No names", "Keine Namen"));
    EXPECT_FALSE(translationFits("Moved {a} to {b}", "{a}"));
    EXPECT_FALSE(translationFits("No names", "{a}"));
    // UTF-8 text is fine; only controls are refused.
    EXPECT_TRUE(translationFits("Error", "Ошибка — ошибка"));
    EXPECT_FALSE(translationFits("Error", "Fehler\x7f"));
}

}  // namespace
