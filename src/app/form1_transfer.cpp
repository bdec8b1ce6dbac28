// A second launch hands its command over to the running window.
#include "app/form1.h"
#include "base/message.h"
#include "browser/command_line.h"

void TForm1::HandOver(const std::vector<std::string>& words,
                      std::function<void(int, const std::string&)> done) {
    if (words.empty()) {
        // A second launch: this window comes to the front instead.
        if (isMinimized()) showNormal();
        show();
        raise();
        activateWindow();
        done(0, msg("already-running", "Murrowen is already running; its window is in front"));
        return;
    }
    const CommandLine cmd = parseCommandLine(words);
    if (!cmd.usageError.empty()) {
        done(2, cmd.usageError);
        return;
    }
    if (cmd.action == CommandLine::Action::Import) {
        transfer->startImport(cmd.file, std::move(done));
        return;
    }
    if (cmd.action != CommandLine::Action::Add) {
        done(2, msg("not-for-running-window", "Not a command for a running window"));
        return;
    }
    CommandResult r;
    changeLinks([&] { r = runCommand(cmd, model); });
    done(r.exitCode, r.message);
}
