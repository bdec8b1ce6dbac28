#pragma once

#include <QFrame>
#include <QImage>
#include <QTextEdit>
#include <QWidget>
#include <initializer_list>
#include <optional>

#include "settings/settings.h"

// A flat coloured panel with a centred caption; every button, bar and divider strip of the
// window is one. Without a colour of its own it shows its parent's, and it is never see-through:
// a panel laid over others (the explorer over the title and count bars) hides what is behind.
class Panel : public QFrame {
    Q_OBJECT
public:
    explicit Panel(QWidget* parent, const QString& name, int w, int h,
                   const QString& caption = QString());

    QString caption() const { return caption_; }
    void setCaption(const QString& c);
    // Centred unless told otherwise.
    void setCaptionAlignment(Qt::Alignment a);
    Qt::Alignment captionAlignment() const { return captionAlign_; }
    void setColor(Rgb c);
    // Own colour if set, else the nearest ancestor's.
    Rgb color() const;
    void setFontColor(Rgb c);
    Rgb fontColor() const;
    // Something listens to its clicks: a button, for screen readers.
    bool clickable() const;
    // Something follows the mouse over it: a drag surface (the title bar), not a button.
    bool followsMouse() const;
    // A button the keyboard reaches: Tab stops on it, it shows a frame in its caption colour
    // while it has the focus, and Enter or Space presses it as a left click at (1, 1) would.
    void setTabStop(bool on);
    bool tabStop() const { return focusPolicy() == Qt::TabFocus; }
    // Whether the key presses a focused tab stop: Enter or Space, without Alt or Ctrl.
    static bool pressesButton(int key, Qt::KeyboardModifiers mods);

signals:
    void mouseDown(Qt::MouseButton button, Qt::KeyboardModifiers mods, QPoint pos);
    void mouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods, QPoint pos);
    void mouseUp(Qt::MouseButton button, Qt::KeyboardModifiers mods, QPoint pos);
    void clicked();
    void mouseEnter();
    void mouseLeave();

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    QString caption_;
    Qt::Alignment captionAlign_ = Qt::AlignCenter;
    std::optional<Rgb> own_;
};

// The colour a widget shows: a panel's own or inherited colour, else its palette's window.
Rgb shownColor(const QWidget* w);

// Every button panel under root (a panel that takes clicks and is no drag surface) becomes a
// tab stop, or stops being one, and Tab leaves the text boxes instead of typing into them;
// nothing below a widget of skip changes.
void setTabStops(QWidget* root, bool on, std::initializer_list<const QWidget*> skip = {});

// Shows a picture from its top-left corner; the picture may be larger than the control.
// The picture counts device pixels, one to one with the screen's at any scale, so painted text
// stays sharp; so do the positions its signals carry.
class ImageSurface : public QWidget {
    Q_OBJECT
public:
    explicit ImageSurface(QWidget* parent, const QString& name, int w, int h);

    QImage& image() { return blankIfWanted(); }
    const QImage& image() const { return blankIfWanted(); }
    // A new blank bitmap of the given size (kept when the size is unchanged). It is made when
    // first drawn on or shown: a hidden pane's picture costs nothing at the start.
    void setBitmapSize(int w, int h);
    // The control's size in device pixels: what of the picture shows.
    int pixelWidth() const;
    int pixelHeight() const;
    // A rectangle of the picture in the control's own (logical) coordinates.
    QRect toWidget(const QRect& picture) const;

signals:
    void mouseDown(Qt::MouseButton button, Qt::KeyboardModifiers mods, QPoint pos);
    // Only while a button is held (no tracking): what a drag starts from.
    void mouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods, QPoint pos);
    void wheel(int delta, Qt::KeyboardModifiers mods, QPoint pos);
    void doubleClicked();

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;

private:
    QImage& blankIfWanted() const;
    mutable QImage image_;
    mutable QSize blankWanted_;  // valid: image_ is to be made this size, white
};

// A borderless plain-text box. Alignment applies to the whole text and survives setText.
class Memo : public QTextEdit {
    Q_OBJECT
public:
    explicit Memo(QWidget* parent, const QString& name, int w, int h);

    QString text() const { return toPlainText(); }
    void setText(const QString& t);
    void setTextAlignment(Qt::Alignment a);
    Qt::Alignment textAlignment() const { return align_; }
    // Follow the parent's colour instead of a colour of its own.
    void takeParentColor();
    void setColor(Rgb c);
    void setFontColor(Rgb c);
    void selectAllText();
    void caretToEnd();
    void caretToStart();
    // Selects the first n characters, the caret at their end.
    void selectFirst(qsizetype n);
    // Without returns, Enter reaches keyDown but adds no line break.
    void setWantReturns(bool on) { wantReturns_ = on; }
    bool wantReturns() const { return wantReturns_; }
    // Called from a keyDown handler: the box does not process the key itself.
    void swallowKey() { swallow_ = true; }

signals:
    void keyDown(int key, Qt::KeyboardModifiers mods);
    void keyUp(int key, Qt::KeyboardModifiers mods);
    void mouseEnter();
    void clicked();

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    Qt::Alignment align_ = Qt::AlignLeft;
    bool wantReturns_ = true;
    bool swallow_ = false;
    bool keyDownSent_ = false;  // event() already told keyDown of this Tab
};
