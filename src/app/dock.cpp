/*
 * Keeps a docking record per widget in a shared table and turns those records into positions. dock
 * and the size setters change a record or a size and then call layoutDocks on the parent, which
 * places the children side by side and goes on into those that have docks of their own. An event
 * filter does the same when a docked child is shown or hidden. While a DockBatch is open these
 * triggers are held back, and the end of the outermost batch lays out its root once.
 */
#include "app/dock.h"

#include <QEvent>
#include <QObject>
#include <QWidget>
#include <algorithm>
#include <vector>

#include "app/device_pixels.h"
#include "app/widget_table.h"

namespace {

// A widget can be a docked child, a parent of docked children, or both; a parent that is not
// docked itself keeps docked false.
struct DockPlace {
    bool docked = false;
    Dock side = Dock::Fill;
    int seq = 0;            // docking order: per side the first is outermost
    bool hasDocks = false;  // some child is docked within it
};

DockPlace& placeOf(QWidget* w) { return WidgetTable<DockPlace>::instance().at(w); }

// Counts over all parents, since only the relative order among siblings matters. Docking a widget
// again gives it a new number and so makes it innermost on its side.
int g_seq = 0;
int g_batches = 0;  // open DockBatch scopes

// Showing or hiding a docked child changes the room its siblings get.
class VisibilityWatch : public QObject {
public:
    bool eventFilter(QObject* o, QEvent* e) override {
        // These events report a change relative to the parent, so they also arrive while the
        // parent itself is off screen.
        if (g_batches == 0 &&
            (e->type() == QEvent::ShowToParent || e->type() == QEvent::HideToParent)) {
            if (auto* w = qobject_cast<QWidget*>(o); w && w->parentWidget())
                layoutDocks(w->parentWidget());
        }
        return false;
    }
};

// One filter serves all docked widgets and is never deleted. Installing it again on the same
// widget does not make it run twice.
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
    DockPlace& place = placeOf(child);
    place.docked = true;
    place.side = side;
    place.seq = ++g_seq;
    child->installEventFilter(watch());
    if (QWidget* p = child->parentWidget()) {
        placeOf(p).hasDocks = true;
        if (g_batches == 0) layoutDocks(p);
    }
}

DockBatch::DockBatch(QWidget* root) : root_(root) { ++g_batches; }

// With nested batches only the outermost root is laid out, so an inner root has to lie within the
// outer one's tree.
DockBatch::~DockBatch() {
    if (--g_batches == 0) layoutDocks(root_);
}

// Collects the children first, then places them, and descends last.
void layoutDocks(QWidget* parent) {
    std::vector<Docked> docked;
    std::vector<QWidget*> nested;
    const WidgetTable<DockPlace>& places = WidgetTable<DockPlace>::instance();
    for (QObject* o : parent->children()) {
        const DockPlace* place = places.find(o);
        if (!place) continue;
        auto* w = qobject_cast<QWidget*>(o);
        if (!w || w->isWindow()) continue;
        if (place->docked) docked.push_back({w, place->side, place->seq});
        // Independent of docked: a floating child, such as the explorer's details panel, still
        // gets its own children laid out.
        if (place->hasDocks) nested.push_back(w);
    }
    std::sort(docked.begin(), docked.end(),
              [](const Docked& a, const Docked& b) { return a.seq < b.seq; });

    // Laid out in device pixels: each child's docking size is its device size.
    int left = 0, top = 0, right = deviceWidth(parent), bottom = deviceHeight(parent);
    // When the parent is too small the remaining room turns negative; the size is then held at
    // zero.
    auto place = [](QWidget* w, int x, int y, int wd, int ht) {
        setDeviceGeometry(w, QRect(x, y, std::max(0, wd), std::max(0, ht)));
    };
    // Each placement shrinks the rectangle left for the next. In a 632 x 18 parent, a bottom dock
    // of 2 goes to y 16 at full width, then a left dock of 170 gets a height of 16 at x 0, and the
    // next left dock starts at x 170.
    for (Dock pass : {Dock::Top, Dock::Bottom, Dock::Left, Dock::Right, Dock::Fill}) {
        for (const Docked& d : docked) {
            // isHidden is true for a child hidden itself, not for one whose parent is merely off
            // screen, so a tree can be laid out before it is shown.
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
                // Filling does not shrink the room, so two visible fill children would cover each
                // other.
                case Dock::Fill:
                    place(w, left, top, right - left, bottom - top);
                    break;
            }
        }
    }
    // Comes last because the children read their parent's size, which the passes above have just
    // set.
    for (QWidget* w : nested) layoutDocks(w);
}

// The other dimension is passed on unchanged in device pixels; the layout sets it anew for a
// docked widget. Within a batch the size is only stored.
void setDockHeight(QWidget* w, int h) {
    setDeviceSize(w, deviceWidth(w), std::max(0, h));
    if (QWidget* p = w->parentWidget(); p && g_batches == 0) layoutDocks(p);
}

void setDockWidth(QWidget* w, int width) {
    setDeviceSize(w, std::max(0, width), deviceHeight(w));
    if (QWidget* p = w->parentWidget(); p && g_batches == 0) layoutDocks(p);
}
