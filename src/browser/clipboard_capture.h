#pragma once

#include <optional>
#include <string>
#include <string_view>

class BrowserModel;
class QMimeData;

// MIME type password managers set on what they copy; its value "secret" marks content we
// must neither store nor show.
inline constexpr const char* kPasswordHintMime = "x-kde-passwordManagerHint";
bool isSecretClipboard(const QMimeData* data);

// No address a browser copies comes near this; a longer text is never captured, nor looked at
// beyond its length and its first bytes.
inline constexpr size_t kMaxCapturedBytes = 64 * 1024;

// The web address a clipboard text stands for, or nothing. One final line break (as copied
// from a terminal or an editor line) is dropped; a line break anywhere else means the text is
// no address, since a bookmark is one line, and so does any other control character.
std::optional<std::string> clipboardAddress(std::string_view clipText);

// Caption of the title bar for a text that is not captured.
std::string clipboardCaption(std::string_view clipText);
inline constexpr const char* kHiddenCaption = "Clipboard text: <hidden>";

// What one 800 ms tick of TimerClip decided.
struct ClipTick {
    bool setCaption = false;  // false on the tick that adds a link: the caption stays
    std::string caption;
    bool added = false;   // a new link was added (and saved)
    bool notify = false;  // show the tray notice with the address
    std::string address;
};

// One tick: clipText is the clipboard's text ("" when it holds none), secret whether the
// content is marked as a password.
ClipTick clipboardTick(BrowserModel& model, std::string_view clipText, bool secret);

// A change of the clipboard, seen as it happens: captured by the same rules as a tick, so two
// addresses copied between two ticks are both kept. The title bar stays the tick's to write.
ClipTick clipboardChange(BrowserModel& model, std::string_view clipText, bool secret);
