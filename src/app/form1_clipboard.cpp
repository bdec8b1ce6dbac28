// The 800 ms clipboard tick: capture a new web address, or say in the title bar what the
// clipboard holds. With every copy captured, each change of the clipboard is looked at too.
#include "app/form1.h"
#include "browser/clipboard_capture.h"
#include "links/field_text.h"
#include "text/text.h"

void TForm1::TimerClipTimer() { takeClipTick(clipboardTick); }

void TForm1::ClipboardChange() {
    // Capture runs from the end of start-up until the window closes, as the tick does.
    if (!TimerClip->isActive() || !model.settings.captureEveryCopyOn()) return;
    takeClipTick(clipboardChange);
}

void TForm1::takeClipTick(ClipTick (*look)(BrowserModel&, std::string_view, bool)) {
    const std::string& clip = platform.clipboardText();
    const bool secret = platform.clipboardSecret();
    syncSearchToModel();  // a capture re-runs the search with the box's text
    const ClipTick tick = look(model, clip, secret);
    if (tick.added) syncFromModel();
    // The title bar is one line high.
    if (tick.setCaption) PanelTop->setCaption(text::shown(fieldtext::firstLine(tick.caption)));
    if (tick.notify) ShowTrayNotice(tick.address);
}
