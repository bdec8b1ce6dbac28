#pragma once

#include <string>
#include <vector>

class BrowserModel;

// The program's command line, for scripts and launchers:
//   murrowen [--links FILE] [--add URL [TAG] | --import FILE | --export FILE | --help | --version
//             | --install-menu-entry | --remove-menu-entry]
// Arguments are bytes, as the system hands them over; file names never pass through QString.
struct CommandLine {
    enum class Action {
        Window,
        Add,
        Import,
        Export,
        Help,
        Version,
        InstallMenuEntry,
        RemoveMenuEntry
    };
    Action action = Action::Window;
    std::string linksFile;   // "" for the links.txt beside the program
    std::string url, tag;    // --add
    std::string file;        // --import, --export
    std::string usageError;  // set when the words make no command (exit 2)
};

CommandLine parseCommandLine(const std::vector<std::string>& args);

// What one command did: the exit code (0 done, 1 failed with the reason) and the one line
// to print.
struct CommandResult {
    int exitCode = 0;
    std::string message;
};

// Runs --add, --import or --export on a model whose links.txt is already loaded (the running
// window's, or one loaded for the command alone). Bad input changes nothing.
CommandResult runCommand(const CommandLine& cmd, BrowserModel& model);

// Loads model.linkFilePath first; for a process without a window.
CommandResult runCommandAlone(const CommandLine& cmd, BrowserModel& model);

// file made absolute against the current folder, so another process can find it.
std::string absolutePath(const std::string& file);

std::string usageText();
inline constexpr const char* kVersionText = "Murrowen 2022.05.27";
