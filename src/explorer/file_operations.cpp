#include "explorer/file_operations.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QByteArrayView>
#include <QCryptographicHash>
#include <QString>
#include <cerrno>
#include <cstring>
#include <vector>

#include "base/message.h"
#include "base/path_parts.h"
#include "explorer/size_text.h"
#include "io/own_temp_files.h"

namespace {

std::string cannotRename() { return msg("cannot-rename", "Cannot rename"); }
std::string fileExists() { return msg("file-exists", " File already exists."); }
// A new file holds one line, so it opens in an editor ready to be overwritten.
constexpr char kNewFileText[] = "123456789\n";

std::string folderPart(const std::string& p) { return std::string(pathparts::folderOf(p)); }
std::string lastComponent(const std::string& p) { return std::string(pathparts::nameOf(p)); }
// The root is "" as a listed folder and "/" as a prefix.
std::string withSeparator(const std::string& folder) {
    return std::string(pathparts::withoutTrailingSeparator(folder)) + '/';
}

std::string reason(int err) { return fileErrorText(err); }
// A failure's message with the system's reason after it.
std::string movingFailed(const std::string& why) {
    return msg("error-moving-file", "Error moving file: {reason}", {{"reason", why}});
}

std::unique_ptr<char[]> blockBuffer() { return std::unique_ptr<char[]>(new char[kFileBlock]); }

bool exists(FileSystem& fs, const std::string& path) {
    EntryStat st;
    return fs.stat(path, st, Follow::NoLinks) == 0;
}

// The same file, unchanged since it was first looked at.
bool sameFile(const EntryStat& a, const EntryStat& b) {
    return a.device == b.device && a.inode == b.inode && a.size == b.size && a.mtime == b.mtime &&
           a.mtimeNsec == b.mtimeNsec;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The long work

Digest md5File(FileSystem& fs, const std::string& path, JobControl& job) {
    Digest d;
    int fd = -1;
    if ((d.err = fs.openRead(path, fd))) return d;
    EntryStat before;
    if ((d.err = fs.statAt(fd, "", before))) {
        fs.closeFile(fd);
        return d;
    }
    job.total = before.size;
    // Large reads: with small ones the system calls, not the digest, would set the pace.
    const auto buf = blockBuffer();
    QCryptographicHash hash(QCryptographicHash::Md5);
    for (;;) {
        if (job.cancelled()) {
            d.err = ECANCELED;
            break;
        }
        size_t got = 0;
        if ((d.err = fs.readSome(fd, buf.get(), kFileBlock, got)) || got == 0) break;
        hash.addData(QByteArrayView(buf.get(), static_cast<qsizetype>(got)));
        job.add(static_cast<int64_t>(got));
    }
    // A file written to while it was read, or replaced under its name, has no one digest.
    EntryStat after, named;
    if (!d.err && (fs.statAt(fd, "", after) != 0 || !sameFile(before, after) ||
                   fs.stat(path, named, Follow::Links) != 0 || !sameFile(before, named)))
        d.changed = true;
    fs.closeFile(fd);  // read only: nothing to lose at close
    if (!d.err && !d.changed) d.hex = hash.result().toHex().toStdString();
    return d;
}

int removeTree(FileSystem& fs, const std::string& root, JobControl& job) {
    // Everything below root goes by open folders: each entry is listed, removed and entered
    // relative to the folder that holds it, never by a path that could meanwhile lead through
    // a link somewhere else. Only the folder in hand is held open, so a tree deeper than the
    // longest path (or than the open files allowed) goes too.
    struct Sub {
        std::string name;
        uint64_t device = 0, inode = 0;
    };
    struct Lister : FolderSink {
        std::vector<std::string> files;
        std::vector<Sub> folders;
        void entry(std::string_view name, const EntryStat& st) override {
            if (st.isFolder && !st.isLink)
                folders.push_back({std::string(name), st.device, st.inode});
            else
                files.emplace_back(name);
        }
    };
    struct Frame {
        int fd;
        Sub self;
        std::vector<Sub> subs{};
        size_t next = 0;
        bool listed = false;
    };
    auto same = [](const EntryStat& st, const Sub& s) {
        return st.isFolder && !st.isLink && st.device == s.device && st.inode == s.inode;
    };

    int parent = -1;
    if (const int e = fs.openFolder(folderPart(root), parent)) return e;
    std::vector<Frame> stack;
    auto fail = [&](int e) {
        for (const Frame& f : stack) fs.closeFolder(f.fd);
        fs.closeFolder(parent);
        return e;
    };
    {
        Sub self{lastComponent(root)};
        EntryStat st;
        if (const int e = fs.statAt(parent, self.name, st)) return fail(e);
        if (!st.isFolder || st.isLink) return fail(ENOTDIR);
        self.device = st.device;
        self.inode = st.inode;
        int fd = -1;
        if (const int e = fs.openFolderAt(parent, self.name, Follow::NoLinks, fd)) return fail(e);
        stack.push_back({fd, std::move(self)});
    }
    // The folder opened must be the one looked at: the same device and inode.
    auto check = [&](int fd, const Sub& expected) {
        EntryStat st;
        if (const int e = fs.statAt(fd, "", st)) return e;
        return same(st, expected) ? 0 : ESTALE;
    };
    if (const int e = check(stack.back().fd, stack.back().self)) return fail(e);

    while (!stack.empty()) {
        if (job.cancelled()) return fail(ECANCELED);
        Frame& top = stack.back();
        if (!top.listed) {
            top.listed = true;
            Lister list;
            if (const int e = fs.readFolderAt(top.fd, list, Follow::NoLinks)) return fail(e);
            for (const std::string& name : list.files) {
                if (job.cancelled()) return fail(ECANCELED);
                if (const int e = fs.removeAt(top.fd, name, false)) return fail(e);
                job.add(1);
            }
            top.subs = std::move(list.folders);
            continue;
        }
        if (top.next < top.subs.size()) {
            const Sub& sub = top.subs[top.next++];
            int child = -1;
            if (const int e = fs.openFolderAt(top.fd, sub.name, Follow::NoLinks, child))
                return fail(e);
            if (const int e = check(child, sub)) {
                fs.closeFolder(child);
                return fail(e);
            }
            fs.closeFolder(top.fd);
            top.fd = -1;
            stack.push_back({child, sub});
            continue;
        }
        // Emptied: back up through "..", which must be the folder we came down from (one
        // moved elsewhere meanwhile would lead outside), and remove it from there.
        Frame done = std::move(top);
        stack.pop_back();
        int up = parent;
        if (!stack.empty()) {
            int e = fs.openFolderAt(done.fd, "..", Follow::NoLinks, up);
            if (!e && (e = check(up, stack.back().self))) fs.closeFolder(up);
            if (e) {
                fs.closeFolder(done.fd);
                return fail(e);
            }
            stack.back().fd = up;
        }
        fs.closeFolder(done.fd);
        if (const int e = fs.removeAt(up, done.self.name, true)) return fail(e);
        job.add(1);
    }
    fs.closeFolder(parent);
    return 0;
}

int moveAcross(FileSystem& fs, const std::string& from, const std::string& to, JobControl& job) {
    EntryStat src;
    if (const int e = fs.stat(from, src, Follow::NoLinks)) return e;
    // Only a regular file is copied: a link, a device or a pipe has no contents to carry.
    if (!S_ISREG(src.mode)) return EXDEV;
    job.total = src.size;

    // A hidden name of our own pattern beside the target (one left by a killed run goes at
    // the next listing of that folder), short enough whatever the file's name.
    const std::string folder = withSeparator(folderPart(to));
    std::string temp;
    int out = -1;
    int e = EEXIST;
    for (int n = 0; n < 100 && e == EEXIST; ++n) {
        temp = folder + ownTempName(lastComponent(to), ::getpid(), static_cast<uint64_t>(n));
        e = fs.createFile(temp, 0600, out);
    }
    if (e) return e;

    int in = -1;
    e = fs.openRead(from, in);
    if (!e) {
        const auto buf = blockBuffer();
        for (;;) {
            if (job.cancelled()) {
                e = ECANCELED;
                break;
            }
            size_t got = 0;
            if ((e = fs.readSome(in, buf.get(), kFileBlock, got)) || got == 0) break;
            if ((e = fs.writeAll(out, buf.get(), got))) break;
            job.add(static_cast<int64_t>(got));
        }
        fs.closeFile(in);
    }
    if (!e) e = fs.finishCopy(out, src);
    const int closed = fs.closeFile(out);
    if (!e) e = closed;
    // A source written to while it was copied would lose what came after the copy's read.
    EntryStat now;
    if (!e && (e = fs.stat(from, now, Follow::NoLinks)) == 0 && !sameFile(src, now)) e = EAGAIN;
    if (!e && job.cancelled()) e = ECANCELED;
    if (!e) e = fs.renameNoReplace(temp, to);
    if (e) {
        fs.removeFile(temp);
        return e;
    }
    if ((e = fs.removeFile(from))) {
        // The source cannot go: take the copy back, so the file is in one place only.
        fs.removeFile(to);
        return e;
    }
    return 0;
}

std::string bytesOfTyped(const std::string& typed, const std::string& shown) {
    const QByteArray asShown =
        QString::fromUtf8(shown.data(), static_cast<qsizetype>(shown.size())).toUtf8();
    return typed == std::string_view(asShown.constData(), static_cast<size_t>(asShown.size()))
               ? shown
               : typed;
}

// ---------------------------------------------------------------------------------------------
// The operations

FileOperations::FileOperations(FileSystem& fs, std::unique_ptr<JobRunner> runner)
    : trash(fs, homeTrashFolder(), static_cast<uint32_t>(::getuid())),
      fs_(fs),
      runner_(std::move(runner)) {}

FileOperations::~FileOperations() {
    // The runner, destroyed next, gives the work a moment and then leaves it behind.
    if (job_) job_->cancel = true;
}

int64_t FileOperations::entrySize(const std::string& path) const {
    EntryStat st;
    if (fs_.stat(path, st, Follow::Links) != 0) return -2;
    return st.isFolder ? -1 : st.size;
}

bool FileOperations::renameUnchanged(const FilesView& v, const std::string& boxText) const {
    return v.selectedDir + bytesOfTyped(boxText, lastComponent(v.selected)) == v.selected;
}

void FileOperations::renameEntry(const FilesView& v, const std::string& boxText) {
    if (busy()) return;
    const std::string target = v.selectedDir + bytesOfTyped(boxText, lastComponent(v.selected));
    if (target.empty() || target == v.selected || exists(fs_, target)) {
        hooks.notice(cannotRename());
        return;
    }
    // Never replaces: a file that appears at the target after the check above still wins.
    const int e = fs_.renameNoReplace(v.selected, target);
    if (e) {
        hooks.notice(e == EEXIST ? cannotRename()
                                 : msg("error-renaming-file", "Error renaming file: {reason}",
                                       {{"reason", reason(e)}}));
        return;
    }
    remember(UndoStep::Kind::Rename, v.selected, target);
    if (exists(fs_, target)) hooks.loadFolder(folderPart(target), target);
}

void FileOperations::moveEntry(const FilesView& v) {
    if (busy() || entrySize(v.selected) < 0) return;
    const std::string name = lastComponent(v.selected);
    std::string suggested = folderPart(folderPart(v.selected));
    if (suggested.empty()) suggested = "/";  // shown as the root, not as nothing
    const std::optional<std::string> answer = hooks.ask(name, "", suggested);
    if (!answer) return;
    const std::string dest = bytesOfTyped(*answer, suggested);
    if (entrySize(dest) != -1) return;
    const std::string target = withSeparator(dest) + name;
    const int64_t there = entrySize(target);
    if (there >= 0) {
        hooks.notice(fileExists());
        return;
    }
    if (there == -1) return;
    const int e = fs_.renameNoReplace(v.selected, target);
    if (e == 0) {
        moved(v, target);
    } else if (e == EEXIST) {
        hooks.notice(fileExists());
    } else if (e != EXDEV) {
        hooks.messageBox(movingFailed(reason(e)));
    } else {
        startJob<int>(
            JobKind::Move,
            [fs = &fs_, from = v.selected, target](JobControl& job) {
                return moveAcross(*fs, from, target, job);
            },
            [this, v, target](int result) {
                if (result == 0)
                    moved(v, target);
                else if (result == EEXIST)
                    hooks.notice(fileExists());
                else if (result == EAGAIN)
                    hooks.messageBox(movingFailed(
                        msg("changed-while-copied", "the file changed while it was copied")));
                else
                    hooks.messageBox(movingFailed(reason(result)));
            });
    }
}

void FileOperations::moved(const FilesView& v, const std::string& target) {
    remember(UndoStep::Kind::Move, v.selected, target);
    hooks.loadFolder(v.folder, "");
    hooks.notice(msg("moved", " Success: {name}   /   {size}",
                     {{"name", lastComponent(target)}, {"size", sizeText(entrySize(target))}}));
}

std::string FileOperations::deleteEntry(const FilesView& v, const std::string& caption,
                                        bool permanentAllowed) {
    if (busy()) return caption;
    if (caption != kArmed && hooks.trashOn()) {
        std::string why;
        if (trashEntry(v, why)) return hooks.translate("delete");
        if (why.empty()) return caption;  // nothing there
        if (!permanentAllowed) {
            hooks.notice(
                msg("cannot-trash", "Cannot move to the trash: {reason}", {{"reason", why}}));
            return caption;
        }
        hooks.notice(msg("cannot-trash-click-again",
                         "Cannot move to the trash: {reason}. Click again to delete for good.",
                         {{"reason", why}}));
        return kArmed;
    }
    if (caption != kArmed) return kArmed;
    EntryStat st;
    if (fs_.stat(v.selected, st, Follow::NoLinks) != 0) return caption;  // nothing there
    const int after = v.index - 1 > 0 ? v.index - 1 : 0;
    if (st.isFolder && !st.isLink) {
        // Stopped half way at the user's word: show what is left.
        onAbandon_ = [this, v] { hooks.loadFolder(v.folder, v.selected); };
        startJob<int>(
            JobKind::Delete,
            [fs = &fs_, path = v.selected](JobControl& job) { return removeTree(*fs, path, job); },
            [this, v, after](int result) {
                if (result == 0) {
                    hooks.loadFolder(v.folder, "");
                    hooks.selectEntry(after);
                } else if (result == ECANCELED) {
                    // Stopped half way at the user's word: show what is left.
                    hooks.loadFolder(v.folder, v.selected);
                } else {
                    hooks.messageBox(msg("error-deleting-folder",
                                         "Error deleting directory: {reason}",
                                         {{"reason", reason(result)}}));
                }
            });
        return caption;
    }
    // A file, or a link of any kind, which goes as a link.
    if (const int e = fs_.removeFile(v.selected)) {
        hooks.messageBox(
            msg("error-deleting-file", "Error deleting file: {reason}", {{"reason", reason(e)}}));
        return caption;
    }
    const std::string unarmed = hooks.translate("delete");
    hooks.loadFolder(v.folder, "");
    hooks.selectEntry(after);
    return unarmed;
}

void FileOperations::addToBookmarks(const FilesView& v) {
    if (busy()) return;
    hooks.addFile(v.selected);
    hooks.hideDetails();
}

void FileOperations::digest(const FilesView& v) {
    if (busy() || entrySize(v.selected) < 0) return;
    startJob<Digest>(
        JobKind::Digest,
        [fs = &fs_, path = v.selected](JobControl& job) { return md5File(*fs, path, job); },
        [this, path = v.selected](const Digest& result) {
            if (result.err == ECANCELED) return;  // the user stopped it: nothing to say
            hooks.messageBox(
                path + "\n\n" +
                (result.err
                     ? msg("cannot-read", "Cannot read: {reason}", {{"reason", reason(result.err)}})
                 : result.changed
                     ? msg("changed-while-read", "The file changed while it was read: no digest.")
                     : msg("md5", "MD5: {digest}", {{"digest", result.hex}})));
        });
}

void FileOperations::newFile(const FilesView& v) {
    if (busy()) return;
    const std::string suggested =
        "text-" + hooks.now().toString("yyyy.MM.dd - hh-mm-ss").toStdString();
    const std::optional<std::string> answer =
        hooks.ask("", msg("new-file-prompt", "New file:"), suggested);
    if (!answer) return;
    const std::string path = withSeparator(v.folder) + *answer + ".txt";
    int fd = -1;
    // Created only where nothing is: a second press within the same second keeps the first.
    int e = fs_.createFile(path, 0666, fd);
    if (e == EEXIST) {
        hooks.loadFolder(v.folder, path);
        hooks.notice(fileExists());
        return;
    }
    if (e) {
        hooks.notice(
            msg("cannot-create-file", "Cannot create file: {reason}", {{"reason", reason(e)}}));
        return;
    }
    e = fs_.writeAll(fd, kNewFileText, sizeof kNewFileText - 1);
    const int closed = fs_.closeFile(fd);
    if (!e) e = closed;
    if (e) {
        fs_.removeFile(path);  // ours, made a moment ago: no half-written file is left
        hooks.notice(
            msg("cannot-write-file", "Cannot write file: {reason}", {{"reason", reason(e)}}));
        return;
    }
    remember(UndoStep::Kind::NewFile, {}, path);
    hooks.loadFolder(v.folder, path);
}

void FileOperations::newFolder(const FilesView& v) {
    if (busy()) return;
    const std::optional<std::string> answer =
        hooks.ask("", msg("new-folder-prompt", "New folder:"), "Folder1");
    if (!answer) return;
    const std::string path = withSeparator(v.folder) + *answer;
    if (const int e = fs_.makeFolder(path)) {
        hooks.notice(msg("error-creating-folder", "Error creating directory: {reason}",
                         {{"reason", reason(e)}}));
        return;
    }
    remember(UndoStep::Kind::NewFolder, {}, path);
    hooks.loadFolder(v.folder, path);
}

// ---------------------------------------------------------------------------------------------
// Jobs

std::shared_ptr<JobControl> FileOperations::beginJob(JobKind kind) {
    job_ = std::make_shared<JobControl>();
    kind_ = kind;
    hooks.jobStarted();
    return job_;
}

void FileOperations::endJob() {
    job_.reset();
    onAbandon_ = nullptr;
    hooks.jobFinished();
}

void FileOperations::cancel() {
    if (!job_) return;
    job_->cancel = true;
    // A worker held in a system call (a pipe, a hung mount) does not see the cancel: after
    // a moment it is left to end by itself and the window is free for the next operation.
    if (runner_->settle(kWorkerMoment)) return;
    job_.reset();
    hooks.jobFinished();
    if (auto abandoned = std::move(onAbandon_)) abandoned();
    onAbandon_ = nullptr;
}

std::string FileOperations::progressText() const {
    if (!job_) return {};
    const int64_t done = job_->done;
    switch (kind_) {
        case JobKind::Digest:
            return msg("progress-md5", "   MD5: {done} of {total}   (Esc cancels)",
                       {{"done", sizeText(done)}, {"total", sizeText(job_->total)}});
        case JobKind::Move:
            return msg("progress-move", "   Moving: {done} of {total}   (Esc cancels)",
                       {{"done", sizeText(done)}, {"total", sizeText(job_->total)}});
        case JobKind::Delete:
            return msg("progress-delete", "   Deleting: {count} entries removed   (Esc cancels)",
                       {{"count", std::to_string(done)}});
        case JobKind::Copy:
            return msg("progress-copy", "   Copying: {done} of {total}   (Esc cancels)",
                       {{"done", sizeText(done)}, {"total", sizeText(job_->total)}});
    }
    return {};
}
