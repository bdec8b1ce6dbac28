#pragma once

#include <QString>
#include <cstdint>
#include <string_view>
#include <vector>

#include "viewers/text_encoding.h"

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

// In another encoding the same holds of its characters: UTF-16 units that pair into no
// character, and a last odd byte, show as U+FFFD.
ShownText showBytes(std::string_view bytes, TextEncoding e = TextEncoding::Utf8);

// How many bytes at the end of a line's bytes are its terminator: LF, CR LF or a lone CR
// (in UTF-16, two bytes a unit).
size_t terminatorLength(std::string_view line, TextEncoding e = TextEncoding::Utf8);

// The offset of the first CR or LF in bytes (in UTF-16, of the first such unit), or npos.
size_t firstLineEnd(std::string_view bytes, TextEncoding e = TextEncoding::Utf8);
// The offset just after the last LF in bytes (a unit in UTF-16), or npos when there is none.
size_t afterLastLf(std::string_view bytes, TextEncoding e = TextEncoding::Utf8);
