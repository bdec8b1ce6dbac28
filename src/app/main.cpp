#include <fontconfig/fontconfig.h>
#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <climits>
#include <cstdio>
#include <csignal>
#include <thread>

#include "app/form1.h"
#include "app/platform_qt.h"
#include "app/single_instance.h"
#include "browser/command_line.h"

namespace {

// The folder of the executable as bytes, whatever the working folder.
std::string programFolder() {
    char buf[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return ".";
    std::string exe(buf, static_cast<size_t>(n));
    const size_t slash = exe.rfind('/');
    return slash == std::string::npos ? std::string(".") : exe.substr(0, slash);
}

int report(const CommandResult& r) {
    if (r.exitCode == 0)
        std::printf("%s\n", r.message.c_str());
    else
        std::fprintf(stderr, "murrowen: %s\n", r.message.c_str());
    return r.exitCode;
}

// The words a running instance is handed for a command: its file made absolute, since the
// running instance sits in another working folder.
std::vector<std::string> handOverWords(const CommandLine& cmd) {
    if (cmd.action == CommandLine::Action::Add) {
        std::vector<std::string> w{"--add", cmd.url};
        if (!cmd.tag.empty()) w.push_back(cmd.tag);
        return w;
    }
    return {"--import", absolutePath(cmd.file)};
}

// Commands that need no window: no display is opened, one line is printed.
int runWithoutWindow(int argc, char** argv, const CommandLine& cmd, const std::string& linkFile) {
    QCoreApplication app(argc, argv);
    if (cmd.action == CommandLine::Action::Add || cmd.action == CommandLine::Action::Import) {
        if (const auto r = instance::sendToRunning(instance::serverName(linkFile),
                                                   handOverWords(cmd), 10 * 60 * 1000))
            return report({r->exitCode, r->message});
    }
    BrowserModel model;
    model.linkFilePath = linkFile;
    return report(runCommandAlone(cmd, model));
}

}  // namespace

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
    const CommandLine cmd = parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    if (!cmd.usageError.empty()) {
        std::fprintf(stderr, "murrowen: %s\n%s", cmd.usageError.c_str(), usageText().c_str());
        return 2;
    }
    if (cmd.action == CommandLine::Action::Help) {
        std::printf("%s", usageText().c_str());
        return 0;
    }
    if (cmd.action == CommandLine::Action::Version) {
        std::printf("%s\n", kVersionText);
        return 0;
    }
    const std::string linkFile =
        cmd.linksFile.empty() ? programFolder() + "/links.txt" : absolutePath(cmd.linksFile);
    if (cmd.action != CommandLine::Action::Window)
        return runWithoutWindow(argc, argv, cmd, linkFile);

    const std::string serverName = instance::serverName(linkFile);
    {
        // A window already runs on this file: it comes to the front instead of a second one.
        QCoreApplication probe(argc, argv);
        if (instance::sendToRunning(serverName, {}, 5000)) return 0;
    }

    // The hot corner and the stay-on-top style need X11 semantics; use XWayland when there.
    const bool wayland = qEnvironmentVariable("XDG_SESSION_TYPE") == "wayland" ||
                         qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
    if (wayland && qEnvironmentVariableIsSet("DISPLAY") &&
        !qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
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
    TForm1 Form1(platform, linkFile);
    InstanceServer server(
        serverName, [&Form1](const std::vector<std::string>& words, InstanceServer::Done done) {
            Form1.HandOver(words, [done](int code, const std::string& message) {
                done({code, message});
            });
        });
    server.listen();
    Form1.show();
    const int code = app.exec();
    boundExitWait(code, 3);
    return code;
}
