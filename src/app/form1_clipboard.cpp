// The 800 ms clipboard tick: capture a new web address, or say in the title bar what the
// clipboard holds.
#include "app/form1.h"
#include "browser/clipboard_capture.h"
#include "links/field_text.h"
#include "text/text.h"

void TForm1::TimerClipTimer() {
    const std::string& clip = platform.clipboardText();
    const bool secret = platform.clipboardSecret();
    syncSearchToModel();  // a capture re-runs the search with the box's text
    const ClipTick tick = clipboardTick(model, clip, secret);
    if (tick.added) syncFromModel();
    // The title bar is one line high.
    if (tick.setCaption) PanelTop->setCaption(text::shown(fieldtext::firstLine(tick.caption)));
    if (tick.notify) ShowTrayNotice(tick.address);
}
