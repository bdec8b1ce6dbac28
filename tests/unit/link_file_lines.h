#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "links/link_file.h"
#include "links/link_list.h"

// Tests read and write links.txt as lists of lines, split the way loading splits them.
struct LoadedLines {
    LoadResult::Status status = LoadResult::Missing;
    std::vector<std::string> lines;
    std::string error;
};

inline LoadedLines loadLines(const std::string& path) {
    LoadResult r = loadLinksFile(path);
    LinkList list;
    list.assignContent(std::move(r.content));
    return {r.status, list.copyLines(), r.error};
}

inline std::string saveLines(const std::string& path, const std::vector<std::string>& lines) {
    std::string content;
    for (const auto& l : lines) content += l + "\n";
    return saveLinksFile(path, content);
}

// The file's bytes exactly, and a file written with exactly these bytes.
inline std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}
