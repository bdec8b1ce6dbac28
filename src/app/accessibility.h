#pragma once

#include <QRect>
#include <QString>
#include <functional>
#include <vector>

class QAccessibleEvent;
class QWidget;
class ImageSurface;

// What a screen reader reads of the window. Panels read as buttons (when they can be clicked)
// or panes, by their caption or their name; the two painted lists read as tables whose rows
// and cells come from the models through a RowSource.
struct RowSource {
    int columnCount = 0;
    // Header texts in the order the columns are drawn, asked for when read (they follow the
    // translations).
    std::function<QString(int column)> columnName;
    std::function<int()> rows;
    std::function<QString(int row, int column)> cell;
    std::function<int()> selected;          // -1: none
    std::function<QRect(int row)> rowRect;  // in the surface; empty while scrolled away
    // Changes whenever the rows' texts change under the same count; none: only the count
    // and the selection tell.
    std::function<quint64()> version;
};

// Once, before the window is built.
void installAccessibility();

void setRowSource(ImageSurface* surface, RowSource source);
// After a repaint of the list: rows that changed (count, selection or version) are read
// afresh, and a new selected row is announced. A repaint alone sends nothing.
void rowsChanged(ImageSurface* surface);
// Sees every event the lists send, even while no screen reader listens (Qt drops them then);
// for window tests. An empty function ends the watch.
void watchListEvents(std::function<void(QAccessibleEvent* event)> watcher);
// A notice drawn over a list is announced as its description.
void announceNotice(ImageSurface* surface, const QString& text);

// Divider strips and spacers (the names ending in LB, LT or LL, PanelCompareLine1..4,
// PanelEmpty1..3): only drawn, never read, so they are left out of the accessible tree.
bool isDividerOrSpacer(const QWidget* w);

// "PanelShowSettings" -> "Show settings": names for controls that have no caption.
QString readableName(const QString& objectName);
// Gives every control below root without an accessible name its readable name.
void nameControls(QWidget* root);
