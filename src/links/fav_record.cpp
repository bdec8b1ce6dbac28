/*
 * Turns a links.txt line into five "^"-separated fields and back, with splitLine and joinRecord
 * relying on the same field order, and reads a single field or the count without building a
 * record.
 */
#include "links/fav_record.h"

#include <charconv>

// For "a^b^c" and n = 1 the loop leaves start at 2 and the next "^" is at 3, giving "b". The view
// points into line, which must outlive it.
std::string_view fieldOf(std::string_view line, int n) {
    size_t start = 0;
    for (int k = 0; k < n; ++k) {
        const size_t sep = line.find('^', start);
        if (sep == std::string_view::npos) return {};
        start = sep + 1;
    }
    const size_t end = line.find('^', start);
    return line.substr(start, end == std::string_view::npos ? line.size() - start : end - start);
}

FavRecord splitLine(std::string_view line) {
    FavRecord r;
    std::string* fields[] = {&r.path, &r.tag, &r.count, &r.dateA, &r.dateM};
    size_t start = 0;
    for (int k = 0; k < 5; ++k) {
        const size_t sep = line.find('^', start);
        const size_t end = sep == std::string_view::npos ? line.size() : sep;
        fields[k]->assign(line.substr(start, end - start));
        if (sep == std::string_view::npos) break;
        start = sep + 1;
    }
    return r;
}

std::string joinRecord(const FavRecord& r) {
    std::string s;
    s.reserve(r.path.size() + r.tag.size() + r.count.size() + r.dateA.size() + r.dateM.size() + 4);
    s += r.path;
    s += '^';
    s += r.tag;
    s += '^';
    s += r.count;
    s += '^';
    s += r.dateA;
    s += '^';
    s += r.dateM;
    return s;
}

long long countValue(std::string_view count) {
    // A whole signed 32-bit number, as the counter was always stored; anything else is 0.
    int v = 0;
    const char* b = count.data();
    const char* e = b + count.size();
    if (b == e) return 0;
    // from_chars takes no leading space or "+", and p != e catches trailing text: "12x" and
    // "2147483648" both give 0, "-3" gives -3.
    const auto [p, ec] = std::from_chars(b, e, v);
    if (ec != std::errc() || p != e) return 0;
    return v;
}
