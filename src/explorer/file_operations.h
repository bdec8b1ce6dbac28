#pragma once

#include <QDateTime>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "explorer/trash.h"
#include "explorer/undo_log.h"
#include "io/file_job.h"
#include "io/file_system.h"

// The seven ways the explorer changes the disk: rename, move, delete, add to bookmarks, MD5
// digest, new file and new folder. Each acts on the explorer's selection as the window passes
// it in, goes to the disk only through FileSystem, and reports through hooks: the window wires
// them to the listing (loadFolder, selectEntry), the banner and the message box, so these rules
// are tested without a window and without the explorer.
//
// Nothing here may lose a file the user did not ask to lose: a rename or move never replaces
// what is at its target, a new file never opens an existing one, a delete never follows a
// link, and a move across file systems removes its source only once the copy is on the disk
// under its final name.

// What the operations read of the explorer's selection (bytes, as listed).
struct FilesView {
    std::string folder;       // FilesFolder, no trailing separator
    std::string selected;     // FilesSelected
    std::string selectedDir;  // FilesSelectedDir, with its trailing separator
    int index = -1;           // FilesIndex
};

// The long work, as plain functions on a JobControl: the operations run them on a worker,
// tests and the benchmark call them directly. Files are read and copied in blocks of kBlock.
constexpr size_t kFileBlock = 1 << 20;

struct Digest {
    int err = 0;           // errno of the failed open or read; ECANCELED when cancelled
    bool changed = false;  // the file was written to or replaced while it was read
    std::string hex;       // 32 lower-case hexadecimal digits when err is 0 and nothing changed
};
// Refuses what is not a regular file (kNotRegularFile), and checks device, inode, size and
// modification time before and after the read.
Digest md5File(FileSystem& fs, const std::string& path, JobControl& job);

// Removes a folder and everything below it. Links are removed as links and never followed;
// the walk goes by open folders (a name swapped for a link meanwhile cannot lead it outside:
// ELOOP, ENOTDIR, or ESTALE for a folder that is not the one listed) and reaches any depth.
// It stops at the first entry that cannot be removed (its errno) or at a cancel
// (ECANCELED), leaving the rest in place. done counts the entries removed.
int removeTree(FileSystem& fs, const std::string& folder, JobControl& job);

// Moves a regular file to another file system: copies contents, permissions and modification
// time to a hidden name in the target's folder, flushes it, renames it to `to` without
// replacing anything, and only then removes `from`. On any failure or cancel `from` stays as
// it was and the copy is removed. EEXIST means `to` was taken meanwhile, EAGAIN that the
// source changed while it was copied.
int moveAcross(FileSystem& fs, const std::string& from, const std::string& to, JobControl& job);

// A name typed into a box that showed `shown` as text: when the text is left as shown, the
// original bytes, so a name that is not valid UTF-8 survives a box that displays it.
std::string bytesOfTyped(const std::string& typed, const std::string& shown);

class FileOperations {
public:
    struct Hooks {
        // LoadFolder and SelectEntry of the explorer.
        std::function<void(const std::string& folder, const std::string& select)> loadFolder =
            [](const std::string&, const std::string&) {};
        std::function<void(int index)> selectEntry = [](int) {};
        // NoticeBanner on the file list, and the modal message box.
        std::function<void(const std::string&)> notice = [](const std::string&) {};
        std::function<void(const std::string&)> messageBox = [](const std::string&) {};
        // The input box: caption, prompt, editable text; nothing when cancelled.
        std::function<std::optional<std::string>(const std::string&, const std::string&,
                                                 const std::string&)>
            ask = [](const std::string&, const std::string&, const std::string&) {
                return std::optional<std::string>();
            };
        // AddFile of the link store, and hiding the details panel after it.
        std::function<void(const std::string&)> addFile = [](const std::string&) {};
        std::function<void()> hideDetails = [] {};
        std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
        std::function<std::string(const std::string&)> translate = [](const std::string&) {
            return std::string();
        };
        // A long job began or ended; finished runs before the job's outcome is reported.
        std::function<void()> jobStarted = [] {};
        std::function<void()> jobFinished = [] {};
        // The settings line that sends the delete button to the trash.
        std::function<bool()> trashOn = [] { return false; };
        // Puts a deleted link's line back into links.txt; false when it could not (it says why).
        std::function<bool(const std::string&)> restoreLine = [](const std::string&) {
            return false;
        };
        // Turns an edited link's line (after) back into the line it was (before); false when
        // it could not (it says why).
        std::function<bool(const std::string& after, const std::string& before)> revertLine =
            [](const std::string&, const std::string&) { return false; };
    };

