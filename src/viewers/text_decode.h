#pragma once

#include <QString>
#include <cstdint>
#include <string_view>
#include <vector>

// Bytes of a text file as the viewer shows them. UTF-8 is decoded; each maximal run of bytes
// that cannot be part of a valid sequence shows as one U+FFFD; control bytes other than tab
// show as their visible pictures (U+2400 to U+241F, U+2421 for DEL), so a NUL or an escape
// is seen rather than hidden or acted on.
struct ShownText {
    QString text;
    // For each UTF-16 unit of text the offset of the byte it starts at, and one more entry
    // holding the number of bytes: positions in the text map back to bytes of the file.
    std::vector<uint32_t> byteOf;

    // The first text position whose byte is at or after byte.
    int positionOf(uint32_t byte) const;
};

ShownText showBytes(std::string_view bytes);

// How many bytes at the end of a line's bytes are its terminator: LF, CR LF or a lone CR.
size_t terminatorLength(std::string_view line);
