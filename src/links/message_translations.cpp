/*
 * Turns each line whose Tag starts with the prefix into a map entry, from the rest of the Tag to
 * the line's Path, and installs the map for messages.
 */
#include "links/message_translations.h"

#include "base/message.h"
#include "links/fav_record.h"
#include "links/link_list.h"

namespace {
constexpr std::string_view kPrefix = "-TRANSLATION-";
}

std::unordered_map<std::string, std::string> messageTranslations(const LinkList& links) {
    std::unordered_map<std::string, std::string> byKey;
    std::string scratch;
    for (const int i : links.indexesContaining(kPrefix)) {
        const std::string_view upperTag = links.upperField(links.slotAt(i), 1, scratch);
        // The prefix may also stand in a Path or mid-Tag.
        if (!upperTag.starts_with(kPrefix)) continue;
        // Assignment overwrites, where emplace would keep the first of two equal names.
        byKey[std::string(upperTag.substr(kPrefix.size()))] =
            std::string(fieldOf(links.line(i), 0));
    }
    return byKey;
}

void useMessageTranslations(const LinkList& links) {
    setMessageTranslations(messageTranslations(links));
}
