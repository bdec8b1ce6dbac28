#include <fontconfig/fontconfig.h>
#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QIcon>
#include <QLocale>
#include <QTimer>
#include <climits>
#include <csignal>
#include <cstdio>
#include <optional>

#include "app/form1.h"
#include "app/platform_qt.h"
#include "app/qt_translations.h"
#include "app/quit_on_signals.h"
#include "app/single_instance.h"
#include "base/message.h"
#include "base/user_files.h"
#include "browser/command_line.h"
#include "io/two_parts.h"
#include "links/link_file.h"
#include "links/link_list.h"
#include "links/message_translations.h"

namespace {

int report(const CommandResult& r) {
    if (r.exitCode == 0)
        std::printf("%s\n", r.message.c_str());
    else
        std::fprintf(stderr, "murrowen: %s\n", r.message.c_str());
    return r.exitCode;
}

// The executable's own path as bytes, whatever the working folder.
std::string programPath() {
    char buf[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n <= 0 ? std::string() : std::string(buf, static_cast<size_t>(n));
}

std::string programFolder() {
    const std::string exe = programPath();
    const size_t slash = exe.rfind('/');
    return slash == std::string::npos ? std::string(".") : exe.substr(0, slash);
}

std::string resourceBytes(const char* name) {
    QFile f(QString::fromLatin1(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
}

int menuEntryCommand(int argc, char** argv, bool install) {
    QCoreApplication app(argc, argv);
    const std::string home = userDataHome();
    const MenuEntryResult r =
        install ? installMenuEntry(home, programPath(), resourceBytes(":/murrowen.desktop"),
                                   resourceBytes(":/murrowen.svg"))
                : removeMenuEntry(home);
    return report({r.ok ? 0 : 1, r.message});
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

// Where the window on linkFile listens; empty, said on stderr, when no folder is safe for it.
// A command only looks (create unset): without the folder no window runs.
std::string instanceSocket(const std::string& linkFile, bool create) {
    const instance::SocketPlace place =
        instance::socketPlace(instance::serverName(linkFile), create);
    if (!place.problem.empty()) {
        const std::string off = msg("instance-off", "One window per links file is off: {reason}",
                                    {{"reason", place.problem}});
        std::fprintf(stderr, "murrowen: %s\n", off.c_str());
    }
    return place.path;
}

// Commands that need no window: no display is opened, one line is printed.
int runWithoutWindow(int argc, char** argv, const CommandLine& cmd, const std::string& linkFile) {
    QCoreApplication app(argc, argv);
    if (cmd.action == CommandLine::Action::Add || cmd.action == CommandLine::Action::Import) {
        if (const auto r = instance::sendToRunning(instanceSocket(linkFile, false),
                                                   handOverWords(cmd), 10 * 60 * 1000))
            return report({r->exitCode, r->message});
    }
    BrowserModel model;
    model.linkFilePath = linkFile;
    return report(runCommandAlone(cmd, model));
}

// What the program prints before its window has loaded the file speaks the language of that
// file. Only read here; the command or the window loads it again.
void useTranslationsOf(const std::string& linksFile) {
    LoadResult file = loadLinksFile(linksFile);
    if (file.status != LoadResult::Loaded) return;
    LinkList links;
    links.assignContent(std::move(file.content));
    useMessageTranslations(links);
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
    const std::vector<std::string> args(argv + 1, argv + argc);
    CommandLine cmd = parseCommandLine(args);
    if (cmd.action != CommandLine::Action::Window || !cmd.usageError.empty()) {
        // The one --links names, else the one beside the program.
        useTranslationsOf(cmd.linksFile.empty() ? linkFilePathIn(programFolder())
                                                : absolutePath(cmd.linksFile));
        cmd = parseCommandLine(args);  // its messages in that language
    }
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
    if (cmd.action == CommandLine::Action::InstallMenuEntry ||
        cmd.action == CommandLine::Action::RemoveMenuEntry)
        return menuEntryCommand(argc, argv, cmd.action == CommandLine::Action::InstallMenuEntry);
    // Beside the program, unless that folder is read-only (an install, a mounted image).
    LinksLocation where{absolutePath(cmd.linksFile), {}};
    if (cmd.linksFile.empty()) {
        where = chooseLinksLocation(programFolder(), userDataHome());
        // Rare, and said before the window reads the file: once more in its language (the
        // copy is made once, so asking again changes nothing).
        if (!where.note.empty() && cmd.action == CommandLine::Action::Window) {
            useTranslationsOf(where.path);
            where = chooseLinksLocation(programFolder(), userDataHome());
        }
    }
    const std::string& linkFile = where.path;
    if (!where.note.empty()) std::fprintf(stderr, "murrowen: %s\n", where.note.c_str());
    if (cmd.action != CommandLine::Action::Window)
        return runWithoutWindow(argc, argv, cmd, linkFile);

    const std::string socket = instanceSocket(linkFile, true);
    // A window already runs on this file: it comes to the front instead of a second one.
    if (instance::sendToRunning(socket, {}, 5000)) return 0;

    // The hot corner and the stay-on-top style need X11 semantics; use XWayland when there.
    // Without it the program runs natively on Wayland and says what it cannot do there.
    const bool wayland = qEnvironmentVariable("XDG_SESSION_TYPE") == "wayland" ||
                         qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
    if (wayland && qEnvironmentVariableIsSet("DISPLAY") &&
        !qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");

    // Reading the font configuration is a good part of the way to the first window, and the
    // window needs it before it can show: the second core reads it while Qt connects to the
    // display, and Qt later finds it loaded.
    std::optional<QApplication> app;
    runTwoParts(
        [&] {
            // Docks and Wayland find the menu entry, and its icon, by this name.
            QGuiApplication::setDesktopFileName(QStringLiteral("murrowen"));
            app.emplace(argc, argv);
            useQtTranslations(*app, QLocale::system());
        },
        [] { FcInit(); });
    std::string notes = where.note;
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        useTranslationsOf(linkFile);
        const std::string withoutX11 =
            msg("wayland-without-x11",
                "Running on Wayland without X11: the hot corner, capturing addresses copied in "
                "other programs and staying on top need X11 and are off");
        std::fprintf(stderr, "murrowen: %s\n", withoutX11.c_str());
        notes += (notes.empty() ? "" : ". ") + std::string(withoutX11);
    }
    QtPlatform platform;
    TForm1 Form1(platform, linkFile);
    InstanceServer server(
        socket, [&Form1](const std::vector<std::string>& words, InstanceServer::Done done) {
            Form1.HandOver(words, [done](int code, const std::string& message) {
                done({code, message});
            });
        });
    server.listen();
    // Ended by a signal, the window closes as by hand: the socket goes with it.
    const QuitOnSignals quitOnSignals([](int) {
        QApplication::closeAllWindows();
        QCoreApplication::quit();
    });
    Form1.show();
    // After the first paint: drawing the icon loads the SVG engine, which the list need not
    // wait for.
    QTimer::singleShot(0, &*app, [&Form1, note = notes] {
        QApplication::setWindowIcon(QIcon(QStringLiteral(":/murrowen.svg")));
        if (!note.empty()) Form1.ShowTrayNotice(note);
    });
    const int code = app->exec();
    boundExitWait(code, 3);
    return code;
}
