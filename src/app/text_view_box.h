#pragma once

#include <QElapsedTimer>
#include <QFont>
#include <QScrollBar>
#include <QTimer>
#include <QWidget>
#include <string>

#include "app/platform.h"
#include "settings/settings.h"
#include "viewers/text_view.h"

// The text viewer's text area: a read-only view of a file of any size. It paints only the
// rows on screen (TextView decides which) and turns keys, wheel and mouse into TextView
// calls; the scroll bar is estimated while the worker indexes and exact once it is done.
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

    static constexpr const char* kTooLargeNotice = "Selection over 64 MB: not copied";
    // Progress shows only when indexing takes longer than this.
    static constexpr int kProgressAfterMs = 300;

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;

private:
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
};
