/*
 * Shows a large text file in a widget while workers index and search it, with a prompt line, a
 * status strip and a list of matching lines laid over or under the text. Key, wheel and mouse
 * events change the view, the search or the list, and then changed() brings the strip, the scroll
 * bar and the picture into line. Results of background work are fetched by a 50 ms timer whose
 * poll() also retries a step to a match that could not be settled at once. A second timer checks
 * the file while it is followed. Layout order matters: the prompt's geometry and stripLaidOut_
 * must be set before the text height is taken, because the height helpers read both.
 */
#include "app/text_view_box.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <climits>

#include "app/device_pixels.h"
#include "text/text.h"

using text::qs;

// The bar, timers, label and input are children of this widget, so Qt deletes them with it. No
// file is open yet, and neither timer runs until there is something to wait for.
TextViewBox::TextViewBox(QWidget* parent, const QString& name, Platform& platform)
    : QWidget(parent), platform_(platform) {
    setObjectName(name);
    // A click gives it the focus; opening gives it only where the settings say so (the pane).
    setFocusPolicy(Qt::ClickFocus);
    setCursor(Qt::IBeamCursor);
    bar_ = new QScrollBar(Qt::Vertical, this);
    bar_->hide();
    // Moves by the user scroll the view, while syncBar() sets syncing_ so that its own changes do
    // not come back here. The value is multiplied by barScale_ because the bar may count in
    // coarser units than the view.
    connect(bar_, &QScrollBar::valueChanged, this, [this](int v) {
        if (syncing_) return;
        view_.scrollTo(static_cast<uint64_t>(v) * barScale_);
        update();
    });
    poll_ = new QTimer(this);
    poll_->setInterval(50);
    connect(poll_, &QTimer::timeout, this, &TextViewBox::poll);
    follow_ = new QTimer(this);
    follow_->setInterval(kFollowMs);
    connect(follow_, &QTimer::timeout, this, &TextViewBox::checkFile);

    label_ = new QLabel(this);
    label_->setObjectName("TextViewerPromptLabel");
    label_->hide();
    input_ = new QLineEdit(this);
    input_->setObjectName("TextViewerInput");
    input_->setFrame(false);
    input_->hide();
    // The line edit has the focus while the prompt is open, so its keys reach promptKey() through
    // this filter.
    input_->installEventFilter(this);
}

// The prompt's input counts as part of the viewer: typing a pattern must not look as if the focus
// had left.
bool TextViewBox::focusWithin() const {
    return hasFocus() || (input_->isVisible() && input_->hasFocus());
}

// The height above the prompt, if one is open. It reads the input's actual height, so layoutView()
// must have placed the input first. At least 1, however small the widget gets.
int TextViewBox::textHeight() const {
    return std::max(1, height() - (prompt_ == Prompt::None ? 0 : input_->height()));
}

// Goes by stripLaidOut_, the strip as last laid out, and not by stripShown(), which can change
// with the clock or a worker's progress between two layouts.
int TextViewBox::viewHeight() const {
    return std::max(1, textHeight() - (stripLaidOut_ ? view_.rowHeight() : 0));
}

// Whether the strip is wanted now. Indexing counts only after kProgressAfterMs, so a file that is
// indexed quickly does not make the strip flash up. opened_ is read only with a file open and its
// index incomplete.
bool TextViewBox::stripShown() const {
    const LineIndex::Progress progress = view_.progress();
    const bool indexing = view_.isOpen() && !progress.complete &&
                          opened_.elapsed() >= kProgressAfterMs && progress.total > 0;
    return indexing || !searchStatus().isEmpty() || following_ || listShown_;
}

// Lays out again only when the wanted strip differs from the laid out one, so it is cheap enough
// to call on each paint and poll.
void TextViewBox::syncStrip() {
    if (stripShown() != stripLaidOut_) layoutView();
}

