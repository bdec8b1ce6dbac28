#include "browser/clipboard_capture.h"

#include <QMimeData>

#include "browser/browser_model.h"
#include "links/field_text.h"
#include "text/text.h"

bool isSecretClipboard(const QMimeData* data) {
    return data && data->data(QString::fromLatin1(kPasswordHintMime)) == "secret";
}

std::optional<std::string> clipboardAddress(std::string_view clipText) {
    if (clipText.size() > kMaxCapturedBytes) return std::nullopt;
    const std::string_view t = fieldtext::withoutFinalLineBreak(clipText);
    if (!fieldtext::isStorable(t) || fieldtext::hasControlCharacters(t) ||
        !BrowserModel::isWebAddress(t))
        return std::nullopt;
    return std::string(t);
}

std::string clipboardCaption(std::string_view t) {
    if (t.empty()) return "Clipboard text: <empty>";
    // A 150-byte ASCII text shows its first 20 bytes and " + 130 characters"; one of 99 bytes is
    // shown whole.
    if (t.size() >= 100) {
        const std::string_view head = text::utf8Prefix(t, 20);
        return "Clipboard text: " + std::string(head) + " + " +
               std::to_string(t.size() - head.size()) + " characters";
    }
    return "Clipboard text: " + std::string(t);
}

ClipTick clipboardTick(BrowserModel& model, std::string_view clipText, bool secret) {
    ClipTick tick;
    tick.setCaption = true;
    // Tested before the text is looked at, so marked content reaches neither the caption nor the
    // links.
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

ClipTick clipboardChange(BrowserModel& model, std::string_view clipText, bool secret) {
    ClipTick change = clipboardTick(model, clipText, secret);
    change.setCaption = false;
    change.caption.clear();
    return change;
}
