/*
 * Small builders and restylers for docked panels: size changes go through the dock helpers, and
 * fonts are derived by pixel height.
 */
#include "app/pane.h"

Panel* dockedPanel(QWidget* parent, const char* name, int w, int h, Dock d,
                   const QString& caption) {
    auto* p = new Panel(parent, name, w, h, caption);
    dock(p, d);
    return p;
}

// mainFont is kept by reference and read at each hover, so it must outlive p; at 16 pixels the
// hover font is 18.
void hoverBold(Panel* p, const QFont& mainFont) {
    QObject::connect(p, &Panel::mouseEnter, p, [p, &mainFont] {
        QFont f = withPixelSize(p->font(), mainFont.pixelSize() + 2);
        f.setBold(true);
        p->setFont(f);
    });
    // An empty font inherits everything from the parent again.
    QObject::connect(p, &Panel::mouseLeave, p, [p] { p->setFont(QFont()); });
}

void strip(Panel* p, int thickness, Rgb color, bool vertical) {
    if (vertical)
        setDockWidth(p, thickness);
    else
        setDockHeight(p, thickness);
    p->setColor(color);
}

QFont withPixelSize(QFont f, int px) {
    f.setPixelSize(std::max(1, px));
    return f;
}
