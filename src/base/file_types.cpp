#include "base/file_types.h"

#include <string>

#include "text/text.h"

bool matchesExtension(std::string_view extension, ExtTable table) {
    // The table entries are stored upper-case already; only the extension needs folding.
    const std::string upper = text::toUpper(extension);
    for (std::string_view entry : table)
        if (upper.find(entry) != std::string::npos) return true;
    return false;
}

Rgb fileTypeColor(std::string_view extension, const Settings& s) {
    if (matchesExtension(extension, AudioExts)) return s.colorAudio;
    if (matchesExtension(extension, ImageExts)) return s.colorImage;
    if (matchesExtension(extension, VideoExts)) return s.colorVideo;
    if (matchesExtension(extension, DocumentExts)) return s.colorDocument;
    if (matchesExtension(extension, ArchiveExts)) return s.colorArchive;
    if (matchesExtension(extension, PackageExts)) return s.colorOtherFile;
    return s.colorMainText;
}

Rgb treeNameColor(std::string_view extension, const Settings& s) {
    // Length in characters, not bytes, so a non-ASCII extension is judged like any other.
    const qsizetype length = text::qs(extension).size();
    if (length == 0 || length >= 6) return s.colorFolder;
    return fileTypeColor(extension, s);
}
