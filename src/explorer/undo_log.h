#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "io/file_system.h"

// What this session can take back: the explorer's renames, moves, trash moves, new files and
// new folders, and the link deletions and edits of the browser. Each undo takes back the latest
// step.
//
// An undo never overwrites: when the old name is taken it says so, changes nothing and keeps
// the step, so the user can clear the way and try again. A step whose entry has changed since
// (a new file written to, a new folder no longer empty, a renamed entry replaced by another)
// is refused and dropped: taking it back would lose the user's later work.

struct UndoStep {
    enum class Kind { Rename, Move, Trash, NewFile, NewFolder, LinkDeleted, LinkEdited };
    Kind kind = Kind::Rename;
    std::string from;    // Rename, Move, Trash: where the entry was
    std::string to;      // where it is now: the new name, files/NAME of the trash, the new entry
    std::string info;    // Trash: the .trashinfo that goes with it
    EntryStat made;      // the entry at `to` as the step left it
    std::string line;    // LinkDeleted, LinkEdited: the line as links.txt held it before
    std::string edited;  // LinkEdited: the line as the edit left it
};

// The outcome of taking back a file step.
struct Undone {
    enum class Status {
        Done,
        Refused,    // nothing changed; message says why
        NeedsCopy,  // a move back to another file system: the caller copies (moveAcross)
    };
    Status status = Status::Done;
    bool keep = false;    // a refusal the user can clear: the step stays on the log
    std::string message;  // for the notice
    std::string folder;   // list this folder afterwards,
    std::string select;   // with this entry selected (may be empty)
};

// Takes back one file step on fs (not a link step).
Undone undoFileStep(FileSystem& fs, const UndoStep& step);

// Said by an undo here and by one that finishes by copying.
std::string undoTaken(const std::string& name);
std::string undoFailed(const std::string& reason);
std::string undoneMove(const std::string& name);

class UndoLog {
public:
    // The oldest steps go first past this many.
    static constexpr size_t kMaxSteps = 100;

    void record(UndoStep step);
    bool empty() const { return steps_.empty(); }
    size_t size() const { return steps_.size(); }
    const UndoStep& last() const { return steps_.back(); }
    UndoStep takeLast();

private:
    std::vector<UndoStep> steps_;
};
