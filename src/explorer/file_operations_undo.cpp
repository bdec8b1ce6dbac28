// The file operations' trash move, the rename by prompt, and undo.
#include <cerrno>

#include "base/message.h"
#include "base/path_parts.h"
#include "explorer/file_operations.h"

void FileOperations::remember(UndoStep::Kind kind, const std::string& from, const std::string& to) {
    UndoStep s;
    s.kind = kind;
    s.from = from;
    s.to = to;
    // Without a look at what was made, no undo could tell it unchanged: none is offered.
    if (fs_.stat(to, s.made, Follow::NoLinks) != 0) return;
    undoLog.record(std::move(s));
}

bool FileOperations::trashEntry(const FilesView& v, std::string& why) {
    why.clear();
    if (busy()) return false;
    EntryStat st;
    if (fs_.stat(v.selected, st, Follow::NoLinks) != 0) return false;  // nothing there
    const Trashed t = trash.moveToTrash(v.selected, hooks.now());
    if (t.err) {
        why = t.why;
        return false;
    }
    UndoStep s;
    s.kind = UndoStep::Kind::Trash;
    s.from = v.selected;
    s.to = t.file;
    s.info = t.info;
    s.made = st;  // a rename keeps device and inode
    undoLog.record(std::move(s));
    hooks.loadFolder(v.folder, "");
    hooks.selectEntry(v.index - 1 > 0 ? v.index - 1 : 0);
    hooks.notice(msg("moved-to-trash", " Moved to the trash: {name}",
                     {{"name", pathparts::nameString(v.selected)}}));
    return true;
}

void FileOperations::renameByPrompt(const FilesView& v) {
    if (busy()) return;
    EntryStat st;
    if (v.selected.empty() || fs_.stat(v.selected, st, Follow::NoLinks) != 0) return;
    const std::string name = pathparts::nameString(v.selected);
    const std::optional<std::string> answer =
        hooks.ask(name, msg("new-name-prompt", "New name:"), name);
    if (!answer) return;
    renameEntry(v, *answer);
}

void FileOperations::undo() {
    if (busy()) return;
    if (undoLog.empty()) {
        hooks.notice(msg("nothing-to-undo", "Nothing to undo"));
        return;
    }
    // A link step is taken back once, whatever the outcome: the link store reports on its own.
    if (undoLog.last().kind == UndoStep::Kind::LinkDeleted) {
        hooks.restoreLine(undoLog.takeLast().line);
        return;
    }
    if (undoLog.last().kind == UndoStep::Kind::LinkEdited) {
        const UndoStep s = undoLog.takeLast();
        hooks.revertLine(s.edited, s.line);
        return;
    }
    const Undone u = undoFileStep(fs_, undoLog.last());
    if (u.status == Undone::Status::Refused) {
        if (!u.keep) undoLog.takeLast();
        hooks.notice(u.message);
        return;
    }
    UndoStep step = undoLog.takeLast();
    if (u.status == Undone::Status::Done) {
        hooks.loadFolder(u.folder, u.select);
        hooks.notice(u.message);
        return;
    }
    // Moved back across file systems: a copy, on the worker like the move itself.
    startJob<int>(
        JobKind::Move,
        [fs = &fs_, from = step.to, to = step.from](JobControl& job) {
            return moveAcross(*fs, from, to, job);
        },
        [this, step](int result) {
            if (result == 0) {
                hooks.loadFolder(pathparts::folderString(step.from), step.from);
                hooks.notice(undoneMove(pathparts::nameString(step.from)));
                return;
            }
            // Nothing moved: the step can be tried again.
            undoLog.record(step);
            hooks.notice(result == EEXIST ? undoTaken(pathparts::nameString(step.from))
                                          : undoFailed(fileErrorText(result)));
        });
}
