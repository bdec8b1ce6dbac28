// Window chrome: sizing, title bar, the housekeeping tick, the hot corner and the tray notice.
#include <QFileInfo>
#include <new>

#include "app/dock.h"
#include "app/form1.h"
#include "links/message_translations.h"
#include "text/extension_match.h"
#include "text/text.h"

void TForm1::ApplyWindowSize(float factor) {
    const QRect area = platform.workArea();
    // In the screen's own pixels, as every size of the window is.
    const qreal r = pixelRatio(this);
    const int A = toDevice(area.width(), r), B = toDevice(area.height(), r);
    const int w = roundEvenF(static_cast<float>(A) * factor);
    const int h = roundEvenF(static_cast<float>(B) * factor);
    // The work area's own offsets are deliberately not added.
    setUpdatesEnabled(false);
    setDeviceGeometry(this, QRect((A - w) / 2, (B - h) / 2, w, h));
    layoutDocks(this);
    setUpdatesEnabled(true);
    model.settings = readSettings(model.links, platform.fontFamilies());
    applyTabStops();
    // An edited translation line takes effect with the captions, here.
    useMessageTranslations(model.links);
    useImageExtensions(model.settings.imageExtensionsSetting);
    setStayOnTop(false);
    ButtonThemeClick();
    nameForScreenReaders();
    PaintLinkList();
    if (ExplorerPane* files = PanelFiles.ifBuilt(); files && !files->isHidden())
        files->PaintFiles();
}

bool TForm1::stayOnTop() const { return stayOnTop_; }

void TForm1::setStayOnTop(bool on) {
    if (stayOnTop_ == on) return;
    stayOnTop_ = on;
    // Not through the window flags: changing them rebuilds the native window, and activating
    // it would read as the user coming back, which ends the state on the next tick.
    platform.setStayOnTop(*this, on);
}

void TForm1::PanelResizeMouseDown(Qt::MouseButton, Qt::KeyboardModifiers, QPoint) {
    toggleWindowSize();
}

void TForm1::toggleWindowSize() {
    const int B = platform.workArea().height();
    if (height() > 0.95 * B)
        ApplyWindowSize(static_cast<float>(model.settings.sizeMainWindow) / 100.0f);
    else
        ApplyWindowSize(1.0f);
}

void TForm1::PanelMinimizeClick() { showMinimized(); }

void TForm1::PanelCloseMouseDown(Qt::MouseButton, Qt::KeyboardModifiers, QPoint) { close(); }

void TForm1::PanelTopMouseDown(Qt::MouseButton b, Qt::KeyboardModifiers, QPoint pos) {
    if (b == Qt::RightButton) {
        OpenProgramFolder();
        return;
    }
    dragStart = pos;
    PanelTop->setCaption(QString());
}

void TForm1::PanelTopMouseMove(Qt::MouseButtons, Qt::KeyboardModifiers, QPoint pos) {
    if (!dragStart) return;
    move(x() + pos.x() - dragStart->x(), y());
    move(x(), y() + pos.y() - dragStart->y());
}

void TForm1::OpenProgramFolder() {
    platform.openDocument(text::str(QFileInfo(text::qs(model.linkFilePath)).absolutePath()));
}

void TForm1::PanelTopMouseUp(Qt::MouseButton, Qt::KeyboardModifiers, QPoint) { dragStart.reset(); }

void TForm1::TimerResizeTimer() {
    try {
        // Search box cue: its frame turns black while the focus is elsewhere.
        const bool focused = MemoSearch->hasFocus();
        if (!focused && PanelSearch->color() != kBlack)
            PanelSearch->setColor(kBlack);
        else if (focused && PanelSearch->color() == kBlack)
            PanelSearch->setColor(model.settings.colorMain);

        // Count bar: the settings and translation views are filters too while the list hides
        // those lines.
        const int results = model.resultCount(), lines = model.listedTotal();
        const bool links = model.scope() == BrowserModel::Scope::Links;
        if ((results < lines || !links) && PanelTopSearch->isHidden())
            PanelTopSearch->show();
        else if (results == lines && links && !PanelTopSearch->isHidden())
            PanelTopSearch->hide();

        // Background flag; coming back ends a hot-corner stay-on-top.
        const bool active = platform.applicationActive();
        if (!active) {
            inBackground = true;
        } else if (inBackground) {
            inBackground = false;
            if (stayOnTop()) setStayOnTop(false);
        }

        // Hot corner: the middle 70 % of the first monitor's top edge.
        const QPoint p = platform.pointerPos();
        if (p.y() < 3 && model.settings.hotCornerSetting == "yes" && !active) {
            const int W = platform.screenWidth();
            if (p.x() < roundEven(0.85 * W) && p.x() > roundEven(0.15 * W)) {
                setStayOnTop(true);
                if (!MemoSearch->hasFocus()) MemoSearch->setFocus();
                if (!MemoSearch->text().isEmpty()) MemoSearch->selectAllText();
                PanelFiles->hide();
            }
        }

        PanelClose->setCaption(stayOnTop() ? "XX" : "X");

        // The explorer covers the right side, so the search text moves left.
        const bool centred = MemoSearch->textAlignment().testFlag(Qt::AlignHCenter);
        if (PanelFiles->isHidden() && !centred)
            MemoSearch->setTextAlignment(Qt::AlignHCenter);
        else if (!PanelFiles->isHidden() && centred)
            MemoSearch->setTextAlignment(Qt::AlignLeft);
    } catch (const std::bad_alloc&) {
        // Short of memory for a caption: the next tick tries again.
    }
}

void TForm1::ShowTrayNotice(const std::string& text) {
    platform.trayBalloon(std::string(text::utf8Prefix(text, text::kShownBytes)), 1500);
}
