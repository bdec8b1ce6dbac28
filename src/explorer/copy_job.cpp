/*
 * Copies one file, link or folder tree into another folder so that it gets its real name only once
 * complete. copyInto checks source and target, lists a folder's entries, builds the copy under a
 * temporary name beside the target and finally renames it; after an error or a cancel it removes
 * what was built. Copier does the listing and the file contents, sharing the job's progress and
 * cancel state and the outcome with copyInto. copyEntry asks for the destination, starts the job
 * and words its outcome.
 */
#include "explorer/copy_job.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <vector>

#include "base/message.h"
#include "base/path_parts.h"
#include "explorer/file_operations.h"
#include "explorer/size_text.h"
#include "io/own_temp_files.h"

namespace {

// The closing "/" keeps copyInto's prefix test to whole names: for the source "/a/b", the
// destination "/a/b/c/" starts with "/a/b/" and is refused, while "/a/bc/" does not.
std::string withSeparator(std::string_view folder) {
    return std::string(pathparts::withoutTrailingSeparator(folder)) + '/';
}

// Goes by identity, size and modification time, without reading a byte; a change of permissions
// alone does not count.
bool sameContents(const EntryStat& a, const EntryStat& b) {
    return a.device == b.device && a.inode == b.inode && a.size == b.size && a.mtime == b.mtime &&
           a.mtimeNsec == b.mtimeNsec;
}

// One entry below the folder copied, parents before their children.
struct Item {
    std::string rel;  // below the copied folder, "/"-separated
    EntryStat st;
};

class Copier {
public:
    Copier(FileSystem& fs, JobControl& job, CopyOutcome& out) : fs_(fs), job_(job), out_(out) {}

    // Every entry below folder, without following links; total gets the files' bytes.
    int plan(const std::string& folder, std::vector<Item>& items) {
        struct Lister : FolderSink {
            std::vector<Item> found;
            const JobControl* job;
            void entry(std::string_view name, const EntryStat& st) override {
                found.push_back({std::string(name), st});
            }
            bool wantsMore() const override { return !job->cancelled(); }
        };
        // The empty path stands for folder itself. An entry joins items before its own contents
        // are listed: first "b", then reading "b" gives "b/c". copyInto relies on this order,
        // since a folder must exist before anything is made in it.
        std::vector<std::string> pending{""};
        while (!pending.empty()) {
            if (job_.cancelled()) return ECANCELED;
            const std::string rel = std::move(pending.back());
            pending.pop_back();
            Lister list;
            list.job = &job_;
            const std::string path = rel.empty() ? folder : folder + "/" + rel;
            if (const int e = fs_.readFolder(path, list, Follow::NoLinks)) return fail(e, path);
            for (Item& it : list.found) {
                it.rel = rel.empty() ? it.rel : rel + "/" + it.rel;
                // A link to a folder is copied, not entered, so a link that points back up cannot
                // make the walk endless.
                if (it.st.isFolder && !it.st.isLink) pending.push_back(it.rel);
                if (!it.st.isLink && S_ISREG(it.st.mode)) job_.total += it.st.size;
                items.push_back(std::move(it));
            }
        }
        return 0;
    }

    // Contents, permissions and time of the regular file from into the new file at fd.
    int file(const std::string& from, const EntryStat& seen, int out) {
        // The caller keeps out and closes it; in is closed here on every path once it has been
        // opened.
        int in = -1;
        if (const int e = fs_.openRead(from, in)) return fail(e, from);
        EntryStat before;
        int e = fs_.statAt(in, "", before);
        if (!e) e = contents(in, out);
        EntryStat after;
        // Both stats come from the open descriptor, so they describe the file being read even if
        // its name passes to another. A file listed as inode 7 but opened as inode 9, or one that
        // grows from 10 to 12 bytes during the copy, ends as EAGAIN.
        if (!e && (e = fs_.statAt(in, "", after)) == 0 &&
            (!sameContents(before, after) || before.inode != seen.inode))
            e = EAGAIN;
        fs_.closeFile(in);
        if (!e) e = fs_.keepAttributes(out, before);
        return e ? fail(e, from) : 0;
    }

