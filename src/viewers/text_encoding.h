#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// How the bytes of a text file are read. A byte-order mark names UTF-16 (either order); a
// file whose first megabyte is valid UTF-8 is UTF-8; anything else is taken for Windows-1252,
// the code page most files that are not UTF-8 come from, so every byte shows as a letter
// rather than as a replacement character.
enum class TextEncoding { Utf8, Utf16LE, Utf16BE, Windows1252 };

inline constexpr size_t kEncodingSampleBytes = size_t{1} << 20;

// head: the first bytes of the file, at most kEncodingSampleBytes; whole: whether that is all
// of it. A sequence cut by the end of a head that is not the whole file counts as valid.
TextEncoding chooseEncoding(std::string_view head, bool whole);
// The bytes of the byte-order mark the file starts with in that encoding (0, 2 or 3).
size_t byteOrderMarkBytes(std::string_view head, TextEncoding e);
// "UTF-8", "UTF-16 LE", "UTF-16 BE", "Windows-1252".
const char* encodingName(TextEncoding e);
// The bytes of one code unit: 2 for UTF-16, else 1. Line ends and offsets a search reports
// fall on multiples of it.
inline size_t unitBytes(TextEncoding e) {
    return e == TextEncoding::Utf16LE || e == TextEncoding::Utf16BE ? 2 : 1;
}
// The UTF-16 code unit at p (two bytes).
inline char16_t unitAt(const char* p, TextEncoding e) {
    const auto a = static_cast<unsigned char>(p[0]), b = static_cast<unsigned char>(p[1]);
    return e == TextEncoding::Utf16LE ? static_cast<char16_t>(a | (b << 8))
                                      : static_cast<char16_t>((a << 8) | b);
}

// The character Windows-1252 byte b stands for (U+FFFD for the five it leaves undefined).
char16_t windows1252(unsigned char b);

// Bytes of the encoding as UTF-8 for the search, with sourceOf[k] the offset in bytes of the
// source byte that UTF-8 byte k came from, and one more entry for the end. Invalid units
// become U+FFFD; nothing else changes (line ends stay line ends). out and sourceOf are
// cleared first; their room is reused.
void toUtf8(std::string_view bytes, TextEncoding e, std::string& out,
            std::vector<uint32_t>& sourceOf);
