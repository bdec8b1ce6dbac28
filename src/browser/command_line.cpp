/*
 * Turns the program's arguments into a CommandLine and carries out the commands that work on the
 * links list, giving each an exit code and one line to print. parseCommandLine only records what
 * was asked, or a usage error, and changes nothing outside its result. runCommand needs a model
 * whose list is already loaded, while runCommandAlone loads it first and then goes the same way.
 * Adding and importing share the model's lastError: they empty it before the change and read it
 * afterwards to learn whether the list was written.
 */
#include "browser/command_line.h"

#include <unistd.h>

#include "base/message.h"
#include "base/path_parts.h"
#include "browser/browser_model.h"
#include "browser/clipboard_capture.h"
#include "links/link_file.h"
#include "transfer/bookmark_export.h"
#include "transfer/bookmark_source.h"
#include "transfer/link_tag.h"

// Reads the words from left to right and stops once usageError is set. Check usageError before
// action, because action may be set by then: the single word "--export" gives Action::Export, an
// empty file and a usage error.
CommandLine parseCommandLine(const std::vector<std::string>& args) {
    CommandLine c;
    // Window doubles as the mark for no command yet, so a second command word is refused even when
    // it repeats the first, as in "--help --help".
    auto setAction = [&c](CommandLine::Action a, const std::string& word) {
        if (c.action != CommandLine::Action::Window && c.usageError.empty())
            c.usageError =
                msg("only-one-command", "Only one command at a time: {word}", {{"word", word}});
        c.action = a;
    };
    for (size_t i = 0; i < args.size() && c.usageError.empty(); ++i) {
        const std::string& a = args[i];
        // Moves i onto the word it returns, so the loop does not read that word again as an
        // option. An empty word counts as missing; any other is taken as it stands, even with
        // leading dashes. The reference a still names the option after i has moved.
        auto value = [&](const std::string& what) -> std::string {
            if (i + 1 >= args.size() || args[i + 1].empty()) {
                c.usageError =
                    msg("option-needs", "{option} needs {what}", {{"option", a}, {"what", what}});
                return {};
            }
            return args[++i];
        };
        if (a == "--help" || a == "-h") {
            setAction(CommandLine::Action::Help, a);
        } else if (a == "--version") {
            setAction(CommandLine::Action::Version, a);
        } else if (a == "--install-menu-entry") {
            setAction(CommandLine::Action::InstallMenuEntry, a);
        } else if (a == "--remove-menu-entry") {
            setAction(CommandLine::Action::RemoveMenuEntry, a);
        } else if (a == "--links") {
            c.linksFile = value(msg("needs-file", "a file"));
        } else if (a == "--add") {
            setAction(CommandLine::Action::Add, a);
            // With "--add URL --links F" the tag stays empty and add() fills in the default. A
            // word with a single dash is taken as the tag here; add() decides whether it may be
            // used.
            c.url = value(msg("needs-address", "an address"));
            // An optional tag: the next word, unless it is the next option.
            if (c.usageError.empty() && i + 1 < args.size() && !args[i + 1].starts_with("--"))
                c.tag = args[++i];
        } else if (a == "--import") {
            setAction(CommandLine::Action::Import, a);
            c.file = value(msg("needs-file", "a file"));
        } else if (a == "--export") {
            setAction(CommandLine::Action::Export, a);
            c.file = value(msg("needs-file", "a file"));
        } else {
            c.usageError = msg("unknown-argument", "Unknown argument: {word}", {{"word", a}});
        }
    }
    return c;
}

std::string usageText() {
    // One line each, so a translation keeps the layout of the lines it changes.
    const std::string lines[] = {
        msg("usage", "Usage: murrowen [--links FILE] [COMMAND]"),
        msg("usage-window",
            "  (no command)     open the window, or bring the running one to the front"),
        msg("usage-add", "  --add URL [TAG]  add a web address (the Tag is tag1 unless given)"),
        msg("usage-import",
            "  --import FILE    import a bookmark HTML file, a Chromium Bookmarks file or a"),
        msg("usage-import-2", "                   Firefox places.sqlite"),
        msg("usage-export",
            "  --export FILE    write the links as a bookmark HTML file (never over a file)"),
        msg("usage-install-menu-entry",
            "  --install-menu-entry  add Murrowen to the desktop's menu, starting this program"),
        msg("usage-remove-menu-entry", "  --remove-menu-entry   remove that menu entry again"),
        msg("usage-links",
            "  --links FILE     use this links file instead of the one beside the program"),
        msg("usage-help", "  --help, --version"),
        msg("usage-exit-status",
            "Exit status: 0 done, 1 failed (the reason is printed), 2 wrong usage."),
    };
    std::string text;
    for (const std::string& l : lines) text += l + "\n";
    return text;
}

