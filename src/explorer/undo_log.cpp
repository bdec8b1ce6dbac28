/*
 * Takes file steps back in reverse: undoFileStep sends a step to putBack, which renames the entry
 * to its old path, or to removeNew, which deletes what the step made. Both first compare the entry
 * on disk with the one recorded in the step, and report through an Undone instead of throwing.
 * Neither touches the UndoLog: dropping a step, or holding on to it when keep is set, is left to
 * the caller. The log itself is a bounded stack with its newest step at the back.
 */
#include "explorer/undo_log.h"

#include <cerrno>
#include <string_view>

#include "base/message.h"
#include "base/path_parts.h"

namespace {

std::string shownFolderOf(const std::string& p) {
    const std::string f = pathparts::folderString(p);
    return f.empty() ? std::string("/") : f;
}

// Device and inode together identify an entry whatever its name or content, so a renamed file that
// was edited afterwards still matches and can go back.
bool sameEntry(const EntryStat& a, const EntryStat& b) {
    return a.device == b.device && a.inode == b.inode && a.isFolder == b.isFolder;
}
// Not written to, not renamed into, not emptied or filled since.
bool unchanged(const EntryStat& a, const EntryStat& b) {
    // The time is compared down to nanoseconds, so a rewrite of equal length within the same
    // second can still be noticed.
    return sameEntry(a, b) && a.size == b.size && a.mtime == b.mtime && a.mtimeNsec == b.mtimeNsec;
}

Undone refused(std::string message, bool keep) {
    Undone u;
    u.status = Undone::Status::Refused;
    u.keep = keep;
    u.message = std::move(message);
    return u;
}

Undone done(std::string message, std::string folder, std::string select) {
    Undone u;
    u.message = std::move(message);
    u.folder = std::move(folder);
    u.select = std::move(select);
    return u;
}

// One entry is enough to refuse, so wantsMore turns false after the first and n tells only empty
// from not empty.
struct Counter : FolderSink {
    int n = 0;
    void entry(std::string_view, const EntryStat&) override { ++n; }
    bool wantsMore() const override { return n == 0; }
};

// Rename, move and trash all go back by one rename to where the entry was.
Undone putBack(FileSystem& fs, const UndoStep& s) {
    const bool trashed = s.kind == UndoStep::Kind::Trash;
    const std::string name = pathparts::nameString(s.from);
    EntryStat now;
    if (fs.stat(s.to, now, Follow::NoLinks) != 0)
        return refused(trashed
                           ? msg("undo-not-in-trash",
                                 "Cannot undo: {name} is no longer in the trash", {{"name", name}})
                           : msg("undo-gone", "Cannot undo: {name} is gone", {{"name", name}}),
                       false);
    if (!sameEntry(now, s.made))
        return refused(msg("undo-another-entry", "Cannot undo: {name} is another entry now",
                           {{"name", pathparts::nameString(s.to)}}),
                       false);
    EntryStat there;
    // With NoLinks even a dangling link counts as taking the old name. Looking before the rename
    // also means a taken name is refused before a move can end in NeedsCopy.
    if (fs.stat(s.from, there, Follow::NoLinks) == 0) return refused(undoTaken(name), true);
    // The name may be taken after the stat above, so the rename must itself refuse to replace;
    // EEXIST then gives the same answer.
    const int e = fs.renameNoReplace(s.to, s.from);
    if (e == EEXIST) return refused(undoTaken(name), true);
    // Only a Move is passed on for copying. For a Rename or Trash step EXDEV falls through to the
    // general refusal, which keeps the step.
    if (e == EXDEV && s.kind == UndoStep::Kind::Move) {
        Undone u;
        u.status = Undone::Status::NeedsCopy;
        return u;
    }
    // The entry was found at its present path just above, so ENOENT is put down to the old folder.
    // The step is kept, since the folder can be made again.
    if (e == ENOENT)
        return refused(msg("undo-folder-gone", "Cannot undo: the folder {folder} is gone",
                           {{"folder", shownFolderOf(s.from)}}),
                       true);
    if (e) return refused(undoFailed(fileErrorText(e)), true);
    // Without its entry the info file would list a ghost in the trash.
    if (trashed) fs.removeFile(s.info);
    const std::string what =
        trashed ? msg("undone-trash", " Undone: back from the trash: {name}", {{"name", name}})
        : s.kind == UndoStep::Kind::Move
            ? undoneMove(name)
            : msg("undone-rename", " Undone: renamed back: {name}", {{"name", name}});
    return done(what, pathparts::folderString(s.from), s.from);
}

// A new file or folder goes again only as it was made: one written to or filled since holds
// the user's work.
Undone removeNew(FileSystem& fs, const UndoStep& s) {
    const std::string name = pathparts::nameString(s.to);
    EntryStat now;
    if (fs.stat(s.to, now, Follow::NoLinks) != 0)
        return refused(msg("undo-gone", "Cannot undo: {name} is gone", {{"name", name}}), false);
    if (!sameEntry(now, s.made))
        return refused(
            msg("undo-another-entry", "Cannot undo: {name} is another entry now", {{"name", name}}),
            false);
    int e = 0;
    if (s.kind == UndoStep::Kind::NewFolder) {
        // Emptiness first: a folder's time may not show an entry made within the same tick.
        Counter c;
        // A failed read leaves e set, which skips both the comparison and the removal and ends in
        // the kept refusal at the bottom.
        if ((e = fs.readFolder(s.to, c, Follow::NoLinks)) == 0 && c.n > 0)
            return refused(
                msg("undo-not-empty", "Cannot undo: {name} is no longer empty", {{"name", name}}),
                false);
        // A folder filled and emptied again passes the count but has a newer time, so it is
        // refused here.
        if (!e && !unchanged(now, s.made))
            return refused(msg("undo-changed", "Cannot undo: {name} has changed", {{"name", name}}),
                           false);
        if (!e) e = fs.removeFolder(s.to);
        // An entry can still arrive after the count; removing a folder that isn't empty fails, and
        // POSIX allows either code for that.
        if (e == ENOTEMPTY || e == EEXIST)
            return refused(
                msg("undo-not-empty", "Cannot undo: {name} is no longer empty", {{"name", name}}),
                false);
    } else {
        if (!unchanged(now, s.made))
            return refused(msg("undo-changed", "Cannot undo: {name} has changed", {{"name", name}}),
                           false);
        e = fs.removeFile(s.to);
    }
    if (e) return refused(undoFailed(fileErrorText(e)), true);
    // Nothing is left to select, so only the folder is given.
    return done(msg("undone-removed", " Undone: removed {name}", {{"name", name}}),
                pathparts::folderString(s.to), std::string());
}

}  // namespace

