#pragma once

#include <cstdint>
#include <string>

// A byte count for people, in decimal units with two decimals: "1.50 MB", "999.00 B".
// Empty for -1 (a folder). The limits are exclusive: exactly 1 000 000 bytes is "1000.00 KB".
std::string sizeText(int64_t bytes);

// The whole count with its digits grouped by spaces, as many groups as the unit sizeText
// chose: "1 234 567 bytes", "1000 000 bytes", "999 bytes".
std::string sizeBytesText(int64_t bytes);

// A file's size as the details panel shows it: "   1.50 MB   /   1 500 000 bytes".
std::string fileSizeCaption(int64_t bytes);
