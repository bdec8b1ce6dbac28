#include "browser/clipboard_capture.h"

#include <QMimeData>

#include "browser/browser_model.h"
#include "links/field_text.h"

bool isSecretClipboard(const QMimeData* data) {
    return data && data->data(QString::fromLatin1(kPasswordHintMime)) == "secret";
}

std::optional<std::string> clipboardAddress(std::string_view clipText) {
    const std::string_view t = fieldtext::withoutFinalLineBreak(clipText);
    if (!fieldtext::isStorable(t) || !BrowserModel::isWebAddress(t)) return std::nullopt;
    return std::string(t);
}

namespace {

// Length of the longest prefix of at most max bytes that does not end inside a UTF-8
// sequence.
size_t headLength(std::string_view s, size_t max) {
    if (s.size() <= max) return s.size();
    size_t n = max;
    // Back off over continuation bytes to the lead byte of the character that is cut.
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
    return n;
}

}  // namespace

std::string clipboardCaption(std::string_view t) {
    if (t.empty()) return "Clipboard text: <empty>";
    if (t.size() >= 100) {
        const size_t head = headLength(t, 20);
        return "Clipboard text: " + std::string(t.substr(0, head)) + " + " +
               std::to_string(t.size() - head) + " characters";
    }
    return "Clipboard text: " + std::string(t);
}

ClipTick clipboardTick(BrowserModel& model, std::string_view clipText, bool secret) {
    ClipTick tick;
    tick.setCaption = true;
    if (secret) {
        tick.caption = kHiddenCaption;
        return tick;
    }
    const std::optional<std::string> address = clipboardAddress(clipText);
    if (!address) {
        tick.caption = clipboardCaption(clipText);
        return tick;
    }
    if (model.links.findByPath(*address) >= 0) {
        tick.caption = "[x] Clipboard text: " + *address;
        return tick;
    }
    tick.setCaption = false;
    tick.added = model.addWebLink(*address);
    tick.address = *address;
    tick.notify = tick.added && model.settings.notifyOn();
    return tick;
}
