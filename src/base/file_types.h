#pragma once

#include <array>
#include <span>
#include <string_view>

// Extension tables, upper-case, tried in this order. An extension belongs to a table when it
// contains one of the entries as a substring, so ".JPEG" matches "JPEG" (no leading dot on
// purpose) and ".TIFF" matches ".TIF" as well as ".TIFF" (text/extension_match.h).
using ExtTable = std::span<const std::string_view>;

inline constexpr std::array<std::string_view, 10> AudioExts = {
    ".MP3", ".FLAC", ".APE", ".WV", ".OGG", ".WAV", ".M4A", ".M4B", ".AAC", ".OPUS"};
inline constexpr std::array<std::string_view, 7> ImageExts = {".JPG", ".PNG", "JPEG", ".BMP",
                                                              ".GIF", ".TIF", ".TIFF"};
inline constexpr std::array<std::string_view, 7> VideoExts = {".MP4",  ".MKV", ".WMV", ".AVI",
                                                              ".WEBM", ".MPG", ".MPEG"};
inline constexpr std::array<std::string_view, 11> DocumentExts = {
    ".TXT", ".CUE", ".INI", ".LOG", ".BAT", ".HTM", ".HTML", ".XML", ".XHTML", ".EPUB", ".PDF"};
inline constexpr std::array<std::string_view, 8> ArchiveExts = {".ZIP", ".RAR", ".7Z", ".ISO",
                                                                ".APK", ".BZ2", ".GZ", ".XZ"};
inline constexpr std::array<std::string_view, 4> PackageExts = {".DEB", ".RPM", ".APPIMAGE",
                                                                ".EXE"};
inline constexpr std::array<std::string_view, 12> TextViewExts = {
    ".TXT", ".CUE", ".LOG", ".ACCURIP", ".INI", ".BAT", ".SH", ".PAS", ".KT", ".CS", ".PY", ".JS"};
