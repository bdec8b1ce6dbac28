/*
 * Deletes a leftover temporary file only when every test passes; a failed call counts as a no.
 */
#include "io/own_temp_files.h"

#include <sys/stat.h>

bool removeIfStaleTemp(FileSystem& fs, const std::string& folder, std::string_view name,
                       int64_t nowSeconds, uint32_t user) {
    if (!isOwnTempName(name)) return false;
    const std::string path = folder + std::string(name);
    EntryStat st;
    if (fs.stat(path, st, Follow::NoLinks) != 0 || !S_ISREG(st.mode)) return false;
    // ctime is used since programs can set mtime back freely.
    if (st.owner != user || nowSeconds - st.ctime <= kStaleTempSeconds) return false;
    return fs.removeFile(path) == 0;
}
