#include <fontconfig/fontconfig.h>
#include <unistd.h>

#include <QApplication>
#include <csignal>
#include <thread>

#include "app/form1.h"
#include "app/platform_qt.h"

namespace {

int exitCode = 0;

// Every change was written when it was made, and closing the window tells every worker to
// stop. One stuck in a read on a dead network mount must not keep a closed program running:
// the destructors get this long to wait for the workers, then the process ends anyway.
void boundExitWait(int code, unsigned seconds) {
    exitCode = code;
    std::signal(SIGALRM, [](int) { _exit(exitCode); });
    alarm(seconds);
}

}  // namespace

int main(int argc, char** argv) {
    // The hot corner and the stay-on-top style need X11 semantics; use XWayland when there.
    const bool wayland = qEnvironmentVariable("XDG_SESSION_TYPE") == "wayland" ||
                         qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
    if (wayland && qEnvironmentVariableIsSet("DISPLAY") && !qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");

    // Layout sizes come from the window size alone; no extra density scaling on top.
    if (!qEnvironmentVariableIsSet("QT_ENABLE_HIGHDPI_SCALING"))
        qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");

    // Reading the font configuration is a good part of the way to the first window, and the
    // window needs it before it can show: the second core reads it while Qt connects to the
    // display, and Qt later finds it loaded.
    std::thread fonts([] { FcInit(); });
    QApplication app(argc, argv);
    fonts.join();
    QtPlatform platform;
    TForm1 Form1(platform, (QCoreApplication::applicationDirPath() + "/links.txt").toStdString());
    Form1.show();
    const int code = app.exec();
    boundExitWait(code, 3);
    return code;
}