    static constexpr const char* kArmed = "You sure?";

    explicit FileOperations(
        FileSystem& fs = systemFileSystem(),
        std::unique_ptr<JobRunner> runner = std::make_unique<InlineJobRunner>());
    ~FileOperations();  // cancels a running job; waits a moment for it at most
    FileOperations(const FileOperations&) = delete;
    FileOperations& operator=(const FileOperations&) = delete;

    Hooks hooks;
    // Where the trash moves go; the program's home trash unless a test points it elsewhere.
    Trash trash;
    // The steps undo() takes back, latest last.
    UndoLog undoLog;

    // RenameEntry: FilesSelectedDir + the rename box's text. renameUnchanged decides the box's
    // colour after each key.
    void renameEntry(const FilesView& v, const std::string& boxText);
    bool renameUnchanged(const FilesView& v, const std::string& boxText) const;
    // MoveEntry (Alt+Z): asks for the destination folder.
    void moveEntry(const FilesView& v);
    // Alt+Y: asks for a folder as the move does and copies the selected file, link or folder
    // into it on a worker (copy_job.h); defined with the copy.
    void copyEntry(const FilesView& v);
    // DeleteEntry: the delete button's caption is its state; returns the caption after the click.
    // With the trash on, an unarmed click moves to the trash; when the trash cannot take the
    // entry the click says why and arms the button for a delete for good, unless
    // permanentAllowed is false (a folder too large to delete here).
    std::string deleteEntry(const FilesView& v, const std::string& caption,
                            bool permanentAllowed = true);
    // Moves the selection to the trash, lists the folder again and remembers the step. False
    // when the trash cannot take it (why says why; nothing changed).
    bool trashEntry(const FilesView& v, std::string& why);
    // Asks for a new name, showing the current one, and renames as the rename box does.
    void renameByPrompt(const FilesView& v);
    // Takes back the latest step of undoLog: a file step here, a link through restoreLine or
    // revertLine.
    void undo();
    void addToBookmarks(const FilesView& v);
    void digest(const FilesView& v);
    void newFile(const FilesView& v);
    void newFolder(const FilesView& v);

    // While a long job runs every operation above does nothing.
    bool busy() const { return job_ != nullptr; }
    // Stops the running job. One that does not stop within a moment (held in a system call)
    // is left behind to end by itself, reported as cancelled, and the operations are free.
    void cancel();
    // The line the window shows while a job runs: bytes of the total, or entries removed.
    std::string progressText() const;

    // EntrySize: −2 nothing there, −1 a folder, else the size in bytes (links answer for
    // their target).
    int64_t entrySize(const std::string& path) const;

private:
    enum class JobKind { Digest, Delete, Move, Copy };

    // Runs work on the runner with this operation's JobControl and hands its outcome to
    // finish, on this thread, once the job's end is told to the window.
    template <class R>
    void startJob(JobKind kind, std::function<R(JobControl&)> work, std::function<void(R)> finish) {
        std::shared_ptr<JobControl> control = beginJob(kind);
        runner_->start<R>([control, work = std::move(work)] { return work(*control); },
                          [this, finish = std::move(finish)](R outcome) {
                              endJob();
                              finish(std::move(outcome));
                          });
    }
    // A new JobControl, shared with the worker, which may outlive this object when it is left
    // behind.
    std::shared_ptr<JobControl> beginJob(JobKind kind);
    void endJob();
    void moved(const FilesView& v, const std::string& target);
    // Records a step whose entry is now at `to`, as it is now.
    void remember(UndoStep::Kind kind, const std::string& from, const std::string& to);

    FileSystem& fs_;
    std::shared_ptr<JobControl> job_;
    JobKind kind_ = JobKind::Digest;
    std::function<void()> onAbandon_;    // the cancelled outcome of a job left behind
    std::unique_ptr<JobRunner> runner_;  // last: destroyed first
};
