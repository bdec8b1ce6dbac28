/*
 * Supplies three controls: a coloured, captioned panel that can act as a button, a picture drawn
 * pixel for pixel on the screen, and a text box. Their event handlers mostly turn Qt events into
 * signals, so owners connect to them instead of subclassing. A panel's connections also decide its
 * behaviour: setTabStops reads them to tell buttons from plain areas, so it has to run after the
 * connecting. A panel without a colour of its own looks one up through its parents whenever it
 * paints.
 */
#include "app/widgets.h"

#include <QEnterEvent>
#include <QKeyEvent>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "app/device_pixels.h"
#include "app/dock.h"

namespace {

constexpr qreal kMargin = 4;  // a QTextDocument's own margin

// Changes one role in a copy of the palette and leaves the others, so background and font colours
// can be set in either order.
void setRole(QWidget* w, QPalette::ColorRole role, Rgb c) {
    QPalette p = w->palette();
    p.setColor(role, QColor::fromRgb(c));
    w->setPalette(p);
}

}  // namespace

// Works with Panel::color() as a walk up the parents: a panel without its own colour asks here
// about its parent, until a panel with a colour, a widget that is no panel, or the top ends it.
Rgb shownColor(const QWidget* w) {
    if (auto* p = qobject_cast<const Panel*>(w)) return p->color();
    return w->palette().color(QPalette::Window).rgb();
}

Panel::Panel(QWidget* parent, const QString& name, int w, int h, const QString& caption)
    : QFrame(parent), caption_(caption) {
    setObjectName(name);
    setFrameShape(QFrame::NoFrame);
    resize(w, h);
}

void Panel::setCaption(const QString& c) {
    if (c == caption_) return;
    caption_ = c;
    update();
}

// A panel counts as a button once something is connected to its press or its click; with no
// connection, setTabStops passes it over.
bool Panel::clickable() const {
    return isSignalConnected(QMetaMethod::fromSignal(&Panel::mouseDown)) ||
           isSignalConnected(QMetaMethod::fromSignal(&Panel::clicked));
}

bool Panel::followsMouse() const {
    return isSignalConnected(QMetaMethod::fromSignal(&Panel::mouseMove));
}

void Panel::setTabStop(bool on) {
    setFocusPolicy(on ? Qt::TabFocus : Qt::NoFocus);
    // A changed policy does not take away focus the panel already has, so it is dropped here.
    if (!on && hasFocus()) clearFocus();
}

bool Panel::pressesButton(int key, Qt::KeyboardModifiers mods) {
    // Shift and the keypad flag do not matter: Shift+Enter and the keypad's Enter press the
    // button, Ctrl+Enter and Alt+Space do not.
    if (mods & (Qt::AltModifier | Qt::ControlModifier)) return false;
    return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space;
}

void Panel::keyPressEvent(QKeyEvent* e) {
    // Keys that press nothing go to the base class, which ignores them so that the parent gets its
    // turn.
    if (!tabStop() || !pressesButton(e->key(), e->modifiers())) {
        QFrame::keyPressEvent(e);
        return;
    }
    e->accept();
    // As a click would: the action may hide or rebuild what holds this panel.
    QPointer<Panel> self(this);
    emit mouseDown(Qt::LeftButton, {}, QPoint(1, 1));
    // self turns null when a slot deletes the panel, so it is checked again before each further
    // signal.
    if (self) emit mouseUp(Qt::LeftButton, {}, QPoint(1, 1));
    if (self) emit clicked();
}

void Panel::focusInEvent(QFocusEvent* e) {
    QFrame::focusInEvent(e);
    update();
}

void Panel::focusOutEvent(QFocusEvent* e) {
    QFrame::focusOutEvent(e);
    update();
}