    // The first path recorded is the one reported, and a cancel records none. The code is passed
    // through, so callers can return or assign the result directly.
    int fail(int e, const std::string& where) {
        if (out_.where.empty() && e != ECANCELED) out_.where = where;
        return e;
    }

private:
    int contents(int in, int out) {
        bool kernel = true;
        for (bool first = true;; first = false) {
            if (job_.cancelled()) return ECANCELED;
            size_t got = 0;
            if (kernel) {
                const int e = fs_.copyRange(in, out, kCopyStep, got);
                // Only the first call may switch to reads and writes; once a range has been
                // copied, the same codes are real errors and end the copy.
                if (e && first && (e == EXDEV || e == EINVAL || e == ENOSYS || e == EOPNOTSUPP)) {
                    kernel = false;  // not offered here: by reads and writes
                    continue;
                }
                if (e) return e;
            } else {
                if (!buf_) buf_.reset(new char[kFileBlock]);
                if (const int e = fs_.readSome(in, buf_.get(), kFileBlock, got)) return e;
                if (got)
                    if (const int e = fs_.writeAll(out, buf_.get(), got)) return e;
            }
            if (got == 0) return 0;
            job_.add(static_cast<int64_t>(got));
            out_.bytes += static_cast<int64_t>(got);
        }
    }

    FileSystem& fs_;
    JobControl& job_;
    CopyOutcome& out_;
    std::unique_ptr<char[]> buf_;
};

// Removes what a failed copy built at temp; nothing else.
void removeBuilt(FileSystem& fs, const std::string& temp, bool folder) {
    if (!folder) {
        fs.removeFile(temp);
        return;
    }
    JobControl quiet;  // not the cancelled one: the cleanup must run to its end
    removeTree(fs, temp, quiet);
}

}  // namespace

