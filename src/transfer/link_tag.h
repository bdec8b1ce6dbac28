#pragma once

#include <string>
#include <string_view>
#include <vector>

// How a bookmark's title, folders and tags live in the one Tag field of a link line, and back.
//
//   Rust Book /Toolbar /Programming #rust #learning
//
// The title first, as the list shows it; then one word per folder, outermost first, starting
// with "/"; then one word per tag, starting with "#". Spaces inside a folder or tag name become
// "_" (and "_" becomes a space again on the way out), so each one is a single word: the search
// finds "/programming" and "#rust", and the popular tags count them. A bookmark with neither
// title nor folder nor tag gets "tag1", the Tag of a captured address. Reading a Tag back takes
// the trailing "#" words as tags and the "/" words before them as folders; the rest is the
// title, so any Tag (a hand-written "news rust" too) goes out and comes back unchanged.
namespace linktag {

inline constexpr size_t kMaxTitleBytes = 1024;
inline constexpr size_t kMaxNameBytes = 256;  // one folder or tag name
inline constexpr size_t kMaxTagBytes = 4096;
inline constexpr size_t kMaxAddressBytes = 64 * 1024;
inline constexpr const char* kDefaultTag = "tag1";
// More folder words than this cannot fit in a Tag ("/x" and a space each): a reader hands
// over no more of a deeper nest.
inline constexpr size_t kMaxFolderWords = kMaxTagBytes / 2;

// The folder a browser keeps its toolbar's bookmarks in, as the importers name it: Firefox's
// toolbar root, and a bookmark file's folder marked as the toolbar when its own name is none
// of these; Chromium's bookmark bar keeps the name it has there, "Bookmarks bar" unless it
// is one of these. An export marks such a folder at the top as the toolbar again.
inline constexpr const char* kToolbarFolder = "Bookmarks Toolbar";
inline constexpr const char* kBookmarkBarFolder = "Bookmarks bar";
// Whether a folder name, or its word in a Tag ("_" for each space), is one of those two, in
// any letter case.
bool isToolbarFolder(std::string_view name);

// A text fit for a field: every control character (line breaks included) becomes a space,
// runs of spaces become one, none at either end, "^" (the field separator) becomes "ˆ", and
// the text is cut to max bytes, never inside a character.
std::string fieldText(std::string_view s, size_t max);
// The same appended to out, which is left as it was before.
void appendFieldText(std::string_view s, size_t max, std::string& out);

// A Tag given whole, as a script's --add gives it, made fit by the rules of an imported one:
// the text as fieldText makes it, its title (the words before the trailing "/" and "#"
// words) cut at kMaxTitleBytes and the whole at kMaxTagBytes, never inside a character.
// Nothing left gives "".
std::string cleanTag(std::string_view tag);

std::string composeTag(std::string_view title, const std::vector<std::string>& folders,
                       const std::vector<std::string>& tags);
// The same appended to out: an import builds each line in place, without a copy per part.
void appendTag(std::string_view title, const std::vector<std::string>& folders,
               const std::vector<std::string>& tags, std::string& out);

struct TagParts {
    std::string title;
    std::vector<std::string> folders;
    std::vector<std::string> tags;
};
TagParts splitTag(std::string_view tag);

// The same as views into the Tag, without a copy: the folder and tag words keep their "_",
// which stand for spaces. Fills words' vectors, which a caller reuses from Tag to Tag.
struct TagWords {
    std::string_view title;
    std::vector<std::string_view> folders;
    std::vector<std::string_view> tags;
};
void splitTagWords(std::string_view tag, TagWords& words);

}  // namespace linktag
