/*
 * Turns the links' Tags into the ranked lines of the popular tags box, and a clicked line back
 * into its word. Each Tag is split into words, which Tally counts as text entries kept in the
 * order they were first seen; the ranking then reads the counts back out of those entries. The
 * space put before a word for counting stays in the box line and is stripped again on a click.
 */
#include "browser/popular_tags.h"

#include <algorithm>
#include <unordered_map>

#include "links/fav_record.h"
#include "links/link_list.h"

namespace {

void eraseFirst(std::string& s, std::string_view what) {
    const size_t at = s.find(what);
    if (at != std::string::npos) s.erase(at, what.size());
}

// The tally is a list of "name=value" entries found by name, the part before the first "=".
// A word holding "=" therefore never finds its own entry again, and it may even be found as
// the entry of a shorter word; both are what the box has always shown.
struct Tally {
    std::vector<std::string> entries;
    // Holds positions rather than pointers, which growth of entries would invalidate; entries are
    // only appended or rewritten in place, so a position stays good.
    std::unordered_map<std::string, size_t> firstByName;

    static std::string_view nameOf(std::string_view e) { return e.substr(0, e.find('=')); }
    static std::string_view valueOf(std::string_view e) {
        const size_t eq = e.find('=');
        return eq == std::string_view::npos ? std::string_view() : e.substr(eq + 1);
    }

    void count(const std::string& name) {
        const auto it = firstByName.find(name);
        if (it == firstByName.end()) {
            const std::string entry = name + "=1";
            // emplace keeps a name that is already there, so the earliest entry stays the one
            // found: after " a=1", the word "a=b" adds " a=b=1", but " a" still leads to the
            // first.
            firstByName.emplace(std::string(nameOf(entry)), entries.size());
            entries.push_back(entry);
            return;
        }
        std::string& e = entries[it->second];
        e = name + "=" + std::to_string(countValue(valueOf(e)) + 1);
    }
};

}  // namespace

std::vector<std::string> tagWords(std::string_view tagIn) {
    std::string tag(tagIn);
    eraseFirst(tag, " - ");
    eraseFirst(tag, ".dir");
    std::string joined;
    joined.reserve(tag.size());
    for (size_t i = 0; i < tag.size(); ++i) {
        if (tag[i] == ',' && i + 1 < tag.size() && tag[i + 1] == ' ') {
            joined += ' ';
            ++i;
        } else {
            joined += tag[i];
        }
    }
    // By now "a, b  c" has become "a b  c", which gives "a", "b", "" and "c"; an empty text gives
    // no words at all.
    std::vector<std::string> words;
    if (joined.empty()) return words;
    size_t start = 0;
    for (;;) {
        const size_t sp = joined.find(' ', start);
        words.push_back(
            joined.substr(start, sp == std::string::npos ? std::string::npos : sp - start));
        if (sp == std::string::npos) break;
        start = sp + 1;
    }
    return words;
}

std::vector<std::string> popularTags(const LinkList& links, bool skipOwnLines) {
    Tally tally;
    const std::vector<OwnLine> own = skipOwnLines ? links.ownLines() : std::vector<OwnLine>();
    auto skip = own.begin();
    for (int i = 0; i < links.size(); ++i) {
        // One forward pass over both lists, which needs ownLines in ascending order of position.
        if (skip != own.end() && skip->position == i) {
            ++skip;
            continue;
        }
        for (const std::string& w : tagWords(fieldOf(links.line(i), 1))) tally.count(" " + w);
    }
    std::vector<std::pair<long long, std::string>> sorted;
    sorted.reserve(tally.entries.size());
    for (std::string& e : tally.entries) {
        const long long v = countValue(Tally::valueOf(e));
        sorted.emplace_back(v, std::move(e));
    }
    // A stable sort leaves words with equal counts in the order they first appeared.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<std::string> lines;
    for (auto& [v, e] : sorted)
        if (v > 1) lines.push_back(std::move(e));
    return lines;
}

std::string popularTagWord(std::string_view line) {
    std::string_view name = line.substr(0, line.find('='));
    while (!name.empty() && static_cast<unsigned char>(name.front()) <= 32) name.remove_prefix(1);
    return std::string(name);
}
