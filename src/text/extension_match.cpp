/*
 * Tests file extensions by upper-casing them and looking for a table entry anywhere inside. The
 * image test uses a shared table that can be replaced at run time: a settings value is parsed into
 * a new table, which is swapped in under a mutex.
 */
#include "text/extension_match.h"

#include <memory>
#include <mutex>
#include <string>

#include "text/text.h"

namespace {

using Table = std::vector<std::string>;

std::mutex gImageMutex;
std::shared_ptr<const Table> gImageTable;

std::shared_ptr<const Table> imageTable() {
    std::lock_guard lock(gImageMutex);
    if (!gImageTable) gImageTable = std::make_shared<const Table>(imageExtensionsFrom({}));
    // The pointer is copied under the lock and keeps this table alive for the caller's search,
    // even if another thread swaps in a new one meanwhile.
    return gImageTable;
}

}  // namespace

bool matchesExtension(std::string_view extension, ExtTable table) {
    // The table entries are stored upper-case already; only the extension needs folding.
    const std::string upper = text::toUpper(extension);
    for (std::string_view entry : table)
        if (upper.find(entry) != std::string::npos) return true;
    return false;
}

bool matchesImageExtension(std::string_view extension) {
    if (extension.empty()) return false;
    const std::string upper = text::toUpper(extension);
    const std::shared_ptr<const Table> table = imageTable();
    for (const std::string& entry : *table)
        if (upper.find(entry) != std::string::npos) return true;
    return false;
}

std::vector<std::string> imageExtensionsFrom(std::string_view value) {
    std::vector<std::string> out;
    size_t at = 0;
    while (at < value.size()) {
        const size_t end = value.find_first_of(" ,\t", at);
        const std::string_view entry =
            value.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
        // "jpg, png" gives an empty piece between comma and space; stored, it would be found in
        // every extension.
        if (!entry.empty()) out.push_back(text::toUpper(entry));
        if (end == std::string_view::npos) break;
        at = end + 1;
    }
    if (out.empty()) out.assign(ImageExts.begin(), ImageExts.end());
    return out;
}

void useImageExtensions(std::string_view value) {
    // Parsed before locking, so readers wait only for the pointer swap.
    auto table = std::make_shared<const Table>(imageExtensionsFrom(value));
    std::lock_guard lock(gImageMutex);
    gImageTable = std::move(table);
}