void setTabStops(QWidget* root, bool on, std::initializer_list<const QWidget*> skip) {
    // A skipped widget takes everything inside it along; null entries in the list are passed over.
    auto skipped = [&skip](const QWidget* w) {
        for (const QWidget* s : skip)
            if (s && (w == s || s->isAncestorOf(w))) return true;
        return false;
    };
    QList<QWidget*> all = root->findChildren<QWidget*>();
    // findChildren leaves out the root itself.
    all.prepend(root);
    for (QWidget* w : all) {
        if (skipped(w)) continue;
        if (auto* p = qobject_cast<Panel*>(w)) {
            if (p->clickable() && !p->followsMouse()) p->setTabStop(on);
        } else if (auto* m = qobject_cast<Memo*>(w)) {
            // When on, Tab leaves the text box instead of typing a tab character.
            m->setTabChangesFocus(on);
        }
    }
}

void Panel::setCaptionAlignment(Qt::Alignment a) {
    captionAlign_ = a;
    update();
}

void Panel::setColor(Rgb c) {
    // own_ ends the lookup in color(). The Window role set below is what Qt fills the background
    // with before paintEvent, and children whose palette inherits it show it too.
    own_ = c;
    setAutoFillBackground(true);
    setRole(this, QPalette::Window, c);
    update();
}

Rgb Panel::color() const {
    if (own_) return *own_;
    if (const QWidget* p = parentWidget()) return shownColor(p);
    return palette().color(QPalette::Window).rgb();
}

void Panel::setFontColor(Rgb c) { setRole(this, QPalette::WindowText, c); }

Rgb Panel::fontColor() const { return palette().color(QPalette::WindowText).rgb(); }

void Panel::paintEvent(QPaintEvent* e) {
    QFrame::paintEvent(e);
    QPainter p(this);
    // An own colour is filled by the frame; an inherited one is filled here, since a sibling
    // painted before this panel would otherwise show through it.
    if (!own_) p.fillRect(rect(), QColor::fromRgb(color()));
    if (hasFocus()) {
        // The keyboard's place: a frame in the caption's colour, inside the panel.
        const qreal w =
            std::max<qreal>(2, std::round(devicePixelRatioF() * 2)) / devicePixelRatioF();
        // The frame is a whole number of screen pixels wide, at least 2: at a ratio of 1.25, 2.5
        // rounds to 3 and w is 3 / 1.25 = 2.4.
        p.setPen(QPen(palette().color(QPalette::WindowText), w));
        p.setBrush(Qt::NoBrush);
        // A pen is centred on its line, so half its width is taken off each side; otherwise the
        // outer half would be clipped.
        p.drawRect(QRectF(rect()).adjusted(w / 2, w / 2, -w / 2, -w / 2));
    }
    if (caption_.isEmpty()) return;
    p.setPen(palette().color(QPalette::WindowText));
    p.setFont(onScreen(font(), devicePixelRatioF()));
    p.drawText(rect(), static_cast<int>(captionAlign_), caption_);
}

void Panel::resizeEvent(QResizeEvent* e) {
    QFrame::resizeEvent(e);
    layoutDocks(this);
}

void Panel::mousePressEvent(QMouseEvent* e) {
    // The base handler is not called: it would ignore the press and let it go on to the parent.
    emit mouseDown(e->button(), e->modifiers(), e->position().toPoint());
}

void Panel::mouseMoveEvent(QMouseEvent* e) {
    // A move has no single button of its own, so the set of buttons held is sent.
    emit mouseMove(e->buttons(), e->modifiers(), e->position().toPoint());
}

void Panel::mouseReleaseEvent(QMouseEvent* e) {
    const QPoint pos = e->position().toPoint();
    emit mouseUp(e->button(), e->modifiers(), pos);
    // The panel still gets the release after the mouse is dragged off it; mouseUp is then sent,
    // but no click.
    if (e->button() == Qt::LeftButton && rect().contains(pos)) emit clicked();
}

void Panel::enterEvent(QEnterEvent* e) {
    QFrame::enterEvent(e);
    emit mouseEnter();
}

void Panel::leaveEvent(QEvent* e) {
    QFrame::leaveEvent(e);
    emit mouseLeave();
}

ImageSurface::ImageSurface(QWidget* parent, const QString& name, int w, int h) : QWidget(parent) {
    setObjectName(name);
    resize(w, h);
    setBitmapSize(w, h);
}