CopyOutcome copyInto(FileSystem& fs, const std::string& from, const std::string& folder,
                     JobControl& job) {
    CopyOutcome out;
    Copier copier(fs, job, out);
    EntryStat src;
    if ((out.err = fs.stat(from, src, Follow::NoLinks))) {
        out.where = from;
        return out;
    }
    const std::string name(pathparts::nameOf(from));
    const std::string into = withSeparator(folder);
    out.target = into + name;
    EntryStat there;
    // Links are not followed, so a dangling link counts as present too. This check spares the work
    // early, but the rename at the end decides. where stays empty, which copyEntry words as an
    // existing file.
    if (fs.stat(out.target, there, Follow::NoLinks) == 0) {
        out.err = EEXIST;
        return out;
    }
    const bool isFolder = src.isFolder && !src.isLink;
    const bool isFile = !src.isLink && S_ISREG(src.mode);
    if (!isFolder && !isFile && !src.isLink) {
        out.err = kNotRegularFile;  // a pipe, a socket or a device has nothing to copy
        return out;
    }
    // Into itself would copy its own copy.
    if (isFolder && (into == withSeparator(from) || into.starts_with(withSeparator(from)))) {
        // With where left empty, copyEntry words this code as a folder copied into itself.
        out.err = EINVAL;
        return out;
    }

    std::vector<Item> items;
    if (isFolder) {
        // Listed before anything is created, so job.total is known before the first byte is copied
        // and a failed listing leaves nothing to remove.
        if ((out.err = copier.plan(from, items))) return out;
    } else if (isFile) {
        job.total = src.size;
    }

    // The copy is built under a hidden name of ours, free of any clash.
    std::string temp;
    int fd = -1;
    int e = EEXIST;
    for (int n = 0; n < 100 && e == EEXIST; ++n) {
        // Built inside the destination folder, so the final rename stays within one folder. Only a
        // taken name leads on to the next n; success or another error ends the loop.
        temp = into + ownTempName(name, ::getpid(), static_cast<uint64_t>(n));
        if (isFolder) {
            e = fs.makeFolder(temp);
        } else if (isFile) {
            // Open to the owner alone until keepAttributes passes on the source's permissions.
            e = fs.createFile(temp, 0600, fd);
        } else {
            std::string target;
            // The link's text is copied as it stands, so a relative link is resolved from its new
            // place. Nothing has been created when reading it fails, hence the direct return.
            if ((e = fs.readLink(from, target))) {
                out.err = copier.fail(e, from);
                return out;
            }
            e = fs.makeLink(target, temp, src);
        }
    }
    if (e) {
        // After 100 taken names e is still EEXIST; recording the folder keeps copyEntry from
        // reporting that as an existing target.
        out.err = copier.fail(e, folder);
        return out;
    }

    if (isFile) {
        e = copier.file(from, src, fd);
        // Closing can report a write that failed late, so its result counts unless an earlier
        // error already does.
        const int closed = fs.closeFile(fd);
        if (!e && closed) e = copier.fail(closed, from);
    } else if (isFolder) {
        const std::string base = withSeparator(from);
        const std::string built = temp + '/';
        std::vector<const Item*> folders;
        for (const Item& it : items) {
            if (job.cancelled()) {
                e = ECANCELED;
                break;
            }
            const std::string source = base + it.rel, copy = built + it.rel;
            if (it.st.isLink) {
                std::string target;
                e = fs.readLink(source, target);
                if (!e) e = fs.makeLink(target, copy, it.st);
                if (e) e = copier.fail(e, source);
            } else if (it.st.isFolder) {
                if ((e = fs.makeFolder(copy))) e = copier.fail(e, source);
                folders.push_back(&it);
            } else if (S_ISREG(it.st.mode)) {
                int f = -1;
                if ((e = fs.createFile(copy, 0600, f))) {
                    e = copier.fail(e, source);
                } else {
                    e = copier.file(source, it.st, f);
                    const int closed = fs.closeFile(f);
                    if (!e && closed) e = copier.fail(closed, source);
                }
            } else {
                // Pipes, sockets and devices inside a folder are counted and passed over, whereas
                // one chosen by itself is refused above.
                ++out.skipped;
            }
            if (e) break;
        }
        // Folders get their permissions and times last, the deepest first: a read-only one
        // would refuse its contents, and every entry made in one changes its time.
        folders.push_back(nullptr);  // the copied folder itself
        for (auto it = folders.rbegin(); !e && it != folders.rend(); ++it) {
            const std::string path = *it ? built + (*it)->rel : temp;
            int dir = -1;
            if ((e = fs.openFolder(path, dir)) == 0) {
                e = fs.keepAttributes(dir, *it ? (*it)->st : src);
                fs.closeFolder(dir);
            }
            if (e) e = copier.fail(e, *it ? base + (*it)->rel : from);
        }
    }
    // The last look at the cancel state before the copy gets its real name; it catches a cancel
    // that came after the loop's own checks, or in a folder without entries.
    if (!e && job.cancelled()) e = ECANCELED;
    // A target that appeared since the first check is refused here instead of being overwritten.
    // where has to be empty for copyEntry to word this as an existing file.
    if (!e && (e = fs.renameNoReplace(temp, out.target)) == EEXIST) out.where.clear();
    if (e) {
        removeBuilt(fs, temp, isFolder);
        out.err = e;
        out.bytes = 0;
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// Alt+Y

void FileOperations::copyEntry(const FilesView& v) {
    if (busy()) return;
    EntryStat st;
    // An empty listing selects the listed folder itself, which copies like any folder.
    if (v.selected.empty() || fs_.stat(v.selected, st, Follow::NoLinks) != 0) return;
    const std::string name(pathparts::nameOf(v.selected));
    // Proposes the folder above the one that holds the entry: "/a" for "/a/b/c.txt", and the root
    // for "/b/c.txt". The entry's own folder would fail at once, because the target would be the
    // entry itself.
    std::string suggested(pathparts::folderOf(pathparts::folderOf(v.selected)));
    if (suggested.empty()) suggested = "/";
    const std::optional<std::string> answer = hooks.ask(name, "", suggested);
    if (!answer) return;
    const std::string dest = bytesOfTyped(*answer, suggested);
    if (entrySize(dest) != -1) {
        hooks.notice(msg("not-a-folder", " Not a folder: {path}", {{"path", dest}}));
        return;
    }
    // Both callbacks hold their own copies of the paths and the view, so they do not depend on the
    // caller's v. They reach fs_ and this by pointer, so this object must outlive the job.
    startJob<CopyOutcome>(
        JobKind::Copy,
        [fs = &fs_, from = v.selected, dest](JobControl& job) {
            return copyInto(*fs, from, dest, job);
        },
        [this, v](const CopyOutcome& r) {
            if (r.err == ECANCELED) {
                hooks.notice(msg("copy-stopped", " Copy stopped; nothing was left behind."));
                return;
            }
            if (r.err == EEXIST && r.where.empty()) {
                hooks.notice(msg("file-exists", " File already exists."));
                return;
            }
            if (r.err) {
                const std::string why =
                    r.err == EAGAIN
                        ? msg("changed-while-copied", "the file changed while it was copied")
                    : r.err == EINVAL && r.where.empty()
                        ? msg("copy-into-itself", "a folder cannot be copied into itself")
                        : fileErrorText(r.err);
                std::string text =
                    msg("error-copying", "Error copying: {reason}", {{"reason", why}});
                if (!r.where.empty()) text += "\n\n" + r.where;
                hooks.messageBox(text);
                return;
            }
            // The copy may have landed in the folder on show.
            hooks.loadFolder(v.folder, v.selected);
            const std::string name(pathparts::nameOf(r.target));
            if (r.skipped)
                hooks.notice(msg("copied-skipped",
                                 " Copied: {name}   /   {size}   /   {skipped} pipes, sockets or "
                                 "devices left out",
                                 {{"name", name},
                                  {"size", sizeText(r.bytes)},
                                  {"skipped", std::to_string(r.skipped)}}));
            else
                hooks.notice(msg("copied", " Copied: {name}   /   {size}",
                                 {{"name", name}, {"size", sizeText(r.bytes)}}));
        });
}
