#pragma once

#include <array>
#include <span>
#include <string_view>

#include "settings/settings.h"

// Extension tables, upper-case, tried in this order. An extension belongs to a table when it
// contains one of the entries as a substring, so ".JPEG" matches "JPEG" (no leading dot on
// purpose) and ".TIFF" matches ".TIF" as well as ".TIFF".
using ExtTable = std::span<const std::string_view>;

inline constexpr std::array<std::string_view, 10> AudioExts = {
    ".MP3", ".FLAC", ".APE", ".WV", ".OGG", ".WAV", ".M4A", ".M4B", ".AAC", ".OPUS"};
inline constexpr std::array<std::string_view, 7> ImageExts = {
    ".JPG", ".PNG", "JPEG", ".BMP", ".GIF", ".TIF", ".TIFF"};
inline constexpr std::array<std::string_view, 7> VideoExts = {
    ".MP4", ".MKV", ".WMV", ".AVI", ".WEBM", ".MPG", ".MPEG"};
inline constexpr std::array<std::string_view, 11> DocumentExts = {
    ".TXT", ".CUE", ".INI", ".LOG", ".BAT", ".HTM", ".HTML", ".XML", ".XHTML", ".EPUB", ".PDF"};
inline constexpr std::array<std::string_view, 8> ArchiveExts = {
    ".ZIP", ".RAR", ".7Z", ".ISO", ".APK", ".BZ2", ".GZ", ".XZ"};
inline constexpr std::array<std::string_view, 4> PackageExts = {
    ".DEB", ".RPM", ".APPIMAGE", ".EXE"};
inline constexpr std::array<std::string_view, 12> TextViewExts = {
    ".TXT", ".CUE", ".LOG", ".ACCURIP", ".INI", ".BAT", ".SH", ".PAS", ".KT", ".CS", ".PY", ".JS"};

// True when the upper-cased extension contains one of the table's entries.
bool matchesExtension(std::string_view extension, ExtTable table);

// The colour of the first of the six coloured tables (audio, image, video, document, archive,
// package) that the extension matches; ColorMainText when none does. The file list uses it.
Rgb fileTypeColor(std::string_view extension, const Settings& settings);

// A tree row's name colour: short extensions (under 6 characters, dot included) are coloured
// by file type; no extension or a long one (".config", ".appimage") reads as a folder.
Rgb treeNameColor(std::string_view extension, const Settings& settings);
