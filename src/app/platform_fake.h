/*
 * Answers Platform's questions from plain public fields, so code written against that interface
 * runs without a real screen, clipboard or user. A test fills the fields before it drives the code
 * and reads the recorded vectors afterwards, in call order. setClipboardText goes through copy,
 * which updates the stored state and then calls the listener. Nothing moves on its own: the clock
 * and the pointer stay where the test put them.
 */
#pragma once

#include <QByteArray>
#include <deque>
#include <functional>
#include <utility>
#include <vector>

#include "app/platform.h"

// A scripted desktop for tests: every answer is set beforehand, every hand-over is recorded,
// and dialogs take their answers from queues (an empty queue means the user cancelled).
class FakePlatform : public Platform {
public:
    // The work area and the full width are independent fields; a test that scripts another monitor
    // sets both.
    QRect area{0, 0, 1920, 1050};
    int fullWidth = 1920;
    QPoint pointer{0, 500};
    bool active = true;
    QStringList fonts{"Segoe UI", "DejaVu Sans"};
    std::string clipboard;
    bool secret = false;
    std::function<void()> clipboardListener;  // set by onClipboardChange
    // Stands still until a test assigns it, so dates and names derived from now() come out the
    // same on each run.
    QDateTime clock{QDate(2022, 5, 27), QTime(12, 0, 0)};
    std::deque<uint64_t> randoms;  // empty: 0
    bool openSucceeds = true;
    // Runs inside each modal prompt or chooser, as a timer tick of the real event loop may.
    std::function<void()> whileDialogOpen;

    std::vector<std::string> openedUrls;
    std::vector<std::string> openedDocuments;
    // Every program start: the program, its arguments and its folder.
    struct Started {
        std::string program;
        std::vector<std::string> args;
        std::string folder;
    };
    std::vector<Started> startedPrograms;
    std::string startFailure;  // what startProgram answers; empty: it started
    // Every drag out: its formats and their bytes.
    std::vector<std::vector<std::pair<std::string, QByteArray>>> drags;
    std::vector<std::pair<std::string, int>> balloons;
    int menuEntriesCreated = 0;
    std::string menuEntryAnswer = "Menu entry written";
    std::vector<bool> stayOnTopRequests;
    std::vector<std::string> messages;
    std::vector<std::string> inputPrefills;
    std::vector<std::pair<std::string, std::string>> inputCaptions;  // caption, prompt
    std::vector<Rgb> colorInitials;
    std::vector<std::string> fontInitials;
    std::vector<uint64_t> seeds;

    // Each entry is itself optional: a nullopt in the queue scripts a cancel that comes between
    // two real answers.
    std::deque<std::optional<std::string>> inputAnswers;
    std::deque<std::optional<Rgb>> colorAnswers;
    std::deque<std::optional<std::string>> fontAnswers;
    std::deque<std::optional<std::string>> folderAnswers;
    std::deque<std::optional<std::string>> fileAnswers;
    std::deque<std::optional<std::string>> saveFileAnswers;
    std::deque<std::optional<int>> itemAnswers;
    std::vector<std::string> saveFileSuggestions;
    std::vector<std::vector<std::string>> itemChoices;

    QRect workArea() override { return area; }
    int screenWidth() override { return fullWidth; }
    QPoint pointerPos() override { return pointer; }
    bool applicationActive() override { return active; }
    QStringList fontFamilies() override { return fonts; }
    bool openUrl(const std::string& text) override;
    bool openDocument(const std::string& path) override;
    std::string startProgram(const std::string& program, const std::vector<std::string>& args,
                             const std::string& folder) override {
        // Recorded before the answer is given, so a start that startFailure turns down is listed
        // as well.
        startedPrograms.push_back({program, args, folder});
        return startFailure;
    }
    // Refers to the field itself: a caller that holds on to the reference sees the text of the
    // next copy, not the old one.
    const std::string& clipboardText() override { return clipboard; }
    // The window's own copies take the same way as foreign ones: the listener hears of them, and
    // secret falls back to false.
    void setClipboardText(const std::string& text) override { copy(text); }
    bool clipboardSecret() override { return secret; }
    void onClipboardChange(std::function<void()> changed) override {
        clipboardListener = std::move(changed);
    }
    // Another program copies text: the clipboard changes and the listener hears of it.
    void copy(const std::string& text, bool isSecret = false) {
        // Text and secret mark are both stored before the listener runs, because the listener may
        // ask for either at once and must not get one from the old copy and one from the new.
        clipboard = text;
        secret = isSecret;
        if (clipboardListener) clipboardListener();
    }
    void trayBalloon(const std::string& text, int ms) override { balloons.emplace_back(text, ms); }
    std::string createMenuEntry() override {
        ++menuEntriesCreated;
        return menuEntryAnswer;
    }
    void setStayOnTop(QWidget&, bool on) override { stayOnTopRequests.push_back(on); }
    std::optional<std::string> inputText(const std::string& caption, const std::string& prompt,
                                         const std::string& prefill) override;
    void messageBox(const std::string& text) override { messages.push_back(text); }
    std::optional<Rgb> chooseColor(Rgb initial) override;
    std::optional<std::string> chooseFont(const std::string& family) override;
    std::optional<std::string> chooseFolder() override { return take(folderAnswers); }
    std::optional<std::string> chooseFile() override { return take(fileAnswers); }
    std::optional<std::string> chooseSaveFile(const std::string& suggestedName) override {
        // The suggestion is kept even when the scripted answer is a cancel.
        saveFileSuggestions.push_back(suggestedName);
        return take(saveFileAnswers);
    }
    std::optional<int> chooseItem(const std::string&,
                                  const std::vector<std::string>& items) override {
        // The items offered are recorded, the caption is not.
        itemChoices.push_back(items);
        return take(itemAnswers);
    }
    void dragOut(QWidget& source, QMimeData* data) override;
    QDateTime now() override { return clock; }
    uint64_t random() override;
    void seedRandom(uint64_t seed) override { seeds.push_back(seed); }

private:
    void dialogOpen() {
        if (whileDialogOpen) whileDialogOpen();
    }
    // Pops the front answer. With a queue of {"a", nullopt}, the first call gives "a", the second
    // takes out the nullopt, and the third finds the queue empty; the caller sees the last two
    // alike, as a cancel.
    template <class T>
    static std::optional<T> take(std::deque<std::optional<T>>& q) {
        if (q.empty()) return std::nullopt;
        std::optional<T> v = q.front();
        q.pop_front();
        return v;
    }
};