// Only puts the current folder in front: "a.html" in /home/u becomes "/home/u/a.html", and any
// ".." stays in the path. An empty name comes back empty, and a name stays relative when the
// current folder cannot be read or does not fit the buffer.
std::string absolutePath(const std::string& file) {
    if (file.empty() || file.starts_with('/')) return file;
    std::string cwd(4096, '\0');
    if (!::getcwd(cwd.data(), cwd.size())) return file;
    // getcwd ends the path with a NUL inside the larger buffer; without this cut the padding would
    // end up in the middle of the result.
    cwd.resize(cwd.find('\0'));
    return cwd + "/" + file;
}

namespace {

std::string linksUnreadable(const std::string& why) {
    return msg("links-unreadable", "links.txt cannot be read: {reason}", {{"reason", why}});
}

CommandResult fail(std::string why) { return {1, std::move(why)}; }

std::string linksNotWritten(const std::string& why) {
    return msg("links-not-written", "links.txt was not written: {reason}", {{"reason", why}});
}

// All refusals come before the first change to the model. An address already in the list is a
// success with exit code 0, so a script may repeat the same call.
CommandResult add(const CommandLine& cmd, BrowserModel& model) {
    // The same test as a copied address: one line, no control characters, a web scheme.
    const std::optional<std::string> url = clipboardAddress(cmd.url);
    if (!url)
        return fail(
            msg("not-a-web-address", "Not a web address: {address}", {{"address", cmd.url}}));
    // Made fit as an imported Tag is: a script may hand over anything, of any length.
    std::string tag = linktag::cleanTag(cmd.tag);
    if (tag.empty()) tag = linktag::kDefaultTag;
    // Tested on the cleaned tag, which is the one handed to addItem, not on the word as typed.
    if (tag.starts_with('-') || tag == ".dir" || tag == ".text")
        return fail(msg("tag-reserved",
                        "That tag would make it a settings, folder or note line: {tag}",
                        {{"tag", tag}}));
    if (model.links.findByPath(*url) >= 0)
        return {0, msg("already-present", "Already present: {address}", {{"address", *url}})};
    model.lastError.clear();
    model.addItem(*url, tag);
    // The list itself shows whether the address went in. Only then is lastError read, so a failed
    // write is reported as added but not written.
    if (model.links.findByPath(*url) < 0)
        return fail(msg("could-not-add", "Could not add {address}", {{"address", *url}}));
    if (!model.lastError.empty())
        return fail(msg("added-not-written", "Added, but links.txt was not written: {reason}",
                        {{"reason", model.lastError}}));
    return {0, msg("added", "Added {address}", {{"address", *url}})};
}

CommandResult import(const CommandLine& cmd, BrowserModel& model) {
    ImportCollector collector(model.now());
    const CollectResult r = collectBookmarksFrom(cmd.file, collector);
    if (r.status == CollectResult::Unreadable)
        return fail(
            msg("file-reason", "{file}: {reason}", {{"file", cmd.file}, {"reason", r.error}}));
    if (r.status != CollectResult::Done)
        return fail(msg("file-not-bookmarks", "Not a bookmark file: {file}", {{"file", cmd.file}}));
    // Links already in the list must leave the collector before batch() is taken, or they would be
    // added a second time.
    collector.dropPresent(model.links);
    model.lastError.clear();
    model.addLines(collector.batch());
    if (!model.lastError.empty()) return fail(linksNotWritten(model.lastError));
    return {0, importNotice(collector.counts())};
}

// Leaves the list as it is. An empty string from exportBookmarkFile means success, and only then
// are the counts put into the message.
CommandResult exportTo(const CommandLine& cmd, BrowserModel& model) {
    // What a killed export left here goes first, once it is surely no export in flight.
    removeStaleOwnTemps(std::string(pathparts::folderWithSeparator(cmd.file)),
                        model.hooks.now().toSecsSinceEpoch());
    ExportCounts counts;
    const std::string why = exportBookmarkFile(cmd.file, model.links, counts);
    if (!why.empty())
        return fail(msg("file-reason", "{file}: {reason}", {{"file", cmd.file}, {"reason", why}}));
    return {0, msg("exported-to", "{outcome} to {file}",
                   {{"outcome", exportNotice(counts)}, {"file", cmd.file}})};
}

}  // namespace

// The load check stands before every command, so none works on a list that could not be read.
// Actions other than the three below end in exit code 1.
CommandResult runCommand(const CommandLine& cmd, BrowserModel& model) {
    if (model.linkFile.loadFailed()) return fail(linksUnreadable(model.lastError));
    switch (cmd.action) {
        case CommandLine::Action::Add:
            return add(cmd, model);
        case CommandLine::Action::Import:
            return import(cmd, model);
        case CommandLine::Action::Export:
            return exportTo(cmd, model);
        default:
            return fail(msg("not-a-command", "Not a command"));
    }
}

CommandResult runCommandAlone(const CommandLine& cmd, BrowserModel& model) {
    if (!model.loadLinks()) return fail(linksUnreadable(model.lastError));
    model.lastError.clear();
    return runCommand(cmd, model);
}