std::string undoTaken(const std::string& name) {
    return msg("undo-taken", "Cannot undo: {name} is taken", {{"name", name}});
}

std::string undoFailed(const std::string& reason) {
    return msg("undo-failed", "Cannot undo: {reason}", {{"reason", reason}});
}

std::string undoneMove(const std::string& name) {
    return msg("undone-move", " Undone: moved back: {name}", {{"name", name}});
}

Undone undoFileStep(FileSystem& fs, const UndoStep& step) {
    switch (step.kind) {
        case UndoStep::Kind::Rename:
        case UndoStep::Kind::Move:
        case UndoStep::Kind::Trash:
            return putBack(fs, step);
        case UndoStep::Kind::NewFile:
        case UndoStep::Kind::NewFolder:
            return removeNew(fs, step);
        case UndoStep::Kind::LinkDeleted:
        case UndoStep::Kind::LinkEdited:
            break;
    }
    return refused(msg("undo-not-here", "Cannot undo that here"), false);
}

void UndoLog::record(UndoStep step) {
    // Makes room before adding: at 100 steps the front one goes, leaving 99, and the new one makes
    // 100 again.
    if (steps_.size() >= kMaxSteps) steps_.erase(steps_.begin());
    steps_.push_back(std::move(step));
}

// The log must not be empty. The step is moved out before pop_back destroys its slot, and a
// reference obtained from last() is invalid afterwards.
UndoStep UndoLog::takeLast() {
    UndoStep s = std::move(steps_.back());
    steps_.pop_back();
    return s;
}
