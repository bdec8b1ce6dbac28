// The text viewer pane: a file from the explorer over the whole window, read-only.
#include "app/text_viewer_pane.h"

#include <QApplication>

#include "text/text.h"

TextViewerPane::TextViewerPane(QWidget* parent, PaneEnv& env)
    : Panel(parent, "PanelTextViewer", 82, 50), env_(env) {
    PanelTextViewerTop = dockedPanel(this, "PanelTextViewerTop", 82, 10, Dock::Top);
    PanelTextClose = dockedPanel(PanelTextViewerTop, "PanelTextClose", 20, 10, Dock::Left, "X");
    PanelTextViewerLeft = dockedPanel(this, "PanelTextViewerLeft", 10, 40, Dock::Left);
    MemoTextViewer = new TextViewBox(this, "MemoTextViewer", env.platform);
    MemoTextViewer->resize(72, 40);
    dock(MemoTextViewer, Dock::Fill);
    // isOpen() is the opposite of isHidden(), so the pane has to start hidden to count as closed.
    hide();
    hoverBold(PanelTextClose, env.font);
    connect(PanelTextClose, &Panel::mouseDown, this, &TextViewerPane::PanelTextCloseMouseDown);
    connect(MemoTextViewer, &TextViewBox::closeRequested, this, &TextViewerPane::closeRequested);
    // The pane sees the text area's events before the text area does; its filter only clears
    // ctrlAlone_ and passes them on.
    MemoTextViewer->installEventFilter(this);
}

bool TextViewerPane::eventFilter(QObject* watched, QEvent* e) {
    // Ctrl held over a click or the wheel was not Ctrl alone.
    if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::Wheel) ctrlAlone_ = false;
    return Panel::eventFilter(watched, e);
}

void TextViewerPane::applyTheme(int windowWidth, int windowHeight) {
    const Settings& s = env_.settings;
    const ThemeSizes& t = env_.theme;
    setColor(s.colorMain);
    setGeometry(0, 0, windowWidth, windowHeight);
    setDockHeight(PanelTextViewerTop, t.textViewerTopHeight);
    PanelTextViewerTop->setColor(s.colorMain);
    PanelTextViewerTop->setFontColor(s.colorTopText);
    PanelTextViewerTop->setFont(env_.font);
    setDockWidth(PanelTextViewerLeft, t.textViewerLeftWidth);
    setDockWidth(PanelTextClose, t.textCloseWidth);
    MemoTextViewer->setLook(env_.font, s.colorMain, s.colorMainText);
}

void TextViewerPane::OpenTextViewer(const std::string& path) {
    show();
    raise();
    MemoTextViewer->openFile(path);
    const TextView& view = MemoTextViewer->view();
    // An error takes the note first; the encoding is looked at only while the note is still empty.
    // With neither, the title is the bare path.
    std::string note = view.error();
    // A file read as something other than UTF-8 says so.
    if (note.empty() && view.source() && view.source()->encoding() != TextEncoding::Utf8)
        note = encodingName(view.source()->encoding());
    PanelTextViewerTop->setCaption(text::qs(note.empty() ? path : path + "  (" + note + ")"));
    // When the text already has the focus, as on opening a second file, focusBefore_ keeps the
    // widget noted earlier instead of the viewer's own text area.
    if (env_.settings.textViewerFocusOn() && !MemoTextViewer->focusWithin()) {
        // The viewer's keys work at once, not only after a click into the text.
        focusBefore_ = QApplication::focusWidget();
        MemoTextViewer->setFocus(Qt::OtherFocusReason);
    }
}

void TextViewerPane::CloseTextViewer() {
    // Read before closeFile() and hide(), since a hidden widget loses the focus.
    const bool hadFocus = MemoTextViewer->focusWithin();
    MemoTextViewer->closeFile();
    hide();
    ctrlAlone_ = false;
    // The pointer is null if that widget was destroyed meanwhile. Focus that had already moved out
    // of the text is left alone.
    if (hadFocus && focusBefore_ && focusBefore_->isVisible())
        focusBefore_->setFocus(Qt::OtherFocusReason);
    focusBefore_.clear();
}

void TextViewerPane::keyPressed(int key) {
    // Any other key sets this false: in Ctrl+C, Ctrl sets it, C clears it, and ctrlReleasedAlone()
    // then answers false.
    ctrlAlone_ =
        key == Qt::Key_Control && isOpen() && textFocused() && env_.settings.textViewerFocusOn();
}

void TextViewerPane::PanelTextCloseMouseDown(Qt::MouseButton, Qt::KeyboardModifiers, QPoint) {
    // Only asks, for any mouse button; the text area's own close request is wired to the same
    // signal.
    emit closeRequested();
}
