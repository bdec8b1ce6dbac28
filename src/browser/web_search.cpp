/*
 * Fills a query into a stored search template; the address test runs on the filled-in text, so
 * what the query brings in counts too.
 */
#include "browser/web_search.h"

#include "browser/browser_model.h"
#include "links/link_list.h"
#include "settings/settings.h"

std::string webSearchAddress(const LinkList& links, int n, std::string_view query) {
    const std::string key = std::string(keys::kSearchPrefix) + std::to_string(n);
    std::string address = links.readLink(links.findByTag(key)).path;
    const size_t at = address.find("%s");
    if (at != std::string::npos) address.replace(at, 2, query);
    return BrowserModel::isWebAddress(address) ? address : std::string();
}
