#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QLocale>
#include <QPushButton>
#include <QTranslator>

#include "app/qt_translations.h"

namespace {

QString cancelText() {
    QDialogButtonBox box(QDialogButtonBox::Cancel);
    return box.button(QDialogButtonBox::Cancel)->text();
}

// Qt's own buttons speak the system language when Qt ships a translation for it, and stay
// English when it does not.
TEST(QtTranslations, DialogButtonsFollowTheLocale) {
    const QString english = cancelText();
    ASSERT_NE(english, "Abbrechen");
    QTranslator* german = useQtTranslations(*qApp, QLocale(QLocale::German, QLocale::Germany));
    ASSERT_NE(german, nullptr) << "qt6-translations-l10n is not installed";
    EXPECT_EQ(cancelText(), "Abbrechen");
    QCoreApplication::removeTranslator(german);
    delete german;
    EXPECT_EQ(cancelText(), english);

    EXPECT_EQ(useQtTranslations(*qApp, QLocale(QLocale::C)), nullptr);
    EXPECT_EQ(cancelText(), english);
}

}  // namespace
