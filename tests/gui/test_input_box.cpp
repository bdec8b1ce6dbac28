// The input box the platform shows, built but never shown: its field fits the text it offers
// (a dated file name, a long destination path), and the box stays within the window.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QInputDialog>
#include <QLayout>
#include <QLineEdit>
#include <memory>
#include <string>

#include "app/platform_qt.h"

namespace {

struct Laid {
    std::unique_ptr<QInputDialog> box;
    QLineEdit* edit = nullptr;
};

Laid laidOut(const std::string& prefill, int maxWidth) {
    Laid l;
    l.box = makeInputBox(nullptr, "caption", "New file:", prefill, maxWidth);
    l.box->layout()->activate();
    l.edit = l.box->findChild<QLineEdit*>();
    return l;
}

TEST(InputBox, CarriesTheCaptionPromptAndText) {
    const Laid l = laidOut("Folder1", 1000);
    EXPECT_EQ(l.box->windowTitle(), "caption");
    EXPECT_EQ(l.box->labelText(), "New file:");
    EXPECT_EQ(l.box->textValue(), "Folder1");
    ASSERT_NE(l.edit, nullptr);
}

TEST(InputBox, TheFieldIsAsWideAsItsTextWithinTheWindow) {
    const std::string longPath =
        "/home/user/Pictures/holidays/2023 summer by the sea/day three - the long walk/" +
        std::string(60, 'x') + "/sub folder";
    const struct Case {
        std::string text;
        int maxWidth;
        bool fits;  // the whole text can show within maxWidth
    } cases[] = {
        {"Folder1", 1000, true},
        {"text-2024.05.27 - 14-03-09", 1000, true},
        {longPath, 1400, true},
        {longPath, 600, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + " in " + std::to_string(c.maxWidth));
        const Laid l = laidOut(c.text, c.maxWidth);
        ASSERT_NE(l.edit, nullptr);
        const QFontMetrics fm(l.edit->font());
        const int textWidth = fm.horizontalAdvance(QString::fromStdString(c.text));
        EXPECT_LE(l.box->width(), c.maxWidth);
        EXPECT_LE(l.edit->mapTo(l.box.get(), QPoint(l.edit->width(), 0)).x(), c.maxWidth);
        if (c.fits) {
            // Room for the text and the caret beside it, with the frame around.
            EXPECT_GE(l.edit->width(), textWidth + fm.averageCharWidth()) << l.edit->width();
        } else {
            // All the room there is: only the box's own margins are left beside the field.
            EXPECT_GT(l.edit->width(), c.maxWidth * 3 / 4) << l.edit->width();
        }
    }
}

TEST(InputBox, AShortTextGetsTheUsualSize) {
    const Laid l = laidOut("100", 1600);
    const QInputDialog plain;
    EXPECT_LE(l.box->width(), std::max(plain.sizeHint().width(), 400));
}

}  // namespace
