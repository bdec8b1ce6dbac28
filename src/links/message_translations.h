#pragma once

#include <string>
#include <unordered_map>

class LinkList;

// Every "-translation-" line of links, by upper-cased name; of two lines for one name the
// later wins, as every lookup of a Tag does.
std::unordered_map<std::string, std::string> messageTranslations(const LinkList& links);

// Makes the translation lines of links the ones every message uses from now on.
void useMessageTranslations(const LinkList& links);
