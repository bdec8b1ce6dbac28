#pragma once

class QWidget;

// A small docking layout: children of one parent are docked to a side or fill what is left.
// Sizes along the docking axis are the children's own (the theme sets them), so the layout
// never second-guesses a size. The layout counts device pixels (see device_pixels.h). Per side the
// first docked child is outermost; top docks are placed first, then bottom, left, right and the
// fill child. Hidden children take no room.
enum class Dock { Top, Bottom, Left, Right, Fill };

// Registers child as docked within its parent and lays the parent out again.
void dock(QWidget* child, Dock side);

// Lays out the docked children of parent and, recursively, of every child that has docks.
void layoutDocks(QWidget* parent);

// While a tree is built nothing of it is on screen: docking, showing and hiding within it lay
// nothing out until the outermost batch ends, which lays out root once. The end result is the
// same as laying out at every step (a layout depends only on the sizes, sides, order and
// visibility it finds), without re-flowing each parent once per child.
class DockBatch {
public:
    explicit DockBatch(QWidget* root);
    ~DockBatch();
    DockBatch(const DockBatch&) = delete;
    DockBatch& operator=(const DockBatch&) = delete;

private:
    QWidget* root_;
};

// Resize along the docking axis and re-flow the parent at once. Sizes are device pixels.
void setDockHeight(QWidget* w, int h);
void setDockWidth(QWidget* w, int width);
