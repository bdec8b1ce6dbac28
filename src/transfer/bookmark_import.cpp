#include "transfer/bookmark_import.h"

#include <algorithm>
#include <functional>

#include "base/message.h"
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
    return msg("imported",
               "Imported {imported} links; {present} already present; {skipped} skipped",
               {{"imported", groupedNumber(c.imported)},
                {"present", groupedNumber(c.present)},
                {"skipped", groupedNumber(c.skipped)}});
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

bool importTargetInto(std::string_view address, ImportTarget& t) {
    t.path.clear();
    t.web = false;
    const std::string_view a = text::trimControl(address);
    if (a.size() > linktag::kMaxAddressBytes) return false;
    if (startsNoCase(a, "http://") || startsNoCase(a, "https://") || startsNoCase(a, "ftp://")) {
        // Most addresses hold no control character and no "^": taken as they are.
        if (std::none_of(a.begin(), a.end(), [](char c) {
                const unsigned char u = static_cast<unsigned char>(c);
                return u < 0x20 || u == 0x7F || c == '^';
            })) {
            t.path.assign(a);
            t.web = true;
            return !t.path.empty();
        }
        t.path.reserve(a.size());
        for (const char c : a) {
            // Browsers drop tabs and line breaks inside an address; "^" is written escaped.
            if (c == '\t' || c == '\r' || c == '\n') continue;
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
                t.path.clear();
                return false;
            }
            if (c == '^')
                t.path += "%5E";
            else
                t.path += c;
        }
        t.web = true;
        return !t.path.empty();
    }
    t.path = pathOfFileUrl(a);
    for (const char c : t.path)
        if (c == '\n' || c == '\r' || c == '^') {  // a line could not hold it
            t.path.clear();
            return false;
        }
    return !t.path.empty();
}

ImportTarget importTarget(std::string_view address) {
    ImportTarget t;
    if (!importTargetInto(address, t)) return {};
    return t;
}

ImportCollector::ImportCollector(std::string now) : now_(std::move(now)) {}

namespace {

uint64_t keyHash(std::string_view k) { return std::hash<std::string_view>()(k); }

constexpr uint64_t kUpperHalf = ~uint64_t{0} << 32;

// Bytes of bookmark file per link, at the least, in the files browsers write: the table is
// sized for the links a source may hold, so it seldom grows while it is filled.
constexpr size_t kSourceBytesPerLink = 128;

}  // namespace

void ImportCollector::expectSourceBytes(size_t bytes) {
    batch_.reserve(bytes);
    const size_t links = bytes / kSourceBytesPerLink;
    keyHash_.reserve(keyHash_.size() + links);
    size_t want = 1024;
    while (want < 2 * (keyHash_.size() + links)) want *= 2;
    if (want > table_.size()) {
        table_.assign(want, 0);
        for (uint32_t i = 0; i < keyHash_.size(); ++i) insert(keyHash_[i], i);
    }
}

bool ImportCollector::upperPathIs(uint32_t line, std::string_view k) const {
    compared_.clear();
    text::appendUpper(pathOf(line), compared_);
    return compared_ == k;
}

template <class Same>
std::optional<uint32_t> ImportCollector::find(uint64_t h, Same same) const {
    if (table_.empty()) return std::nullopt;
    const size_t mask = table_.size() - 1;
    for (size_t at = h & mask;; at = (at + 1) & mask) {
        const uint64_t v = table_[at];
        if (v == 0) return std::nullopt;
        const uint32_t line = static_cast<uint32_t>(v) - 1;
        if ((v & kUpperHalf) == (h & kUpperHalf) && same(line)) return line;
    }
}

void ImportCollector::insert(uint64_t h, uint32_t line) {
    const size_t mask = table_.size() - 1;
    size_t at = h & mask;
    while (table_[at] != 0) at = (at + 1) & mask;
    table_[at] = (h & kUpperHalf) | (uint64_t{line} + 1);
}

void ImportCollector::grow() {
    // Kept at most half full, so a probe ends after a step or two.
    table_.assign(std::max<size_t>(1024, table_.size() * 2), 0);
    for (uint32_t i = 0; i < keyHash_.size(); ++i) insert(keyHash_[i], i);
}

