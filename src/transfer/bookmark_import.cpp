#include "transfer/bookmark_import.h"

#include "links/fav_record.h"
#include "text/text.h"
#include "transfer/link_tag.h"

namespace {

bool startsNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (text::foldAZ(static_cast<unsigned char>(s[i])) !=
            text::foldAZ(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string groupedNumber(int64_t n) {
    std::string digits = std::to_string(n < 0 ? -n : n);
    std::string out;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return n < 0 ? "-" + out : out;
}

std::string importNotice(const ImportCounts& c) {
    return "Imported " + groupedNumber(c.imported) + " links; " + groupedNumber(c.present) +
           " already present; " + groupedNumber(c.skipped) + " skipped";
}

std::string pathOfFileUrl(std::string_view url) {
    if (!startsNoCase(url, "file://")) return {};
    std::string_view rest = url.substr(7);
    if (startsNoCase(rest, "localhost/")) rest.remove_prefix(9);
    if (!rest.starts_with('/')) return {};  // another host's file is none of ours
    std::string path;
    path.reserve(rest.size());
    for (size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] == '%' && i + 2 < rest.size() && hexValue(rest[i + 1]) >= 0 &&
            hexValue(rest[i + 2]) >= 0) {
            path += static_cast<char>(hexValue(rest[i + 1]) * 16 + hexValue(rest[i + 2]));
            i += 2;
        } else if (rest[i] == '?' || rest[i] == '#') {
            break;
        } else {
            path += rest[i];
        }
    }
    // A NUL cannot be in a file name; a path that is only "/" is not bookmarked either.
    if (path.find('\0') != std::string::npos || path.size() < 2) return {};
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

ImportTarget importTarget(std::string_view address) {
    const std::string_view a = text::trimControl(address);
    if (a.size() > linktag::kMaxAddressBytes) return {};
    if (startsNoCase(a, "http://") || startsNoCase(a, "https://") || startsNoCase(a, "ftp://")) {
        std::string path;
        path.reserve(a.size());
        for (const char c : a) {
            // Browsers drop tabs and line breaks inside an address; "^" is written escaped.
            if (c == '\t' || c == '\r' || c == '\n') continue;
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return {};
            if (c == '^')
                path += "%5E";
            else
                path += c;
        }
        return {std::move(path), true};
    }
    std::string local = pathOfFileUrl(a);
    for (const char c : local)
        if (c == '\n' || c == '\r' || c == '^') return {};  // a line could not hold it
    if (!local.empty()) return {std::move(local), false};
    return {};
}

ImportCollector::ImportCollector(std::string now) : now_(std::move(now)) {}

void ImportCollector::dropPresent(const LinkList& links) {
    if (lines_.empty()) return;
    std::unordered_set<std::string_view> known;
    known.reserve(static_cast<size_t>(links.size()));
    for (int i = 0; i < links.size(); ++i) known.insert(fieldOf(links.upperLine(i), 0));
    size_t kept = 0;
    for (size_t i = 0; i < lines_.size(); ++i) {
        if (known.count(keys_[i])) {
            ++counts_.present;
            --counts_.imported;
            continue;
        }
        if (kept != i) {
            lines_[kept] = std::move(lines_[i]);
            keys_[kept] = std::move(keys_[i]);
        }
        ++kept;
    }
    lines_.resize(kept);
    keys_.resize(kept);
}

void ImportCollector::add(const ImportedBookmark& b) {
    ImportTarget t = importTarget(b.address);
    if (t.path.empty()) {
        ++counts_.skipped;
        return;
    }
    std::string key = text::toUpper(t.path);
    if (!seen_.insert(key).second) {
        ++counts_.present;
        return;
    }
    const std::string added = b.added > 0 ? dates_.stamp(b.added) : now_;
    const int64_t changed = b.visited > 0 ? b.visited : b.modified;
    const std::string touched = changed > 0 ? dates_.stamp(changed) : added;
    const std::string tag = t.web ? linktag::composeTag(b.title, b.folders, b.tags) : ".dir";
    std::string line;
    line.reserve(t.path.size() + tag.size() + 40);
    line.append(t.path).append("^").append(tag).append("^0^").append(added).append("^").append(
        touched);
    lines_.push_back(std::move(line));
    keys_.push_back(std::move(key));
    ++counts_.imported;
}