// Everything tied to the previous file goes first: matches, marks and a pending step hold offsets
// that mean nothing in the new text. opened_ must start before layoutView(), which asks
// stripShown() how long the file has been open.
void TextViewBox::openFile(const std::string& path) {
    notice_.clear();
    clearSearch();
    closePrompt();
    setFollowing(false);
    view_.open(path);
    opened_.start();
    layoutView();
    // A file whose index is complete at once needs no timer; a later search starts it itself.
    if (!view_.progress().complete) poll_->start();
    update();
}

// The search and its marks are dropped before the view gives up the file they refer to. The poll
// timer is stopped by hand, as no further tick is needed to find that out.
void TextViewBox::closeFile() {
    clearSearch();
    closePrompt();
    setFollowing(false);
    poll_->stop();
    view_.close();
    notice_.clear();
    layoutView();
    update();
}

void TextViewBox::setLook(const QFont& font, Rgb background, Rgb text) {
    // The font counts device pixels; this box lays out in the widget's own.
    const QFont shown = onScreen(font, devicePixelRatioF());
    setFont(shown);
    // The view measures rows with its own font, so it needs the same one as the widget, and the
    // changed row height then needs a new layout.
    view_.setFont(shown);
    background_ = background;
    text_ = text;
    layoutView();
    update();
}

// Takes over what the workers have done since the last tick. The strip comes before the bar
// because it changes the view's height and with it the scroll range.
void TextViewBox::poll() {
    view_.startIndexing();  // in case no paint came first
    const bool more = view_.refresh();
    const bool searching =
        search_ && !search_->progress().complete && !search_->progress().cancelled;
    // Stops once the index is complete, no search runs and no step waits. The test comes before
    // retryStep(), so a step settled in this tick lets the timer stop at the next one.
    if (view_.progress().complete && !searching && !pending_) poll_->stop();
    syncStrip();
    if (more) syncBar();
    if (pending_) retryStep();
    // Repaint for the progress line too, which shows after a moment.
    if (more || searching || opened_.elapsed() >= kProgressAfterMs) update();
}

void TextViewBox::layoutView() {
    // The prompt is at least one text row high, and higher when the line edit's own size hint asks
    // for it.
    const int boxHeight = std::max(view_.rowHeight(), input_->sizeHint().height());
    // Placed before the heights below are taken, since textHeight() subtracts the input's height.
    if (prompt_ != Prompt::None) {
        const int labelWidth = label_->sizeHint().width();
        label_->setGeometry(0, height() - boxHeight, labelWidth, boxHeight);
        input_->setGeometry(labelWidth, height() - boxHeight, width() - labelWidth, boxHeight);
    }
    // The status strip takes the bottom row: the text ends above it, so its last line is not
    // drawn under the strip.
    stripLaidOut_ = stripShown();
    const int h = viewHeight();
    // The bar takes room only when the text does not fit: first try without it.
    view_.setSize(width(), h);
    const bool needed = view_.isOpen() && view_.scrollRange() > 0;
    const int barWidth = needed ? bar_->sizeHint().width() : 0;
    // The bar narrows the text, so the view is sized a second time: with a width of 800 and a bar
    // of 16 it is tried at 800 and, if it does not fit, set to 784.
    if (needed) view_.setSize(width() - barWidth, h);
    // The bar runs down beside the strip too, as it uses textHeight() and not viewHeight(); the
    // prompt stays below it.
    bar_->setGeometry(width() - barWidth, 0, barWidth, textHeight());
    bar_->setVisible(needed);
    syncBar();
}

void TextViewBox::syncBar() {
    const uint64_t range = view_.scrollRange();
    if ((range > 0) != bar_->isVisible()) {
        layoutView();  // the bar comes or goes once the rest of the file is known
        return;
    }
    // QScrollBar counts in int, while the range is 64 bits wide. A range of 5,000,000,000 gives
    // 5,000,000,000 / 2,147,483,647 + 1 = 3, so the bar runs to 1,666,666,666 and each of its
    // units stands for 3 steps of the view.
    barScale_ = range / INT_MAX + 1;
    // Setting the range or value emits valueChanged. Unguarded, the rounded value would move the
    // view: position 100 at scale 3 becomes 33, which reads back as 99.
    syncing_ = true;
    bar_->setRange(0, static_cast<int>(range / barScale_));
    // With a coarse scale the division can give 0, and the bar would then not move at all, hence
    // at least 1 for both steps.
    bar_->setPageStep(
        std::max(1, static_cast<int>(view_.pageRows() * TextView::kSteps / barScale_)));
    bar_->setSingleStep(std::max(1, static_cast<int>(TextView::kSteps / barScale_)));
    bar_->setValue(static_cast<int>(view_.scrollPosition() / barScale_));
    syncing_ = false;
}