void ImportCollector::dropPresent(const LinkList& links) {
    if (batch_.empty()) return;
    std::vector<bool> present(batch_.size(), false);
    // In arena order, which reads the lines front to back; replaced and deleted lines are
    // passed over.
    // Each Path is hashed a few lines before it is looked up, and its place in the table asked
    // for then: the look-ups of a big list wait for memory together instead of one by one.
    constexpr size_t kAhead = 8;
    struct Pending {
        std::string_view path;
        uint64_t hash;
    };
    Pending pending[kAhead];
    std::string upperPaths[kAhead];  // what pending paths without a kept copy point into
    size_t queued = 0;
    auto settle = [&](const Pending& p) {
        if (const std::optional<uint32_t> at =
                find(p.hash, [&](uint32_t line) { return upperPathIs(line, p.path); }))
            present[*at] = true;
    };
    const size_t mask = table_.size() - 1;
    for (LinkList::Slot slot = 0; slot < links.slotCount(); ++slot) {
        if (links.positionOf(slot) < 0) continue;
        const size_t k = queued++ % kAhead;
        if (queued > kAhead) settle(pending[k]);
        const std::string_view path = links.upperField(slot, 0, upperPaths[k]);
        const uint64_t h = keyHash(path);
        __builtin_prefetch(&table_[h & mask]);
        pending[k] = {path, h};
    }
    for (size_t k = queued > kAhead ? queued - kAhead : 0; k < queued; ++k)
        settle(pending[k % kAhead]);
    const auto dropped = static_cast<int64_t>(std::count(present.begin(), present.end(), true));
    counts_.present += dropped;
    counts_.imported -= dropped;
    if (dropped > 0) batch_.dropLines(present);
    // The keys describe the lines as they were; nothing looks them up after this.
    keyHash_.clear();
    table_.clear();
}

void ImportCollector::add(const ImportedBookmark& b) {
    if (!importTargetInto(b.address, target_)) {
        ++counts_.skipped;
        return;
    }
    const std::string& path = target_.path;
    upper_.clear();
    text::appendUpper(path, upper_);
    const uint64_t h = keyHash(upper_);
    // The table's place for the key is asked for now and looked at once the line is made:
    // the wait for memory is spent making it. An address met twice is rare.
    if (!table_.empty()) __builtin_prefetch(&table_[h & (table_.size() - 1)]);
    // Built in room kept from line to line, then stored at its size: one allocation a line.
    std::string& line = line_;
    line.assign(path).append("^");
    // A title that only repeats the address is none: an export writes the address as the
    // text of a link without one, and the Tag comes back as it went.
    if (target_.web)
        linktag::appendTag(b.title == b.address ? std::string_view() : std::string_view(b.title),
                           b.folders, b.tags, line);
    else
        line.append(".dir");
    line.append("^0^");
    const size_t addedAt = line.size();
    if (b.added > 0)
        dates_.appendStamp(b.added, line);
    else
        line.append(now_);
    const size_t addedEnd = line.size();
    line += '^';
    const int64_t changed = b.visited > 0 ? b.visited : b.modified;
    if (changed > 0)
        dates_.appendStamp(changed, line);
    else
        line.append(line, addedAt, addedEnd - addedAt);
    if (find(h, [&](uint32_t kept) { return upperPathIs(kept, upper_); })) {
        ++counts_.present;
        return;
    }
    batch_.append(line);
    keepKey(h);
    ++counts_.imported;
}

void ImportCollector::keepKey(uint64_t h) {
    const uint32_t index = static_cast<uint32_t>(keyHash_.size());
    keyHash_.push_back(h);
    if (keyHash_.size() * 2 > table_.size())
        grow();
    else
        insert(h, index);
}

void ImportCollector::appendLater(ImportCollector& later) {
    counts_.skipped += later.counts_.skipped;
    counts_.present += later.counts_.present;
    std::string laterKey;
    // The table's place for a line is asked for a few lines ahead: most are not there, and
    // a miss costs the wait for one place in memory.
    constexpr uint32_t kAhead = 8;
    const auto laterLines = static_cast<uint32_t>(later.batch_.size());
    for (uint32_t i = 0; i < laterLines; ++i) {
        if (i + kAhead < laterLines && !table_.empty())
            __builtin_prefetch(&table_[later.keyHash_[i + kAhead] & (table_.size() - 1)]);
        const uint64_t h = later.keyHash_[i];
        bool upperDone = false;
        auto same = [&](uint32_t kept) {
            if (!upperDone) {
                laterKey.clear();
                text::appendUpper(later.pathOf(i), laterKey);
                upperDone = true;
            }
            return upperPathIs(kept, laterKey);
        };
        if (find(h, same)) {
            ++counts_.present;
            continue;
        }
        batch_.append(later.batch_.line(i));
        keepKey(h);
        ++counts_.imported;
    }
    later = ImportCollector(now_);
}
