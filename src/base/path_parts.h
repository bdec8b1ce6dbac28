#pragma once

#include <string>
#include <string_view>

// Pieces of a byte path, "/" being the one separator. None of them touches the disk.
namespace pathparts {

// Everything up to and including the last separator; empty when there is none.
inline std::string_view folderWithSeparator(std::string_view p) {
    const size_t slash = p.rfind('/');
    return slash == std::string_view::npos ? std::string_view() : p.substr(0, slash + 1);
}

// The folder part without its separator: "/a/b" -> "/a", "/a" -> "" (the root).
inline std::string_view folderOf(std::string_view p) {
    const std::string_view f = folderWithSeparator(p);
    return f.empty() ? f : f.substr(0, f.size() - 1);
}

// The last component: "/a/b.txt" -> "b.txt".
inline std::string_view nameOf(std::string_view p) {
    const size_t slash = p.rfind('/');
    return slash == std::string_view::npos ? p : p.substr(slash + 1);
}

// The same two as strings of their own, to build new paths from.
inline std::string nameString(std::string_view p) { return std::string(nameOf(p)); }
inline std::string folderString(std::string_view p) { return std::string(folderOf(p)); }

// From the last "." of the name, dot included; empty when the name has none.
inline std::string_view extensionOf(std::string_view p) {
    const std::string_view n = nameOf(p);
    const size_t dot = n.rfind('.');
    return dot == std::string_view::npos ? std::string_view() : n.substr(dot);
}

inline std::string_view withoutTrailingSeparator(std::string_view p) {
    return !p.empty() && p.back() == '/' ? p.substr(0, p.size() - 1) : p;
}

}  // namespace pathparts