// The closing step of the input handlers. The strip is settled first because laying it out alters
// the range that the bar shows.
void TextViewBox::changed() {
    syncStrip();
    syncBar();
    update();
}

// The clipboard changes only when text was copied; an empty selection leaves its former contents
// alone, and one that is too large raises a notice instead.
void TextViewBox::copySelection() {
    std::string text;
    switch (view_.copySelection(text)) {
        case TextView::Copy::Copied:
            platform_.setClipboardText(text);
            break;
        case TextView::Copy::TooLarge:
            notice_ = tooLargeNotice();
            update();
            break;
        case TextView::Copy::Empty:
            break;
    }
}

void TextViewBox::paintEvent(QPaintEvent*) {
    syncStrip();  // the indexing progress comes after a while
    QPainter p(this);
    const QColor bg = QColor::fromRgb(background_);
    const QColor fg = QColor::fromRgb(text_);
    // Selected text shows inverted.
    const TextViewLook look{bg, fg, fg, bg};
    p.setFont(font());
    const int rowHeight = view_.rowHeight();
    const int textWidth = width() - (bar_->isVisible() ? bar_->width() : 0);
    // The list leaves one row free at the bottom: listShown_ by itself makes stripShown() true, so
    // the strip is there whenever the list is.
    if (listShown_ && search_) {
        list_.paint(p, *search_, view_, look, textWidth, textHeight() - rowHeight, rowHeight);
    } else {
        view_.paint(p, look);
    }
    p.setFont(font());
    const LineIndex::Progress progress = view_.progress();
    const bool indexing = view_.isOpen() && !progress.complete &&
                          opened_.elapsed() >= kProgressAfterMs && progress.total > 0;
    const QString status = searchStatus();
    if (stripLaidOut_) {
        // A strip along the bottom: what the search found on the left, how far the index or
        // the search got on the right, with a line growing under it.
        const QRect strip(0, textHeight() - rowHeight, textWidth, rowHeight);
        p.fillRect(strip, bg);
        p.setPen(fg);
        QString right;
        int percent = -1;
        // A running search takes the percentage before the index does. The test for a total above
        // 0 also guards the division below.
        if (search_ && !search_->progress().complete && search_->progress().total > 0 &&
            !search_->progress().cancelled && searchStarted_.elapsed() >= kProgressAfterMs) {
            const TextSearch::Progress sp = search_->progress();
            percent = static_cast<int>(sp.scanned * 100 / sp.total);
        } else if (indexing) {
            percent = static_cast<int>(progress.scanned * 100 / progress.total);
        }
        if (percent >= 0) {
            right = QStringLiteral("%1 %").arg(percent);
            // The line grows with the work: 30 of 120 bytes give 25 percent, which is 200 pixels
            // in a text 800 wide.
            p.fillRect(QRect(0, textHeight() - 2, textWidth * percent / 100, 2), fg);
        }
        if (following_) right = qs(msg("text-follow", "Follow")) + QStringLiteral("  ") + right;
        p.drawText(strip, Qt::AlignRight | Qt::AlignVCenter, right);
        p.drawText(strip.adjusted(rowHeight / 2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                   listShown_ ? qs(msg("text-search-list", "Matching lines: {status}",
                                       {{"status", status.toStdString()}}))
                              : status);
    }
    if (!notice_.isEmpty()) {
        // The frame is the measured text plus a row's height left and right and half of that above
        // and below, centred on the whole widget.
        const QRect box = p.fontMetrics().boundingRect(notice_).adjusted(-rowHeight, -rowHeight / 2,
                                                                         rowHeight, rowHeight / 2);
        const QRect at(QPoint((width() - box.width()) / 2, (height() - box.height()) / 2),
                       box.size());
        p.fillRect(at, bg);
        p.setPen(fg);
        // A one pixel pen draws the right and bottom edges just outside the rectangle given, so it
        // is made one smaller to stay on the filled box.
        p.drawRect(at.adjusted(0, 0, -1, -1));
        p.drawText(at, Qt::AlignCenter, notice_);
    }
    // The first screen is up: now the worker may take the rest of the file.
    view_.startIndexing();
}

void TextViewBox::resizeEvent(QResizeEvent*) { layoutView(); }

void TextViewBox::keyPressEvent(QKeyEvent* e) {
    // Cleared before the key is handled, so a notice raised by this very key, such as a copy that
    // is too large, stays until the next input.
    notice_.clear();
    if (listShown_ ? listKey(e) : viewKey(e)) {
        e->accept();
        changed();
        return;
    }
    // QWidget ignores a key it has no use for, which passes it on to the parent widget.
    QWidget::keyPressEvent(e);
}

namespace {

// The character a plain key press types: letters by key and Shift, so that n and N do not
// depend on what the keyboard layout puts into the event's text; nothing with Ctrl or Alt.
QString typed(const QKeyEvent* e) {
    // With Ctrl or Alt the result is empty, so the comparisons with single letters all fail and
    // Ctrl+G cannot be taken for g.
    if (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return QString();
    if (e->key() >= Qt::Key_A && e->key() <= Qt::Key_Z) {
        // Key_N is 13 after Key_A, which gives n, and N with Shift. Caps Lock has no part in it.
        const QChar c(u'a' + (e->key() - Qt::Key_A));
        return e->modifiers().testFlag(Qt::ShiftModifier) ? c.toUpper() : c;
    }
    return e->text();
}

}  // namespace

// Handles a key while the text is shown; false leaves it to the parent. Letters are compared with
// their case: n steps forward and N back, g goes to the start and G to the end.
bool TextViewBox::viewKey(QKeyEvent* e) {
    const bool ctrl = e->modifiers().testFlag(Qt::ControlModifier);
    const bool shift = e->modifiers().testFlag(Qt::ShiftModifier);
    const QString t = typed(e);
    if (e->matches(QKeySequence::Copy)) {
        copySelection();
    } else if (e->matches(QKeySequence::SelectAll)) {
        view_.selectAll();
    } else if (e->key() == Qt::Key_PageDown) {
        view_.pageDown();
    } else if (e->key() == Qt::Key_PageUp) {
        view_.pageUp();
    } else if (e->key() == Qt::Key_Down) {
        view_.scrollRows(1);
    } else if (e->key() == Qt::Key_Up) {
        view_.scrollRows(-1);
    } else if ((ctrl && e->key() == Qt::Key_Home) || t == "g") {
        view_.toStart();
    } else if ((ctrl && e->key() == Qt::Key_End) || t == "G") {
        view_.toEnd();
    } else if (t == "/" || (ctrl && e->key() == Qt::Key_F)) {
        openPrompt(Prompt::Search);
    } else if (t == ":" || (ctrl && e->key() == Qt::Key_G)) {
        openPrompt(Prompt::Line);
    } else if (t == "n" || t == "N") {
        step(t == "n");
    } else if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_F3) {
        step(!shift);
    } else if (t == "l") {
        showList(true);
    } else if (t == "F") {
        setFollowing(!following_);
    } else if (e->key() == Qt::Key_Escape) {
        // One layer per press: the running search, the marks, then the viewer itself.
        if (search_ && !search_->progress().complete && !search_->progress().cancelled) {
            // Cancelling keeps search_ and the matches found so far, so stepping among them still
            // works; the next Esc clears them.
            search_->cancel();
        } else if (search_ || !searchError_.isEmpty()) {
            clearSearch();
        } else if (isVisible()) {
            // Hidden already when the window took Esc for itself and closed the viewer.
            emit closeRequested();
        }
    } else {
        return false;
    }
    return true;
}

// Handles a key while the list is shown. The count is read afresh on each key, as it grows while
// the search runs.
bool TextViewBox::listKey(QKeyEvent* e) {
    const size_t count = search_ ? search_->progress().lines : 0;
    // One row less than fits, for the strip: a height of 400 with rows of 20 gives 19.
    const int page = std::max(1, textHeight() / view_.rowHeight() - 1);
    const QString t = typed(e);
    switch (e->key()) {
        case Qt::Key_Down:
            list_.move(1, count, page);
            return true;
        case Qt::Key_Up:
            list_.move(-1, count, page);
            return true;
        case Qt::Key_PageDown:
            list_.move(page, count, page);
            return true;
        case Qt::Key_PageUp:
            list_.move(-page, count, page);
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            showListLine();
            return true;
        case Qt::Key_Escape:
            showList(false);
            return true;
        default:
            break;
    }
    if (t == "l") {
        showList(false);
        return true;
    }
    if (t == "g" || t == "G") {
        // A move by the full count reaches past either end from whichever row is current, so it
        // relies on the list to stop at its first or last row.
        list_.move(t == "g" ? -static_cast<int64_t>(count) : static_cast<int64_t>(count), count,
                   page);
        return true;
    }
    return false;
}

void TextViewBox::wheelEvent(QWheelEvent* e) {
    notice_.clear();
    // Touchpads send small deltas, so the part below a full notch of 120 is kept. Three deltas of
    // 50 make 150: one notch, with 30 left over. Division rounds towards zero, so the same holds
    // for negative deltas.
    wheelRest_ += e->angleDelta().y();
    const int notches = wheelRest_ / 120;
    wheelRest_ -= notches * 120;
    // A positive delta, the wheel turned away from the user, goes towards the start, hence the
    // minus.
    if (notches != 0) view_.scrollRows(-int64_t{notches} * QApplication::wheelScrollLines());
    e->accept();
    changed();
}

void TextViewBox::mousePressEvent(QMouseEvent* e) {
    notice_.clear();
    if (listShown_ && e->button() == Qt::LeftButton) {
        const size_t count = search_ ? search_->progress().lines : 0;
        // With rows of 20 and row 10 at the top, a click at y = 45 means row 12.
        const size_t row =
            list_.top() +
            static_cast<size_t>(std::max(0, e->position().toPoint().y()) / view_.rowHeight());
        // A click below the last matching line chooses nothing.
        if (row < count) {
            list_.setCurrent(row, count, std::max(1, textHeight() / view_.rowHeight() - 1));
            showListLine();
        }
        QWidget::mousePressEvent(e);
        changed();
        return;
    }
    if (e->button() == Qt::LeftButton) {
        const uint64_t at = view_.offsetAt(e->position().toPoint());
        const bool extend = e->modifiers().testFlag(Qt::ShiftModifier);
        // A plain click puts anchor and caret at one offset, an empty selection that dragging then
        // extends. With Shift the old anchor stays and only the other end moves.
        view_.select(extend ? view_.anchor() : at, at);
    }
    QWidget::mousePressEvent(e);  // takes the focus
    update();
}

void TextViewBox::mouseMoveEvent(QMouseEvent* e) {
    if (!e->buttons().testFlag(Qt::LeftButton) || listShown_) return;
    const QPoint pos = e->position().toPoint();
    // Dragging past an edge scrolls a row per move.
    if (pos.y() < 0) view_.scrollRows(-1);
    if (pos.y() >= height()) view_.scrollRows(1);
    // The position is clamped to the widget, so a drag beyond an edge selects up to the row
    // scrolled in there, and the anchor stays where the press put it.
    view_.select(view_.anchor(), view_.offsetAt({pos.x(), std::clamp(pos.y(), 0, height() - 1)}));
    changed();
}

// prompt_ is set first, because both promptLabel() and layoutView() depend on it.
void TextViewBox::openPrompt(Prompt p) {
    prompt_ = p;
    promptLabel();
    // A search starts with the last pattern, selected as a whole: Enter repeats it and typing
    // replaces it. A line number starts empty.
    input_->setText(p == Prompt::Search ? QString::fromStdString(query_.text) : QString());
    input_->selectAll();
    label_->show();
    input_->show();
    input_->setFocus();
    layoutView();
    update();
}

void TextViewBox::closePrompt() {
    // openFile() and closeFile() call this with no prompt open too; without the check they would
    // pull the focus to the viewer.
    const bool had = prompt_ != Prompt::None;
    prompt_ = Prompt::None;
    label_->hide();
    input_->hide();
    if (had) {
        setFocus();
        layoutView();
    }
}

void TextViewBox::promptLabel() {
    QString text = QStringLiteral(" Line: ");
    if (prompt_ == Prompt::Search) {
        text = query_.mode == SearchQuery::Mode::Regex ? QStringLiteral(" Regex")
                                                       : QStringLiteral(" Find");
        if (query_.ignoreCase) text += QStringLiteral(" (any case)");
        text += QStringLiteral(": ");
    }
    label_->setText(text);
    QPalette pal = label_->palette();
    pal.setColor(QPalette::WindowText, QColor::fromRgb(text_));
    pal.setColor(QPalette::Window, QColor::fromRgb(background_));
    label_->setPalette(pal);
    label_->setAutoFillBackground(true);
    label_->setFont(font());
    input_->setFont(font());
}

bool TextViewBox::eventFilter(QObject* watched, QEvent* e) {
    // True from promptKey() keeps the key from the line edit; false lets it be typed as usual.
    if (watched == input_ && e->type() == QEvent::KeyPress)
        return promptKey(static_cast<QKeyEvent*>(e));
    return QWidget::eventFilter(watched, e);
}

bool TextViewBox::promptKey(QKeyEvent* e) {
    const bool ctrl = e->modifiers().testFlag(Qt::ControlModifier);
    const bool shift = e->modifiers().testFlag(Qt::ShiftModifier);
    notice_.clear();
    if (e->key() == Qt::Key_Escape) {
        closePrompt();
    } else if (prompt_ == Prompt::Search && ctrl &&
               (e->key() == Qt::Key_I || e->key() == Qt::Key_R)) {
        // This changes query_ but starts no search; the new setting takes effect with Enter, or
        // with the next search started from query_.
        if (e->key() == Qt::Key_I)
            query_.ignoreCase = !query_.ignoreCase;
        else
            query_.mode = query_.mode == SearchQuery::Mode::Regex ? SearchQuery::Mode::Text
                                                                  : SearchQuery::Mode::Regex;
        promptLabel();
        // The label's text has changed its width, and the input begins where the label ends.
        layoutView();
    } else if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_F3) {
        if (prompt_ == Prompt::Line) {
            bool ok = false;
            const qulonglong line = input_->text().trimmed().toULongLong(&ok);
            closePrompt();
            // Empty or non-numeric input leaves ok false: the prompt closes and the view stays
            // where it is.
            if (ok) view_.toLine(line);
        } else {
            SearchQuery q = query_;
            q.text = input_->text().toStdString();
            // For an unchanged query this returns at once with the old search kept, so Enter
            // simply steps on to the next match.
            search(q);
            if (!search_) return true;  // the box stays for the pattern to be mended
            closePrompt();
            step(!shift);
        }
    } else {
        return false;
    }
    changed();
    return true;
}

