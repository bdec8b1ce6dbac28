#pragma once

#include <QObject>
#include <QRandomGenerator64>
#include <memory>

#include <QUrl>

#include "app/platform.h"

class QInputDialog;
class QMessageBox;
class QSystemTrayIcon;

// The real desktop, through Qt. Nothing here goes through a shell.
class QtPlatform : public Platform {
public:
    QtPlatform();
    ~QtPlatform() override;

    QRect workArea() override;
    int screenWidth() override;
    QPoint pointerPos() override;
    bool applicationActive() override;
    QStringList fontFamilies() override;
    bool openUrl(const std::string& text) override;
    bool openDocument(const std::string& path) override;
    void dragOut(QWidget& source, QMimeData* data) override;
    std::string startProgram(const std::string& program, const std::vector<std::string>& args,
                             const std::string& folder) override;
    const std::string& clipboardText() override;
    void setClipboardText(const std::string& text) override;
    bool clipboardSecret() override;
    void onClipboardChange(std::function<void()> changed) override;
    void trayBalloon(const std::string& text, int ms) override;
    std::string createMenuEntry() override;
    void setStayOnTop(QWidget& window, bool on) override;
    std::optional<std::string> inputText(const std::string& caption, const std::string& prompt,
                                         const std::string& prefill) override;
    void messageBox(const std::string& text) override;
    std::optional<Rgb> chooseColor(Rgb initial) override;
    std::optional<std::string> chooseFont(const std::string& family) override;
    std::optional<std::string> chooseFolder() override;
    std::optional<std::string> chooseFile() override;
    std::optional<std::string> chooseSaveFile(const std::string& suggestedName) override;
    std::optional<int> chooseItem(const std::string& caption,
                                  const std::vector<std::string>& items) override;
    QDateTime now() override;
    uint64_t random() override;
    void seedRandom(uint64_t seed) override;

private:
    // Fetching and converting the clipboard costs in proportion to its size, and a big one
    // may sit there for hours: it is read once per change, which Qt signals (on X11 through
    // the XFixes selection events).
    void readClipboardIfChanged();
    QObject clipboardWatch_;
    bool clipboardChanged_ = true;
    std::string clipboardText_;
    bool clipboardSecret_ = false;
    std::function<void()> clipboardListener_;

    std::unique_ptr<QSystemTrayIcon> tray_;
    QRandomGenerator64 rng_;
};

// The file URL of a path given as bytes.
QUrl fileUrl(const std::string& path);

// The text input box as inputText shows it, not yet shown: its edit field wide enough for the
// whole text (a long path, a dated file name), the box no wider than maxWidth.
std::unique_ptr<QInputDialog> makeInputBox(QWidget* parent, const std::string& caption,
                                           const std::string& prompt, const std::string& prefill,
                                           int maxWidth);

// The message box as messageBox shows it, not yet shown. Like every dialog it is laid out in
// logical pixels, so it grows with the screen's scale where the main window does not.
std::unique_ptr<QMessageBox> makeMessageBox(QWidget* parent, const std::string& text);
