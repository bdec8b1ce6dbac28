#include "explorer/trash.h"

#include "base/message.h"
#include "text/byte_codes.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "base/path_parts.h"

namespace {

// A name in a folder is at most this many bytes on every file system we meet.
constexpr size_t kNameMax = 255;
constexpr std::string_view kInfoSuffix = ".trashinfo";
// Past this many entries of one name the trash is not the place to look for the next free one.
constexpr int kMaxClashes = 10000;

std::string join(const std::string& folder, std::string_view name) {
    std::string p = folder == "/" ? std::string() : folder;
    p += '/';
    p += name;
    return p;
}

std::string parentOf(const std::string& p) {
    const std::string_view f = pathparts::folderOf(p);
    return f.empty() ? std::string("/") : std::string(f);
}

std::string reasonOf(int err) { return fileErrorText(err); }

// name shortened so that name + suffix + ".trashinfo" fits in one file name; a cut never
// splits a UTF-8 sequence, so a readable name stays readable.
std::string fitted(std::string_view name, std::string_view suffix) {
    const size_t room = kNameMax - kInfoSuffix.size() - suffix.size();
    if (name.size() <= room) return std::string(name) + std::string(suffix);
    size_t cut = room;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    if (cut == 0) cut = room;
    return std::string(name.substr(0, cut)) + std::string(suffix);
}

}  // namespace

std::string trashPathField(std::string_view path) {
    std::string out;
    text::appendPercentEncoded(path, out);
    return out;
}

std::string trashInfoText(std::string_view pathField, const QDateTime& deleted) {
    return "[Trash Info]\nPath=" + std::string(pathField) +
           "\nDeletionDate=" + deleted.toString("yyyy-MM-dd'T'hh:mm:ss").toStdString() + "\n";
}

std::string homeTrashFolder() {
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data && data[0] == '/') return join(data, "Trash");
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return join(join(home, ".local/share"), "Trash");
    return {};
}

Trash::Trash(FileSystem& fs, std::string homeTrash, uint32_t uid)
    : fs_(fs), home_(std::move(homeTrash)), uid_(uid) {}

// A trash folder that is there is used only when it is a real folder (a link could send the
// user's files anywhere) and, for the shared places, the user's own.
int Trash::ensureFolder(const std::string& path, bool checkOwner) {
    EntryStat st;
    int e = fs_.stat(path, st, Follow::NoLinks);
    if (e == ENOENT) {
        e = fs_.makePrivateFolder(path);
        if (e != EEXIST) return e;                // made, or cannot be
        e = fs_.stat(path, st, Follow::NoLinks);  // another program made it meanwhile
    }
    if (e) return e;
    if (st.isLink) return ELOOP;
    if (!st.isFolder) return ENOTDIR;
    if (checkOwner && st.owner != uid_) return EPERM;
    return 0;
}

int Trash::ensureInside(const std::string& trash) {
    if (const int e = ensureFolder(join(trash, "files"), false)) return e;
    return ensureFolder(join(trash, "info"), false);
}

// The home trash and any folder above it that is missing, each made private.
int Trash::ensureHomeTrash() {
    EntryStat st;
    if (fs_.stat(home_, st, Follow::Links) == 0) {
        if (!st.isFolder) return ENOTDIR;
        return ensureInside(home_);
    }
    std::vector<std::string> missing;
    for (std::string p = home_; p != "/";) {
        if (fs_.stat(p, st, Follow::Links) == 0) break;
        missing.push_back(p);
        p = parentOf(p);
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        const int e = fs_.makePrivateFolder(*it);
        if (e && e != EEXIST) return e;
    }
    return ensureInside(home_);
}

// The highest folder above realFolder (itself included) still on device.
std::string Trash::mountPointOf(const std::string& realFolder, uint64_t device) {
    std::string top = realFolder;
    while (top != "/") {
        const std::string up = parentOf(top);
        EntryStat st;
        if (fs_.stat(up, st, Follow::Links) != 0 || st.device != device) break;
        top = up;
    }
    return top;
}

