#pragma once

#include <QElapsedTimer>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <optional>
#include <string>

#include "app/platform.h"
#include "base/message.h"
#include "settings/settings.h"
#include "viewers/match_list.h"
#include "viewers/text_search.h"
#include "viewers/text_view.h"

// The text viewer's text area: a read-only view of a file of any size. It paints only the
// rows on screen (TextView decides which) and turns keys, wheel and mouse into TextView
// calls; the scroll bar is estimated while the worker indexes and exact once it is done.
//
// With the focus (clicked into, or given on open), it has keys of its own: / or Ctrl+F search (a
// box along the bottom; Ctrl+I there switches any case, Ctrl+R regular expressions), n, Enter and
// F3 the next match, N, Shift+Enter and Shift+F3 the one before, l the list of matching lines, g
// and G the start and end, : or Ctrl+G a line number, F follows a growing file, Esc stops a search,
// leaves the list, clears the marks, and then closes the viewer.
class TextViewBox : public QWidget {
    Q_OBJECT
public:
    TextViewBox(QWidget* parent, const QString& name, Platform& platform);

    void openFile(const std::string& path);
    // Empties the box and frees the file, its index and its layouts.
    void closeFile();
    TextView& view() { return view_; }
    // Indexes the rest of the file here and takes it up (tests).
    void waitForIndex() {
        view_.waitForIndex();
        poll();
    }

    void setLook(const QFont& font, Rgb background, Rgb text);
    // The notice painted over the text until the next key or click; empty when none.
    QString notice() const { return notice_; }
    // Copies the selection to the clipboard, or shows why not.
    void copySelection();

    static QString tooLargeNotice() {
        return QString::fromStdString(
            msg("selection-too-large", "Selection over 64 MB: not copied"));
    }
    static QString truncatedNotice() {
        return QString::fromStdString(
            msg("file-truncated", "The file was truncated: opened again"));
    }
    static QString replacedNotice() {
        return QString::fromStdString(msg("file-replaced", "The file was replaced: opened again"));
    }
    static QString removedNotice() {
        return QString::fromStdString(
            msg("file-removed", "The file was removed: shown as it was until a new one comes"));
    }
    // How often a followed file is looked at.
    static constexpr int kFollowMs = 200;

    // The search box and the line box (one box along the bottom), and what they do.
    enum class Prompt { None, Search, Line };
    Prompt prompt() const { return prompt_; }
    QLineEdit* input() { return input_; }
    void openPrompt(Prompt p);
    // Searches for query (a new search when it differs from the last) and selects the next
    // (or previous) match from the selection or the top of the screen.
    void search(const SearchQuery& query);
    void step(bool forward);
    const SearchQuery& query() const { return query_; }
    TextSearch* currentSearch() { return search_.get(); }
    // What the status strip says about the search: its count, its progress or its error.
    QString searchStatus() const;
    // Waits for the search to end and takes up its result (tests).
    void waitForSearch();
    // The list of matching lines instead of the text.
    bool listShown() const { return listShown_; }
    void showList(bool on);
    MatchList& list() { return list_; }
    bool following() const { return following_; }
    void setFollowing(bool on);
    // Looks at the file under its name now, as the follow timer does.
    void checkFile();
    // Whether the keyboard focus is in the box or in its search box.
    bool focusWithin() const;

    // Progress shows only when indexing takes longer than this.
    static constexpr int kProgressAfterMs = 300;

signals:
    // Esc with nothing of the viewer's own left to undo.
    void closeRequested();

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    bool viewKey(QKeyEvent* e);
    bool listKey(QKeyEvent* e);
    bool promptKey(QKeyEvent* e);
    void closePrompt();
    void promptLabel();
    void clearSearch();
    void showListLine();
    // Takes up a step that waited for the search or the index to get there.
    void retryStep();
    int textHeight() const;
    // The text's own height: above the strip when the strip shows.
    int viewHeight() const;
    // Whether the status strip shows: the search, the index's progress, follow, the list.
    bool stripShown() const;
    // Lays out again when the strip came or went since the last layout.
    void syncStrip();
    void poll();
    void layoutView();
    void syncBar();
    void changed();

    Platform& platform_;
    TextView view_;
    QScrollBar* bar_;
    QTimer* poll_;
    QElapsedTimer opened_;
    Rgb background_ = 0xFFFFFF;
    Rgb text_ = 0;
    QString notice_;
    int wheelRest_ = 0;  // wheel delta short of a whole step
    uint64_t barScale_ = 1;
    bool syncing_ = false;
    bool stripLaidOut_ = false;  // the text was laid out above the strip

    QLabel* label_;
    QLineEdit* input_;
    Prompt prompt_ = Prompt::None;
    SearchQuery query_;
    QString searchError_;
    QString stepStatus_;  // "No match below" and the like
    std::unique_ptr<TextSearch> search_;
    QElapsedTimer searchStarted_;
    struct Pending {
        uint64_t from;
        bool forward;
    };
    std::optional<Pending> pending_;
    bool listShown_ = false;
    MatchList list_;
    bool following_ = false;
    QTimer* follow_;
};
