#include "app/dock.h"

#include <QEvent>
#include <QObject>
#include <QVariant>
#include <QWidget>
#include <algorithm>
#include <vector>

#include "app/device_pixels.h"

namespace {

const char* const kSide = "murrowenDock";
const char* const kSeq = "murrowenDockSeq";
const char* const kHasDocks = "murrowenHasDocks";

int g_seq = 0;

// Showing or hiding a docked child changes the room its siblings get.
class VisibilityWatch : public QObject {
public:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::ShowToParent || e->type() == QEvent::HideToParent) {
            if (auto* w = qobject_cast<QWidget*>(o); w && w->parentWidget())
                layoutDocks(w->parentWidget());
        }
        return false;
    }
};

VisibilityWatch* watch() {
    static VisibilityWatch* w = new VisibilityWatch;
    return w;
}

struct Docked {
    QWidget* w;
    Dock side;
    int seq;
};

}  // namespace

void dock(QWidget* child, Dock side) {
    child->setProperty(kSide, static_cast<int>(side));
    child->setProperty(kSeq, ++g_seq);
    child->installEventFilter(watch());
    if (QWidget* p = child->parentWidget()) {
        p->setProperty(kHasDocks, true);
        layoutDocks(p);
    }
}

void layoutDocks(QWidget* parent) {
    std::vector<Docked> docked;
    std::vector<QWidget*> nested;
    for (QObject* o : parent->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (!w || w->isWindow()) continue;
        const QVariant side = w->property(kSide);
        if (side.isValid())
            docked.push_back({w, static_cast<Dock>(side.toInt()), w->property(kSeq).toInt()});
        if (w->property(kHasDocks).toBool()) nested.push_back(w);
    }
    std::sort(docked.begin(), docked.end(),
              [](const Docked& a, const Docked& b) { return a.seq < b.seq; });

    // Laid out in device pixels: each child's docking size is its device size.
    int left = 0, top = 0, right = deviceWidth(parent), bottom = deviceHeight(parent);
    auto place = [](QWidget* w, int x, int y, int wd, int ht) {
        setDeviceGeometry(w, QRect(x, y, std::max(0, wd), std::max(0, ht)));
    };
    for (Dock pass : {Dock::Top, Dock::Bottom, Dock::Left, Dock::Right, Dock::Fill}) {
        for (const Docked& d : docked) {
            if (d.side != pass || d.w->isHidden()) continue;
            QWidget* w = d.w;
            const int wd = deviceWidth(w), ht = deviceHeight(w);
            switch (pass) {
                case Dock::Top:
                    place(w, left, top, right - left, ht);
                    top += ht;
                    break;
                case Dock::Bottom:
                    place(w, left, bottom - ht, right - left, ht);
                    bottom -= ht;
                    break;
                case Dock::Left:
                    place(w, left, top, wd, bottom - top);
                    left += wd;
                    break;
                case Dock::Right:
                    place(w, right - wd, top, wd, bottom - top);
                    right -= wd;
                    break;
                case Dock::Fill:
                    place(w, left, top, right - left, bottom - top);
                    break;
            }
        }
    }
    for (QWidget* w : nested) layoutDocks(w);
}

void setDockHeight(QWidget* w, int h) {
    setDeviceSize(w, deviceWidth(w), std::max(0, h));
    if (QWidget* p = w->parentWidget()) layoutDocks(p);
}

void setDockWidth(QWidget* w, int width) {
    setDeviceSize(w, std::max(0, width), deviceHeight(w));
    if (QWidget* p = w->parentWidget()) layoutDocks(p);
}