// Drops the results but keeps query_, which lets n, the list or a replaced file search for the
// same pattern again. The strip is settled last, when the status it depends on is gone.
void TextViewBox::clearSearch() {
    pending_.reset();
    search_.reset();
    searchError_.clear();
    stepStatus_.clear();
    view_.setMarks(nullptr);
    listShown_ = false;
    list_.reset();
    syncStrip();
}

void TextViewBox::search(const SearchQuery& query) {
    if (search_ && query == query_ && search_->matcher().query() == query) return;
    clearSearch();
    query_ = query;
    auto matcher = std::make_shared<TextMatcher>(query);
    // Callers learn of a failure by search_ being null. The error text goes to the strip through
    // searchStatus().
    if (!matcher->valid()) {
        searchError_ = matcher->error();
        update();
        return;
    }
    if (!view_.isOpen() || !view_.source()->ok()) return;
    search_ = std::make_unique<TextSearch>(view_.source(), matcher, view_.progress().total);
    search_->start();
    searchStarted_.start();
    // The view marks matches with the same matcher the search uses, so the marks and the counts
    // follow one pattern.
    view_.setMarks(matcher);
    // The timer may have stopped when the index was complete; the search needs it again for its
    // progress and for pending steps.
    poll_->start();
    syncStrip();
    update();
}

