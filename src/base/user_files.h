#pragma once

#include <optional>
#include <string>

// Files of this program in the user's home rather than beside the executable.
//
// The menu entry of a portable program: a desktop file in the user's applications folder that
// starts this very executable wherever it lies, and the icon beside it in the icon theme.
// Paths are bytes; the desktop file itself must be UTF-8, so a path that is not cannot have
// an entry (and says so).

// $XDG_DATA_HOME when set and absolute, else $HOME/.local/share; "" when neither is known.
std::string userDataHome();

// The Exec value that starts program with no arguments, quoted and escaped for a desktop
// file; nothing when the path cannot be written there (not UTF-8, control characters).
std::optional<std::string> desktopExecValue(const std::string& program);

struct MenuEntryResult {
    bool ok = false;
    std::string message;  // what was done, or why nothing was
};

// Writes dataHome/applications/murrowen.desktop and the icon. An entry we did not write is
// never replaced; our own is updated (the program may have moved).
MenuEntryResult installMenuEntry(const std::string& dataHome, const std::string& program,
                                 const std::string& desktopTemplate, const std::string& svg);
// Removes the entry and the icon again, when the entry is ours.
MenuEntryResult removeMenuEntry(const std::string& dataHome);

// Where links.txt lives. Beside the program, as always, when that folder and file can be
// written; else (a read-only install, a mounted image) dataHome/murrowen/links.txt, seeded
// once with a copy of the file beside the program, which is read and never replaced.
struct LinksLocation {
    std::string path;
    std::string note;  // "" beside the program; else what to tell the user, once
};
LinksLocation chooseLinksLocation(const std::string& programFolder, const std::string& dataHome);
