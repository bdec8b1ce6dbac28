#pragma once

#include <QDateTime>
#include <cstdint>
#include <string>
#include <string_view>

#include "io/file_system.h"

// The desktop trash as the freedesktop.org desktops share it, so a file moved there shows in
// every other program's trash and can be put back from there too.
//
// An entry on the file system of the home trash goes to $XDG_DATA_HOME/Trash (by default
// ~/.local/share/Trash); an entry elsewhere stays on its own file system, in
// $topdir/.Trash/$uid (only where an administrator made .Trash a real sticky folder) or in
// $topdir/.Trash-$uid, $topdir being the mount point. A trash move is always one rename: a
// folder goes whole, whatever its size, and nothing is ever copied.
//
// Order matters for a crash at any point: info/NAME.trashinfo is created first (O_EXCL, so
// two programs never share a NAME), and only then is the entry renamed to files/NAME without
// replacing anything. A failed rename takes its info file back. Everything goes through the
// FileSystem seam, names stay bytes.

// The Path= value: every byte but letters, digits and "-._~/" as %XX.
std::string trashPathField(std::string_view path);
// The whole .trashinfo text for a Path= value and the local time of the deletion.
std::string trashInfoText(std::string_view pathField, const QDateTime& deleted);

// $XDG_DATA_HOME/Trash when that variable holds an absolute path, else
// $HOME/.local/share/Trash; empty when neither is known.
std::string homeTrashFolder();

// The trash an entry goes to, made ready (folders created as needed).
struct TrashPlace {
    int err = 0;  // not 0: no trash can take the entry; why says so
    std::string why;
    std::string folder;  // holds files/ and info/
    std::string topdir;  // empty for the home trash, else the mount point Path= is relative to
    std::string entry;   // the entry's absolute path, its folder's links resolved
};

struct Trashed {
    int err = 0;  // not 0: nothing moved and no info file left; why says so
    std::string why;
    std::string file;    // where the entry is now: folder/files/NAME
    std::string info;    // folder/info/NAME.trashinfo
    std::string folder;  // the trash folder
};

class Trash {
public:
    // homeTrash: where the home trash is (homeTrashFolder() in the program, a temporary
    // folder in tests); uid: the user the per-user trash folders are named and checked for.
    Trash(FileSystem& fs, std::string homeTrash, uint32_t uid);

    TrashPlace placeFor(const std::string& path);
    Trashed moveToTrash(const std::string& path, const QDateTime& now);

    const std::string& homeTrash() const { return home_; }
    void setHomeTrash(std::string folder) { home_ = std::move(folder); }

private:
    int ensureFolder(const std::string& path, bool checkOwner);
    int ensureHomeTrash();
    int ensureInside(const std::string& trash);
    std::string mountPointOf(const std::string& realFolder, uint64_t device);

    FileSystem& fs_;
    std::string home_;
    uint32_t uid_;
};