// Blocks until the search ends, then polls once by hand so that the strip, the bar and a pending
// step show the outcome without waiting for a tick.
void TextViewBox::waitForSearch() {
    if (search_) search_->wait();
    poll();
}

// An empty result means there is nothing to say, and stripShown() relies on that. All counts come
// from one snapshot, so matches and lines agree even while the worker goes on.
QString TextViewBox::searchStatus() const {
    if (!searchError_.isEmpty()) return searchError_;
    if (!search_) return QString();
    const TextSearch::Progress p = search_->progress();
    QString s;
    const std::string matches = std::to_string(p.matches);
    const std::string lines = std::to_string(p.lines);
    // One form for one and another for the rest: a match is always on a line.
    if (p.complete && p.matches == 1)
        s = qs(msg("text-search-count-one", "1 match on 1 line"));
    else if (p.complete && p.lines == 1)
        s = qs(msg("text-search-count-one-line", "{matches} matches on 1 line",
                   {{"matches", matches}}));
    else if (p.complete)
        s = qs(msg("text-search-count", "{matches} matches on {lines} lines",
                   {{"matches", matches}, {"lines", lines}}));
    else if (p.cancelled && p.matches == 1)
        s = qs(msg("text-search-stopped-one", "Stopped: 1 match so far"));
    else if (p.cancelled)
        s = qs(msg("text-search-stopped", "Stopped: {matches} matches so far",
                   {{"matches", matches}}));
    else if (p.matches == 1)
        s = qs(msg("text-search-running-one", "Searching: 1 match so far"));
    else
        s = qs(msg("text-search-running", "Searching: {matches} matches so far",
                   {{"matches", matches}}));
    if (!stepStatus_.isEmpty()) s += QStringLiteral("  ·  ") + stepStatus_;
    return s;
}

