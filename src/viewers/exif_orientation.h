#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The orientation tag of a JPEG's EXIF block, read and changed where it stands: two bytes of
// the file change, nothing else (no re-encoding, the pixel data untouched). A file without
// the tag is left alone; adding one would mean writing the file anew.

// Where the tag's value sits in the file and what it says (1 to 8).
struct ExifOrientation {
    int64_t offset = -1;  // of the value's two bytes
    bool bigEndian = false;
    int value = 1;
};

// Finds the tag in the bytes of a JPEG's head (the segments before the picture data).
std::optional<ExifOrientation> findExifOrientation(std::string_view jpeg);

// The orientation that shows the picture turned by turns more quarter turns clockwise.
// Mirrored orientations stay mirrored.
int turnedOrientation(int orientation, int turns);

// Changes the tag of the JPEG at path in place so that it shows turns more quarter turns
// clockwise. Empty on success, else why nothing was changed.
std::string writeTurnIntoJpeg(const std::string& path, int turns);