void ImageSurface::setBitmapSize(int w, int h) {
    // A picture that already has this size is kept with its contents, not blanked.
    if (!blankWanted_.isValid() && !image_.isNull() && image_.width() == w && image_.height() == h)
        return;
    // The old pixels go now, but the new image is made only when blankIfWanted() is called, so
    // several resizes in a row cost one allocation.
    image_ = QImage();
    // A QImage with a zero side is null, so each side is at least 1: 0 by 40 becomes 1 by 40.
    blankWanted_ = QSize(std::max(1, w), std::max(1, h));
    update();
}

QImage& ImageSurface::blankIfWanted() const {
    if (blankWanted_.isValid()) {
        image_ = QImage(blankWanted_, QImage::Format_RGB32);
        // A new QImage holds uninitialised pixels. Making blankWanted_ invalid afterwards marks
        // the blank as delivered, so later calls keep what was drawn.
        image_.fill(Qt::white);
        blankWanted_ = QSize();
    }
    return image_;
}

int ImageSurface::pixelWidth() const { return deviceWidth(this); }

int ImageSurface::pixelHeight() const { return deviceHeight(this); }

QRect ImageSurface::toWidget(const QRect& picture) const {
    return toLogical(picture, devicePixelRatioF());
}

void ImageSurface::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const qreal r = devicePixelRatioF();
    // One picture pixel on one screen pixel: undo the scale the painter brings.
    if (r != 1) p.scale(1 / r, 1 / r);
    // At a ratio of 1.5, a picture 300 pixels wide covers 200 of Qt's units, which are 300 screen
    // pixels again.
    p.drawImage(0, 0, image());
}

void ImageSurface::mousePressEvent(QMouseEvent* e) {
    // Sent in screen pixels, which are also picture pixels because the image is drawn unscaled
    // from the corner.
    emit mouseDown(e->button(), e->modifiers(),
                   toDevice(e->position().toPoint(), devicePixelRatioF()));
}

void ImageSurface::mouseMoveEvent(QMouseEvent* e) {
    emit mouseMove(e->buttons(), e->modifiers(),
                   toDevice(e->position().toPoint(), devicePixelRatioF()));
}

void ImageSurface::mouseDoubleClickEvent(QMouseEvent* e) {
    // The base handler calls mousePressEvent, so the second press is sent as mouseDown before
    // doubleClicked.
    QWidget::mouseDoubleClickEvent(e);
    emit doubleClicked();
}

void ImageSurface::wheelEvent(QWheelEvent* e) {
    emit wheel(e->angleDelta().y(), e->modifiers(),
               toDevice(e->position().toPoint(), devicePixelRatioF()));
}

Memo::Memo(QWidget* parent, const QString& name, int w, int h) : QTextEdit(parent) {
    setObjectName(name);
    setFrameShape(QFrame::NoFrame);
    setAcceptRichText(false);
    resize(w, h);
}

void Memo::setText(const QString& t) {
    setPlainText(t);
    // New text means new blocks, so the remembered alignment is applied to them again.
    setTextAlignment(align_);
}

void Memo::setTextAlignment(Qt::Alignment a) {
    align_ = a;
    QTextOption opt = document()->defaultTextOption();
    opt.setAlignment(a);
    document()->setDefaultTextOption(opt);
    // Blocks typed so far carry their own format; bring them in line too.
    QTextCursor c(document());
    c.select(QTextCursor::Document);
    QTextBlockFormat f;
    f.setAlignment(a);
    // Merging changes only the alignment; the blocks' other formatting stays.
    c.mergeBlockFormat(f);
}

void Memo::takeParentColor() {
    // The viewport paints with the window role, which the palette inherits from the parent.
    viewport()->setBackgroundRole(QPalette::Window);
    setBackgroundRole(QPalette::Window);
}

void Memo::setColor(Rgb c) {
    // The viewport paints with Base by default and with Window after takeParentColor(), so both
    // get the colour.
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor::fromRgb(c));
    p.setColor(QPalette::Base, QColor::fromRgb(c));
    setPalette(p);
}