void TextViewBox::step(bool forward) {
    stepStatus_.clear();
    if (!search_) {
        if (query_.text.empty()) {
            openPrompt(Prompt::Search);
            return;
        }
        // After Esc cleared the marks, n searches for the last pattern again. If that fails there
        // is nothing to step through.
        search(query_);
        if (!search_) return;
    }
    // From the selected match while it is on screen; else forward from the top of the
    // screen, back from its bottom.
    uint64_t from = 0;
    // A selection dragged backwards has its caret before its anchor, so the lower of the two is
    // its start.
    const uint64_t selFrom = std::min(view_.anchor(), view_.caret());
    const uint64_t top = view_.blockCount() ? view_.offsetAt({0, 0}) : 0;
    const uint64_t bottom = view_.blockCount() ? view_.offsetAt({width(), viewHeight() - 1}) : 0;
    // With a match selected at 500, forward looks from 501 so as not to find the same one again,
    // and back looks from 500. A selection scrolled out of sight is passed over, so the step
    // starts from what the user sees.
    if (view_.anchor() != view_.caret() && selFrom >= top && selFrom <= bottom)
        from = forward ? selFrom + 1 : selFrom;
    else
        from = forward ? top : bottom;
    // Replaces a step still waiting: of several quick presses on a slow search, the last one
    // counts. What cannot be settled now is retried by poll().
    pending_ = Pending{from, forward};
    retryStep();
}

