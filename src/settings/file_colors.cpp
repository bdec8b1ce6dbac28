/*
 * Chooses a name's colour by testing its extension against the type tables in a fixed order, so an
 * extension found in two tables takes the earlier colour. treeNameColor settles empty and long
 * extensions itself and leaves the rest to fileTypeColor.
 */
#include "settings/file_colors.h"

#include "base/file_types.h"
#include "text/extension_match.h"
#include "text/text.h"

Rgb fileTypeColor(std::string_view extension, const Settings& s) {
    if (matchesExtension(extension, AudioExts)) return s.colorAudio;
    if (matchesImageExtension(extension)) return s.colorImage;
    if (matchesExtension(extension, VideoExts)) return s.colorVideo;
    if (matchesExtension(extension, DocumentExts)) return s.colorDocument;
    if (matchesExtension(extension, ArchiveExts)) return s.colorArchive;
    if (matchesExtension(extension, PackageExts)) return s.colorOtherFile;
    return s.colorMainText;
}

Rgb treeNameColor(std::string_view extension, const Settings& s) {
    // Length in characters, not bytes, so a non-ASCII extension is judged like any other.
    const qsizetype length = text::qs(extension).size();
    // ".jpeg" has five characters and still reaches the tables.
    if (length == 0 || length >= 6) return s.colorFolder;
    return fileTypeColor(extension, s);
}
