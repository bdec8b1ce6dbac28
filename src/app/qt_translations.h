#pragma once

class QCoreApplication;
class QLocale;
class QTranslator;

// Qt's own texts (the buttons of message boxes, the file and colour choosers) in the
// language of locale, from the translations Qt ships (qt6-translations-l10n). English stays
// when none are installed for it. The translator installed, owned by app; null when none.
QTranslator* useQtTranslations(QCoreApplication& app, const QLocale& locale);
