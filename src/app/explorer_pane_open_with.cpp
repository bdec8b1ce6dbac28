// F7 to F10: the selected entry handed to a program of the user's choice.
#include "app/explorer_pane.h"
#include "base/message.h"
#include "base/path_parts.h"
#include "explorer/open_with.h"
#include "text/text.h"

bool ExplorerPane::openWithOn() const {
    // One template among the four is enough. findByTag gives an index, so 0 counts as found and a
    // negative result means there is no such line.
    for (int n = 1; n <= 4; ++n)
        if (env_.links.findByTag(openWithKey(n)) >= 0) return true;
    return false;
}

// Refuses step by step before anything starts: no template, entry gone, template that cannot be
// turned into a command. Each refusal is a notice that begins with the key's name, which is 6 + n:
// n = 1 reads F7 and n = 4 reads F10.
void ExplorerPane::OpenWith(int n) {
    if (isHidden()) return;
    const std::string key = openWithKey(n);
    // Appended, not prefixed: GCC 12 takes an insert at the front for an overflow.
    const std::string fkey = std::string("F").append(std::to_string(6 + n));
    const std::string tmpl = env_.links.valueOf(key);
    if (text::trimControl(tmpl).empty()) {
        notice(msg("open-with-none",
                   "{fkey}: no program yet; write one like  gimp %f  into {setting}",
                   {{"fkey", fkey}, {"setting", key}}));
        return;
    }
    // With nothing selected the program gets the root folder, so the checks below work on a real
    // path.
    const std::string selected = explorer.filesSelected.empty() ? "/" : explorer.filesSelected;
    if (!explorer.exists(selected)) {
        notice(msg("open-with-gone", "{fkey}: {name} is gone",
                   {{"fkey", fkey}, {"name", std::string(pathparts::nameOf(selected))}}));
        return;
    }
    const OpenWithCommand c = openWithCommand(tmpl, selected);
    if (!c.error.empty()) {
        notice(msg("open-with-error", "{fkey}: {setting}: {reason}",
                   {{"fkey", fkey}, {"setting", key}, {"reason", c.error}}));
        return;
    }
    // The platform answers with the reason for a failure; an empty text means there is nothing to
    // report.
    const std::string failed = env_.platform.startProgram(c.program, c.args, c.folder);
    if (!failed.empty())
        notice(msg("cannot-start", "Cannot start {program}: {reason}",
                   {{"program", c.program}, {"reason", failed}}));
}