void TextViewBox::retryStep() {
    if (!pending_ || !search_) return;
    syncStrip();  // what is on screen depends on it
    const Pending want = *pending_;
    // Read before looking for the match. Were it read afterwards, the worker could find a match
    // and finish in between, and the step would wrongly report that there is none.
    const TextSearch::Progress before = search_->progress();
    const std::optional<MatchFound> m =
        findMatch(*view_.source(), *search_, want.from, want.forward);
    if (m) {
        if (!view_.reveal(m->from)) return;  // the index has not got there yet
        view_.select(m->from, m->to);
        pending_.reset();
        stepStatus_.clear();
        changed();
        return;
    }
    // Going forward, a match may still come while the search runs; going back, every line
    // before the position is found once the search has passed it.
    const bool mayCome =
        !before.complete && !before.cancelled && (want.forward || before.scanned < want.from);
    // Stays pending for the next poll. Going back from 500 with 300 scanned, a match may still
    // turn up; with 600 scanned the answer is final. Going forward, it is final when the search is
    // complete or cancelled.
    if (mayCome) return;
    pending_.reset();
    stepStatus_ = qs(want.forward ? msg("text-search-none-below", "No match below")
                                  : msg("text-search-none-above", "No match above"));
    update();
}

void TextViewBox::showList(bool on) {
    // Without a search the last pattern is run first; with no pattern, or one that fails, the text
    // stays on show.
    if (on && !search_) {
        if (!query_.text.empty()) search(query_);
        if (!search_) return;
    }
    listShown_ = on;
    if (on) {
        // The list starts at the first matching line at or after the top of the text.
        const size_t count = search_->progress().lines;
        const uint64_t top = view_.blockCount() ? view_.offsetAt({0, 0}) : 0;
        list_.reset();
        list_.setCurrent(search_->lineAtOrAfter(top, count), count,
                         std::max(1, textHeight() / view_.rowHeight() - 1));
    }
    update();
}

