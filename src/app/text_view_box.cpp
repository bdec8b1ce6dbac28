#include "app/text_view_box.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <climits>

TextViewBox::TextViewBox(QWidget* parent, const QString& name, Platform& platform)
    : QWidget(parent), platform_(platform) {
    setObjectName(name);
    setFocusPolicy(Qt::ClickFocus);  // opening the viewer leaves the focus where it was
    setCursor(Qt::IBeamCursor);
    bar_ = new QScrollBar(Qt::Vertical, this);
    bar_->hide();
    connect(bar_, &QScrollBar::valueChanged, this, [this](int v) {
        if (syncing_) return;
        view_.scrollTo(static_cast<uint64_t>(v) * barScale_);
        update();
    });
    poll_ = new QTimer(this);
    poll_->setInterval(50);
    connect(poll_, &QTimer::timeout, this, &TextViewBox::poll);
}

void TextViewBox::openFile(const std::string& path) {
    notice_.clear();
    view_.open(path);
    opened_.start();
    layoutView();
    if (!view_.progress().complete) poll_->start();
    update();
}

void TextViewBox::closeFile() {
    poll_->stop();
    view_.close();
    notice_.clear();
    layoutView();
    update();
}

void TextViewBox::setLook(const QFont& font, Rgb background, Rgb text) {
    setFont(font);
    view_.setFont(font);
    background_ = background;
    text_ = text;
    layoutView();
    update();
}

void TextViewBox::poll() {
    view_.startIndexing();  // in case no paint came first
    const bool more = view_.refresh();
    if (view_.progress().complete) poll_->stop();
    if (more) syncBar();
    // Repaint for the progress line too, which shows after a moment.
    if (more || opened_.elapsed() >= kProgressAfterMs) update();
}

void TextViewBox::layoutView() {
    // The bar takes room only when the text does not fit: first try without it.
    view_.setSize(width(), height());
    const bool needed = view_.isOpen() && view_.scrollRange() > 0;
    const int barWidth = needed ? bar_->sizeHint().width() : 0;
    if (needed) view_.setSize(width() - barWidth, height());
    bar_->setGeometry(width() - barWidth, 0, barWidth, height());
    bar_->setVisible(needed);
    syncBar();
}

void TextViewBox::syncBar() {
    const uint64_t range = view_.scrollRange();
    if ((range > 0) != bar_->isVisible()) {
        layoutView();  // the bar comes or goes once the rest of the file is known
        return;
    }
    barScale_ = range / INT_MAX + 1;
    syncing_ = true;
    bar_->setRange(0, static_cast<int>(range / barScale_));
    bar_->setPageStep(std::max(1, static_cast<int>(view_.pageRows() * TextView::kSteps / barScale_)));
    bar_->setSingleStep(std::max(1, static_cast<int>(TextView::kSteps / barScale_)));
    bar_->setValue(static_cast<int>(view_.scrollPosition() / barScale_));
    syncing_ = false;
}

void TextViewBox::changed() {
    syncBar();
    update();
}

void TextViewBox::copySelection() {
    std::string text;
    switch (view_.copySelection(text)) {
        case TextView::Copy::Copied:
            platform_.setClipboardText(text);
            break;
        case TextView::Copy::TooLarge:
            notice_ = kTooLargeNotice;
            update();
            break;
        case TextView::Copy::Empty:
            break;
    }
}

void TextViewBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QColor bg = QColor::fromRgb(background_);
    const QColor fg = QColor::fromRgb(text_);
    // Selected text shows inverted.
    view_.paint(p, {bg, fg, fg, bg});
    p.setFont(font());
    const int rowHeight = view_.rowHeight();
    const LineIndex::Progress progress = view_.progress();
    if (view_.isOpen() && !progress.complete && opened_.elapsed() >= kProgressAfterMs &&
        progress.total > 0) {
        // A strip along the bottom grows with the part indexed; its caption says how far.
        const int textWidth = view_.isOpen() ? width() - (bar_->isVisible() ? bar_->width() : 0)
                                             : width();
        const int percent = static_cast<int>(progress.scanned * 100 / progress.total);
        const QRect strip(0, height() - rowHeight, textWidth, rowHeight);
        p.fillRect(strip, bg);
        p.fillRect(QRect(0, height() - 2, textWidth * percent / 100, 2), fg);
        p.setPen(fg);
        p.drawText(strip, Qt::AlignRight | Qt::AlignVCenter,
                   QStringLiteral("%1 %").arg(percent));
    }
    if (!notice_.isEmpty()) {
        const QRect box = p.fontMetrics().boundingRect(notice_).adjusted(-rowHeight, -rowHeight / 2,
                                                                          rowHeight, rowHeight / 2);
        const QRect at(QPoint((width() - box.width()) / 2, (height() - box.height()) / 2),
                       box.size());
        p.fillRect(at, bg);
        p.setPen(fg);
        p.drawRect(at.adjusted(0, 0, -1, -1));
        p.drawText(at, Qt::AlignCenter, notice_);
    }
    // The first screen is up: now the worker may take the rest of the file.
    view_.startIndexing();
}

void TextViewBox::resizeEvent(QResizeEvent*) { layoutView(); }

void TextViewBox::keyPressEvent(QKeyEvent* e) {
    notice_.clear();
    const bool ctrl = e->modifiers().testFlag(Qt::ControlModifier);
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
    } else if (ctrl && e->key() == Qt::Key_Home) {
        view_.toStart();
    } else if (ctrl && e->key() == Qt::Key_End) {
        view_.toEnd();
    } else {
        QWidget::keyPressEvent(e);
        return;
    }
    e->accept();
    changed();
}

void TextViewBox::wheelEvent(QWheelEvent* e) {
    notice_.clear();
    wheelRest_ += e->angleDelta().y();
    const int notches = wheelRest_ / 120;
    wheelRest_ -= notches * 120;
    if (notches != 0) view_.scrollRows(-int64_t{notches} * QApplication::wheelScrollLines());
    e->accept();
    changed();
}

void TextViewBox::mousePressEvent(QMouseEvent* e) {
    notice_.clear();
    if (e->button() == Qt::LeftButton) {
        const uint64_t at = view_.offsetAt(e->position().toPoint());
        const bool extend = e->modifiers().testFlag(Qt::ShiftModifier);
        view_.select(extend ? view_.anchor() : at, at);
    }
    QWidget::mousePressEvent(e);  // takes the focus
    update();
}

void TextViewBox::mouseMoveEvent(QMouseEvent* e) {
    if (!e->buttons().testFlag(Qt::LeftButton)) return;
    const QPoint pos = e->position().toPoint();
    // Dragging past an edge scrolls a row per move.
    if (pos.y() < 0) view_.scrollRows(-1);
    if (pos.y() >= height()) view_.scrollRows(1);
    view_.select(view_.anchor(), view_.offsetAt({pos.x(), std::clamp(pos.y(), 0, height() - 1)}));
    changed();
}