TrashPlace Trash::placeFor(const std::string& path) {
    TrashPlace p;
    auto refuse = [&p](int err, std::string why) {
        p.err = err;
        p.why = std::move(why);
        return p;
    };
    const std::string_view name = pathparts::nameOf(path);
    if (name.empty() || name == "." || name == "..")
        return refuse(EINVAL, msg("trash-not-entry", "not an entry"));
    EntryStat entry;
    if (const int e = fs_.stat(path, entry, Follow::NoLinks)) return refuse(e, reasonOf(e));
    std::string folder;
    if (const int e = fs_.realPath(parentOf(path), folder)) return refuse(e, reasonOf(e));
    p.entry = join(folder, name);

    EntryStat here;
    if (const int e = fs_.stat(folder, here, Follow::Links)) return refuse(e, reasonOf(e));
    // A mounted file system renames nowhere: its mount point is no entry to move.
    if (here.device != entry.device)
        return refuse(EBUSY, msg("trash-mount-point", "it is a mount point"));

    // The home trash, when the entry shares its file system. Where the home trash does not
    // exist yet, its nearest existing folder tells the file system.
    std::string homeNote;
    if (!home_.empty()) {
        std::string probe = home_;
        EntryStat st;
        while (fs_.stat(probe, st, Follow::Links) != 0 && probe != "/") probe = parentOf(probe);
        std::string realHome;
        if (fs_.realPath(probe, realHome) == 0) {
            const std::string trashReal = probe == home_ ? realHome : std::string();
            if (!trashReal.empty() &&
                (p.entry == trashReal || trashReal.starts_with(p.entry + "/")))
                return refuse(EINVAL, msg("trash-into-itself", "the trash cannot go into itself"));
            if (!trashReal.empty() && folder.starts_with(trashReal + "/"))
                return refuse(EINVAL, msg("trash-already", "it is in the trash already"));
        }
        if (st.device == entry.device) {
            if (const int e = ensureHomeTrash())
                return refuse(e, msg("trash-cannot-make", "cannot make the trash {path}: {reason}",
                                     {{"path", home_}, {"reason", reasonOf(e)}}));
            p.folder = home_;
            return p;
        }
    } else {
        homeNote = msg("trash-no-home", "no home folder; ");
    }

    // Elsewhere the file system keeps its own trash at its top.
    p.topdir = mountPointOf(folder, entry.device);
    const std::string uid = std::to_string(uid_);
    const std::string shared = join(p.topdir, ".Trash");
    EntryStat st;
    if (fs_.stat(shared, st, Follow::NoLinks) == 0 && st.isFolder && !st.isLink &&
        (st.mode & S_ISVTX)) {
        const std::string mine = join(shared, uid);
        if (ensureFolder(mine, true) == 0 && ensureInside(mine) == 0) {
            p.folder = mine;
            return p;
        }
    }
    const std::string own = join(p.topdir, ".Trash-" + uid);
    int e = ensureFolder(own, true);
    if (!e) e = ensureInside(own);
    if (e)
        return refuse(
            e, homeNote + msg("trash-none-here", "no trash on this file system: {path}: {reason}",
                              {{"path", own}, {"reason", reasonOf(e)}}));
    p.folder = own;
    return p;
}

Trashed Trash::moveToTrash(const std::string& path, const QDateTime& now) {
    Trashed t;
    const TrashPlace place = placeFor(path);
    if (place.err) {
        t.err = place.err;
        t.why = place.why;
        return t;
    }
    t.folder = place.folder;
    std::string_view shown = place.entry;
    if (!place.topdir.empty()) {
        // Relative to the top, so the trash still points right when the stick is mounted
        // elsewhere.
        shown.remove_prefix(place.topdir == "/" ? 1 : place.topdir.size() + 1);
    }
    const std::string text = trashInfoText(trashPathField(shown), now);
    const std::string_view name = pathparts::nameOf(path);
    const std::string files = join(place.folder, "files");
    const std::string infos = join(place.folder, "info");

    for (int n = 1; n <= kMaxClashes; ++n) {
        const std::string trashName =
            fitted(name, n == 1 ? std::string() : "." + std::to_string(n));
        const std::string info = join(infos, trashName + std::string(kInfoSuffix));
        int fd = -1;
        int e = fs_.createFile(info, 0600, fd);
        if (e == EEXIST) continue;
        if (e) {
            t.err = e;
            t.why = msg("trash-cannot-write", "cannot write {path}: {reason}",
                        {{"path", info}, {"reason", reasonOf(e)}});
            return t;
        }
        e = fs_.writeAll(fd, text.data(), text.size());
        const int closed = fs_.closeFile(fd);
        if (!e) e = closed;
        if (e) {
            fs_.removeFile(info);
            t.err = e;
            t.why = msg("trash-cannot-write", "cannot write {path}: {reason}",
                        {{"path", info}, {"reason", reasonOf(e)}});
            return t;
        }
        const std::string file = join(files, trashName);
        e = fs_.renameNoReplace(path, file);
        if (e == 0) {
            t.file = file;
            t.info = info;
            return t;
        }
        // The info file is ours and says nothing true without its entry.
        fs_.removeFile(info);
        if (e == EEXIST) continue;  // a file there without its info: the next name
        t.err = e;
        t.why = reasonOf(e);
        return t;
    }
    t.err = EEXIST;
    t.why = msg("trash-too-many", "too many entries of that name in the trash");
    return t;
}