void TextViewBox::showListLine() {
    // Also covers an empty list, where row 0 is not below a count of 0.
    if (!search_ || list_.current() >= search_->progress().lines) return;
    const uint64_t line = search_->lineStart(list_.current());
    showList(false);
    // Looking forward from the start of the line finds its first match, which is then selected as
    // a step would do it.
    const auto m = findMatch(*view_.source(), *search_, line, true);
    if (m && view_.reveal(m->from)) {
        view_.select(m->from, m->to);
    } else if (view_.reveal(line)) {
        view_.select(line, line);
    } else {
        // The index has not reached the line yet, so the jump is left as a pending step from
        // there, which poll() completes.
        pending_ = Pending{line, true};
    }
}

void TextViewBox::setFollowing(bool on) {
    following_ = on;
    if (on) {
        // Goes to the end at once and does not wait for the first tick of the timer.
        view_.toEnd();
        follow_->start();
    } else {
        follow_->stop();
    }
    syncStrip();
    update();
}

void TextViewBox::checkFile() {
    // Noted now, because clearSearch() below drops search_ before the question is asked.
    const bool searched = search_ != nullptr;
    const TextView::Change change = view_.checkFile();
    switch (change) {
        case TextView::Change::None:
            // Nothing has changed, so the timer's many idle ticks cost no layout or repaint.
            return;
        case TextView::Change::Grew:
            // The new lines are searched too, by the search under way or after it.
            if (search_) search_->extend(view_.progress().total);
            break;
        case TextView::Change::Removed:
            // The text shown is still the file's, and so are the search's matches.
            notice_ = removedNotice();
            break;
        case TextView::Change::Truncated:
        case TextView::Change::Replaced:
            // The old search read the old file: search the new one for the same.
            notice_ = change == TextView::Change::Truncated ? truncatedNotice() : replacedNotice();
            clearSearch();
            // query_ has survived clearSearch(), so the same pattern runs on the new text. The
            // notice stays as well, as clearing the search does not touch it.
            if (searched) search(query_);
            break;
    }
    // The poll timer may have stopped long ago; it has to run again to take in the rest, and it
    // stops by itself when all is done.
    poll_->start();
    changed();
}
