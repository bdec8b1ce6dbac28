// The reference for the start-up time: an empty QWidget window of the size and place the
// program's window has when it first shows, under the same environment settings (Qt's scaling
// on, as the program leaves it).
//
//   murrowen-bare-window [--text-box]
//
// With --text-box the window holds a borderless text box where the program has its search
// box: what any window that shows an editable line at once pays for fonts and text layout.
// Built as murrowen-floor-window it also reads the font configuration on the second core while
// Qt connects to the display, as the program does, so that the floor has the program's head
// start too.
#include <QApplication>
#include <QScreen>
#include <QTextEdit>
#include <QWidget>
#include <cstring>
#include <optional>

#ifdef MURROWEN_FLOOR_WINDOW
#include <fontconfig/fontconfig.h>

#include "io/two_parts.h"
#endif

int main(int argc, char** argv) {
    const bool textBox = argc > 1 && std::strcmp(argv[1], "--text-box") == 0;
#ifdef MURROWEN_FLOOR_WINDOW
    std::optional<QApplication> app;
    runTwoParts([&] { app.emplace(argc, argv); }, [] { FcInit(); });
#else
    std::optional<QApplication> app(std::in_place, argc, argv);
#endif
    QWidget w;
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    w.setGeometry((area.width() - 632) / 2, (area.height() - 428) / 2, 632, 428);
    if (textBox) {
        auto* box = new QTextEdit(&w);
        box->setFrameShape(QFrame::NoFrame);
        box->setAcceptRichText(false);
        box->setGeometry(0, 62, 632, 45);
    }
    w.show();
    return app->exec();
}
