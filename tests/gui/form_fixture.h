#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "app/form1.h"
#include "app/platform_fake.h"

// Most of the program's own keys go with Alt.
inline constexpr Qt::KeyboardModifiers kAlt = Qt::AltModifier;

// A main window over a temporary links.txt and the scripted platform.
class FormTest : public ::testing::Test {
protected:
    // The theme sets the application's palette and font; every test starts from the same.
    FormTest() : appPalette_(QApplication::palette()), appFont_(QApplication::font()) {}
    ~FormTest() override {
        form.reset();
        QApplication::setPalette(appPalette_);
        QApplication::setFont(appFont_);
    }

    QTemporaryDir dir;
    FakePlatform platform;
    FileSystem* fileSystem = &systemFileSystem();  // the disk the explorer sees
    std::unique_ptr<TForm1> form;

    std::string linkPath() const { return (dir.path() + "/links.txt").toStdString(); }

    void writeLinks(const std::vector<std::string>& lines) {
        QFile f(QString::fromStdString(linkPath()));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        for (const std::string& l : lines) f.write((l + "\n").c_str());
    }

    // Creates and shows the window, then runs the first start tick by hand.
    void start() {
        create();
        form->TimerStartTimer();
    }

    void create() {
        form = std::make_unique<TForm1>(platform, linkPath(), *fileSystem);
        form->TimerStart->stop();  // ticks are driven by the test, never by the clock
        form->show();
        form->activateWindow();
        (void)QTest::qWaitForWindowActive(form.get(), 1000);
    }

    template <class T = QWidget>
    T* child(const char* name) {
        // The hidden panes too: they are there once the window has drawn its first frame.
        form->buildPanes();
        return form->findChild<T*>(name);
    }

    void press(Panel* p, Qt::MouseButton b = Qt::LeftButton) { emit p->mouseDown(b, {}, {1, 1}); }

    // Six ordinary links and a few settings lines: more than five lines, so searches filter.
    static std::vector<std::string> sampleLinks() {
        return {"https://alpha.example^news^3^22.01.01 10:00:00^22.01.02 10:00:00",
                "https://beta.example^news^1^22.02.01 10:00:00^22.02.02 10:00:00",
                "https://gamma.example^tools^0^22.03.01 10:00:00^22.03.02 10:00:00",
                "/home/user/downloads^.dir^0^22.04.01 10:00:00^22.04.02 10:00:00",
                "a note^.text^0^22.05.01 10:00:00^22.05.02 10:00:00",
                "#202020^-settings-Color-Main^^^",
                "#E0E0E0^-settings-Color-Main-Text^^^",
                "#808080^-settings-Color-Line^^^",
                "2^-settings-Size-Line^^^",
                "Folders^-translation-folders^^^",
                "Found^-translation-items-found^^^"};
    }

private:
    QPalette appPalette_;
    QFont appFont_;
};
