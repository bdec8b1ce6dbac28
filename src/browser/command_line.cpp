#include "browser/command_line.h"

#include <unistd.h>

#include "browser/browser_model.h"
#include "browser/clipboard_capture.h"
#include "links/field_text.h"
#include "transfer/bookmark_export.h"
#include "transfer/bookmark_source.h"

CommandLine parseCommandLine(const std::vector<std::string>& args) {
    CommandLine c;
    auto setAction = [&c](CommandLine::Action a, const std::string& word) {
        if (c.action != CommandLine::Action::Window && c.usageError.empty())
            c.usageError = "Only one command at a time: " + word;
        c.action = a;
    };
    for (size_t i = 0; i < args.size() && c.usageError.empty(); ++i) {
        const std::string& a = args[i];
        auto value = [&](const char* what) -> std::string {
            if (i + 1 >= args.size() || args[i + 1].empty()) {
                c.usageError = a + " needs " + what;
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
            c.linksFile = value("a file");
        } else if (a == "--add") {
            setAction(CommandLine::Action::Add, a);
            c.url = value("an address");
            // An optional tag: the next word, unless it is the next option.
            if (c.usageError.empty() && i + 1 < args.size() && !args[i + 1].starts_with("--"))
                c.tag = args[++i];
        } else if (a == "--import") {
            setAction(CommandLine::Action::Import, a);
            c.file = value("a file");
        } else if (a == "--export") {
            setAction(CommandLine::Action::Export, a);
            c.file = value("a file");
        } else {
            c.usageError = "Unknown argument: " + a;
        }
    }
    return c;
}

std::string usageText() {
    return "Usage: murrowen [--links FILE] [COMMAND]\n"
           "  (no command)     open the window, or bring the running one to the front\n"
           "  --add URL [TAG]  add a web address (the Tag is tag1 unless given)\n"
           "  --import FILE    import a bookmark HTML file, a Chromium Bookmarks file or a\n"
           "                   Firefox places.sqlite\n"
           "  --export FILE    write the links as a bookmark HTML file (never over a file)\n"
           "  --install-menu-entry  add Murrowen to the desktop's menu, starting this program\n"
           "  --remove-menu-entry   remove that menu entry again\n"
           "  --links FILE     use this links file instead of the one beside the program\n"
           "  --help, --version\n"
           "Exit status: 0 done, 1 failed (the reason is printed), 2 wrong usage.\n";
}

std::string absolutePath(const std::string& file) {
    if (file.empty() || file.starts_with('/')) return file;
    std::string cwd(4096, '\0');
    if (!::getcwd(cwd.data(), cwd.size())) return file;
    cwd.resize(cwd.find('\0'));
    return cwd + "/" + file;
}

namespace {

CommandResult fail(std::string why) { return {1, std::move(why)}; }

CommandResult add(const CommandLine& cmd, BrowserModel& model) {
    // The same test as a copied address: one line, no control characters, a web scheme.
    const std::optional<std::string> url = clipboardAddress(cmd.url);
    if (!url) return fail("Not a web address: " + cmd.url);
    const std::string tag = cmd.tag.empty() ? "tag1" : cmd.tag;
    if (const std::string why = fieldtext::unstorableReason(tag); !why.empty()) return fail(why);
    if (fieldtext::hasControlCharacters(tag)) return fail("A tag cannot hold control characters");
    if (tag.starts_with('-') || tag == ".dir" || tag == ".text")
        return fail("That tag would make it a settings, folder or note line: " + tag);
    if (model.links.findByPath(*url) >= 0) return {0, "Already present: " + *url};
    model.lastError.clear();
    model.addItem(*url, tag);
    if (model.links.findByPath(*url) < 0) return fail("Could not add " + *url);
    if (!model.lastError.empty())
        return fail("Added, but links.txt was not written: " + model.lastError);
    return {0, "Added " + *url};
}

CommandResult import(const CommandLine& cmd, BrowserModel& model) {
    ImportCollector collector(model.now());
    const CollectResult r = collectBookmarksFrom(cmd.file, collector);
    if (r.status == CollectResult::Unreadable) return fail(cmd.file + ": " + r.error);
    if (r.status != CollectResult::Done)
        return fail(std::string(kNotBookmarksNotice) + ": " + cmd.file);
    collector.dropPresent(model.links);
    model.lastError.clear();
    model.addLines(collector.lines());
    if (!model.lastError.empty()) return fail("links.txt was not written: " + model.lastError);
    return {0, importNotice(collector.counts())};
}

CommandResult exportTo(const CommandLine& cmd, BrowserModel& model) {
    ExportCounts counts;
    const BigString html = exportBookmarkHtml(model.links, counts);
    const std::string why = writeNewFile(cmd.file, std::string_view(html.data(), html.size()));
    if (!why.empty()) return fail(cmd.file + ": " + why);
    return {0, exportNotice(counts) + " to " + cmd.file};
}

}  // namespace

CommandResult runCommand(const CommandLine& cmd, BrowserModel& model) {
    if (model.linkFile.loadFailed()) return fail("links.txt cannot be read: " + model.lastError);
    switch (cmd.action) {
        case CommandLine::Action::Add:
            return add(cmd, model);
        case CommandLine::Action::Import:
            return import(cmd, model);
        case CommandLine::Action::Export:
            return exportTo(cmd, model);
        default:
            return fail("Not a command");
    }
}

CommandResult runCommandAlone(const CommandLine& cmd, BrowserModel& model) {
    if (!model.loadLinks()) return fail("links.txt cannot be read: " + model.lastError);
    model.lastError.clear();
    return runCommand(cmd, model);
}
