#pragma once

#include <QDateTime>
#include <QPoint>
#include <QRect>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "settings/settings.h"

class QMimeData;
class QWidget;

// Everything the window needs from outside the process or from the user's hand: screens,
// pointer, desktop hand-over, clipboard, tray balloon, modal dialogs, clock and random source.
// The window reaches none of these directly, so it can be driven by a scripted stand-in.
class Platform {
public:
    virtual ~Platform() = default;

    // First monitor: work area (desktop minus panels) and full geometry width.
    virtual QRect workArea() = 0;
    virtual int screenWidth() = 0;
    virtual QPoint pointerPos() = 0;
    virtual bool applicationActive() = 0;
    virtual QStringList fontFamilies() = 0;

    // Desktop default handlers; false when the desktop refused.
    virtual bool openUrl(const std::string& text) = 0;
    virtual bool openDocument(const std::string& path) = 0;
    // Starts program with args in folder, detached and without a shell (app/start_program.h).
    // Empty when it started, else why not.
    virtual std::string startProgram(const std::string& program,
                                     const std::vector<std::string>& args,
                                     const std::string& folder) = 0;

    // Held by the platform until the clipboard changes: a big text is not copied per tick.
    virtual const std::string& clipboardText() = 0;
    virtual void setClipboardText(const std::string& text) = 0;
    // Password managers mark what they copy; such text is never captured.
    virtual bool clipboardSecret() = 0;
    // changed runs on the user-interface thread each time the clipboard's content changes,
    // whoever copied; one listener, an empty function ends the listening. A copy that another
    // copy replaces before the next poll is seen here only.
    virtual void onClipboardChange(std::function<void()> changed) = 0;

    virtual void trayBalloon(const std::string& text, int ms) = 0;

    // Keeps the window above all others, or ends that. The native window is neither rebuilt
    // nor activated for it: activation is the user's coming back, which ends the state.
    virtual void setStayOnTop(QWidget& window, bool on) = 0;

    // Modal dialogs; nothing when cancelled.
    virtual std::optional<std::string> inputText(const std::string& caption,
                                                 const std::string& prompt,
                                                 const std::string& prefill) = 0;
    virtual void messageBox(const std::string& text) = 0;
    virtual std::optional<Rgb> chooseColor(Rgb initial) = 0;
    virtual std::optional<std::string> chooseFont(const std::string& family) = 0;
    virtual std::optional<std::string> chooseFolder() = 0;
    virtual std::optional<std::string> chooseFile() = 0;
    // Where to write a new file, the chooser opened on suggestedName; it never asks to
    // replace a file (the caller refuses to).
    virtual std::optional<std::string> chooseSaveFile(const std::string& suggestedName) = 0;
    // One of items, by its index.
    virtual std::optional<int> chooseItem(const std::string& caption,
                                          const std::vector<std::string>& items) = 0;

    // Writes the desktop's menu entry that starts this executable; what to tell the user.
    virtual std::string createMenuEntry() = 0;
    // Drags data out of source to wherever the user drops it; takes data over. Returns when
    // the drop is done or given up.
    virtual void dragOut(QWidget& source, QMimeData* data) = 0;

    virtual QDateTime now() = 0;
    virtual uint64_t random() = 0;
    virtual void seedRandom(uint64_t seed) = 0;
};
