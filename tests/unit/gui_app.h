#pragma once

#include <QCoreApplication>
#include <QGuiApplication>
#include <QtGlobal>

// Text painting needs the font database, which only a QGuiApplication provides. The unit
// binary has no main of its own, so the first test that paints text creates one, offscreen.
inline QGuiApplication* ensureGuiApplication() {
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return app;
    if (QCoreApplication::instance()) return nullptr;  // a plain core app is already running
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char arg0[] = "unit_tests";
    static char* argv[] = {arg0, nullptr};
    static QGuiApplication app(argc, argv);
    return &app;
}