void Memo::setFontColor(Rgb c) {
    QPalette p = palette();
    p.setColor(QPalette::Text, QColor::fromRgb(c));
    setPalette(p);
}

void Memo::selectAllText() { selectAll(); }

void Memo::caretToEnd() { moveCursor(QTextCursor::End); }

void Memo::caretToStart() {
    moveCursor(QTextCursor::Start);
    ensureCursorVisible();
}

void Memo::selectFirst(qsizetype n) {
    QTextCursor c(document());
    c.setPosition(0);
    // characterCount() includes the final paragraph mark, so the last valid position is one less.
    // For "abc" it is 4: n = 10 selects up to 3, and a negative n selects nothing.
    c.setPosition(static_cast<int>(std::clamp<qsizetype>(n, 0, document()->characterCount() - 1)),
                  QTextCursor::KeepAnchor);
    setTextCursor(c);
}

// Qt moves the focus on Tab before keyPressEvent runs; a keyDown handler that takes Tab (the
// link editor's two boxes) must see it first.
bool Memo::event(QEvent* e) {
    if (e->type() != QEvent::KeyPress) return QTextEdit::event(e);
    auto* k = static_cast<QKeyEvent*>(e);
    if ((k->key() != Qt::Key_Tab && k->key() != Qt::Key_Backtab) ||
        (k->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return QTextEdit::event(e);
    // Cleared before the signal, so that only a handler of this very key can claim it.
    swallow_ = false;
    emit keyDown(k->key(), k->modifiers());
    if (swallow_) {
        swallow_ = false;
        k->accept();
        return true;
    }
    // If Tab does not move the focus, QTextEdit hands the key to keyPressEvent; the flag keeps it
    // from sending keyDown a second time.
    keyDownSent_ = true;
    const bool taken = QTextEdit::event(e);
    keyDownSent_ = false;
    return taken;
}

void Memo::keyPressEvent(QKeyEvent* e) {
    swallow_ = false;
    if (!keyDownSent_) emit keyDown(e->key(), e->modifiers());
    if (swallow_) {
        swallow_ = false;
        return;
    }
    // Dropped only after keyDown was sent, so a handler can still act on Enter in a box that takes
    // no line breaks.
    if (!wantReturns_ && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)) return;
    // Alt+letter is a command of the window, never typed text.
    if ((e->modifiers() & Qt::AltModifier) && !(e->modifiers() & Qt::ControlModifier) &&
        !e->text().isEmpty() && e->text().at(0).isPrint()) {
        // Ignored, so the key travels on to the parents. Ctrl+Alt is left out of the test because
        // AltGr can arrive as that pair and does type characters.
        e->ignore();
        return;
    }
    QTextEdit::keyPressEvent(e);
}

void Memo::keyReleaseEvent(QKeyEvent* e) {
    QTextEdit::keyReleaseEvent(e);
    emit keyUp(e->key(), e->modifiers());
}

void Memo::enterEvent(QEnterEvent* e) {
    QTextEdit::enterEvent(e);
    emit mouseEnter();
}

void Memo::changeEvent(QEvent* e) {
    QTextEdit::changeEvent(e);
    // The box lays its text out with the document's font, which the widget's sets first, and
    // inside the document's margin, which counts Qt's pixels: both back to screen pixels.
    if (e->type() == QEvent::FontChange && devicePixelRatioF() != 1) {
        document()->setDefaultFont(onScreen(font(), devicePixelRatioF()));
        // The margin stays 4 screen pixels: at a ratio of 2 it is set to 2.
        document()->setDocumentMargin(kMargin / devicePixelRatioF());
    }
}

void Memo::mouseReleaseEvent(QMouseEvent* e) {
    QTextEdit::mouseReleaseEvent(e);
    // Sent after QTextEdit has handled the release, so a slot finds the caret and selection
    // settled. Dragging out a selection ends in this signal too.
    if (e->button() == Qt::LeftButton) emit clicked();
}
