#pragma once

#include <QPointer>
#include <string>

#include "app/pane.h"
#include "app/text_view_box.h"

// The text viewer: the control PanelTextViewer over the whole window, its title strip, its
// close button and the text area MemoTextViewer (text_view_box.h over viewers/text_view.h),
// which owns the file, its line index and the index's worker.
class TextViewerPane : public Panel {
    Q_OBJECT
public:
    TextViewerPane(QWidget* parent, PaneEnv& env);

    Panel* PanelTextViewerTop;
    Panel* PanelTextClose;
    Panel* PanelTextViewerLeft;
    TextViewBox* MemoTextViewer;

    void applyTheme(int windowWidth, int windowHeight);
    // Shows path read-only, the title strip naming it and why it cannot be read. The text
    // takes the focus, however the viewer was opened, when the settings say so; otherwise
    // the focus stays where it was.
    void OpenTextViewer(const std::string& path);
    // Empties the viewer, freeing the file and its index, and hides it; the focus it took
    // goes back where it came from.
    void CloseTextViewer();
    bool isOpen() const { return !isHidden(); }
    // The text area or its search box has the focus: the viewer's own keys apply.
    bool textFocused() const { return MemoTextViewer->focusWithin(); }

    void PanelTextCloseMouseDown(Qt::MouseButton b, Qt::KeyboardModifiers m, QPoint pos);

    // With the focus in the text, Ctrl begins its Ctrl+C and Ctrl+A: Ctrl alone closes the
    // viewer when it is released with no other key between, where the settings give the
    // text the focus on open. Every key press of the window is told here.
    void keyPressed(int key);
    bool ctrlReleasedAlone() {
        const bool alone = ctrlAlone_;
        ctrlAlone_ = false;
        return alone;
    }

signals:
    // The close button, or Esc in the text with nothing of its own left to undo.
    void closeRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    PaneEnv& env_;
    QPointer<QWidget> focusBefore_;  // where the focus was when the text took it
    bool ctrlAlone_ = false;
};
