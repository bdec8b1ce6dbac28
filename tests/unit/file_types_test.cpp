/*
 * Checks how a file extension is classed by the extension tables and which colour follows from it.
 * A table matches when one of its entries occurs inside the upper-cased extension, so the entries
 * themselves must be upper-case. The two colour functions share one set of distinct test colours
 * but treat empty and long extensions differently.
 */
#include <gtest/gtest.h>

#include "base/file_types.h"
#include "settings/file_colors.h"
#include "text/extension_match.h"
#include "text/text.h"

namespace {

struct MatchCase {
    const char* extension;
    ExtTable table;
    bool expected;
};

TEST(FileTypes, MatchesExtensionBySubstringIgnoringCase) {
    // The entry is searched for within the extension, not the reverse: ".JPEG" contains "JPEG",
    // while "JPG" does not contain ".JPG". An empty extension contains no entry and matches
    // nothing.
    const MatchCase cases[] = {
        {".JPEG", ImageExts, true},  // entry "JPEG" has no dot
        {".jpeg", ImageExts, true},    {".TIFF", ImageExts, true},
        {".tif", ImageExts, true},     {".Png", ImageExts, true},
        {".flac", AudioExts, true},    {".opus", AudioExts, true},
        {".webm", VideoExts, true},    {".xhtml", DocumentExts, true},
        {".7z", ArchiveExts, true},    {".AppImage", PackageExts, true},
        {".sh", TextViewExts, true},   {".accurip", TextViewExts, true},
        {".png", AudioExts, false},    {".mkv", ImageExts, false},
        {".pdf", TextViewExts, false}, {"", ImageExts, false},
        {"JPG", ImageExts, false},  // ".JPG" needs its dot
    };
    for (const auto& c : cases)
        EXPECT_EQ(matchesExtension(c.extension, c.table), c.expected) << c.extension;
}

TEST(FileTypes, TableEntriesAreUpperCase) {
    // matchesExtension folds only the extension, so every entry must already be upper-case.
    for (ExtTable table :
         {ExtTable(AudioExts), ExtTable(ImageExts), ExtTable(VideoExts), ExtTable(DocumentExts),
          ExtTable(ArchiveExts), ExtTable(PackageExts), ExtTable(TextViewExts)})
        for (std::string_view entry : table) EXPECT_EQ(text::toUpper(entry), entry);
}

// The values all differ, so a wrong colour in a failure shows which table was taken instead.
Settings typeColours() {
    Settings s;
    s.colorFolder = 0xff111111;
    s.colorMainText = 0xff222222;
    s.colorAudio = 0xff333333;
    s.colorImage = 0xff444444;
    s.colorVideo = 0xff555555;
    s.colorDocument = 0xff666666;
    s.colorArchive = 0xff777777;
    s.colorOtherFile = 0xff888888;
    return s;
}

TEST(FileTypes, FileTypeColorTakesTheFirstMatchingTable) {
    const Settings s = typeColours();
    // An extension found in no coloured table, or an empty one, falls back to the main text
    // colour.
    const std::pair<const char*, Rgb> cases[] = {
        {".mp3", s.colorAudio},     {".jpeg", s.colorImage},    {".MKV", s.colorVideo},
        {".txt", s.colorDocument},  {".html", s.colorDocument}, {".zip", s.colorArchive},
        {".exe", s.colorOtherFile}, {".xyz", s.colorMainText},  {"", s.colorMainText},
        {".mp3.zip", s.colorAudio},  // audio is tried before archive
        {".sh", s.colorMainText},    // the text-viewer table carries no colour
    };
    for (const auto& [ext, colour] : cases) EXPECT_EQ(fileTypeColor(ext, s), colour) << ext;
}

TEST(FileTypes, TreeNameColorReadsLongOrMissingExtensionsAsFolders) {
    const Settings s = typeColours();
    // Length is tested before the tables. ".flac" has five characters with its dot and stays
    // audio, but ".flac2" has six and reads as a folder, as does ".appimage" although the package
    // table matches it. An empty extension is a folder here, unlike in fileTypeColor.
    const std::pair<const char*, Rgb> cases[] = {
        {"", s.colorFolder},          {".config", s.colorFolder}, {".flac2", s.colorFolder},
        {".appimage", s.colorFolder}, {".flac", s.colorAudio},    {".zip", s.colorArchive},
        {".tiff", s.colorImage},      {".xyz", s.colorMainText},  {".deb", s.colorOtherFile},
    };
    for (const auto& [ext, colour] : cases) EXPECT_EQ(treeNameColor(ext, s), colour) << ext;
}

}  // namespace
