#pragma once

#include <string>
#include <string_view>

// One line of links.txt split at every "^": Path, Tag, Count, DateA, DateM.
struct FavRecord {
    std::string path;
    std::string tag;
    std::string count;
    std::string dateA;
    std::string dateM;

    bool operator==(const FavRecord&) const = default;
};

// Fields past the fifth are ignored; missing ones stay empty.
FavRecord splitLine(std::string_view line);

// Field n (0-based) of a line without copying; empty when the line has fewer fields.
std::string_view fieldOf(std::string_view line, int n);

// The five fields joined with "^", as every write produces them.
std::string joinRecord(const FavRecord& r);

// Count as a whole number; text that is not one counts as 0.
long long countValue(std::string_view count);
