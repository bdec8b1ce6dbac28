#include <gtest/gtest.h>

#include <QWidget>

#include "app/dock.h"

namespace {
QWidget* make(QWidget* parent, int w, int h) {
    auto* c = new QWidget(parent);
    c->resize(w, h);
    return c;
}
}  // namespace

TEST(DockLayout, SidesStackInOrderAndFillTakesTheRest) {
    QWidget root;
    root.resize(200, 100);
    QWidget* fill = make(&root, 1, 1);
    dock(fill, Dock::Fill);  // docked first, still placed last
    QWidget* top1 = make(&root, 0, 10);
    dock(top1, Dock::Top);
    QWidget* top2 = make(&root, 0, 5);
    dock(top2, Dock::Top);
    QWidget* bottom = make(&root, 0, 7);
    dock(bottom, Dock::Bottom);
    QWidget* left = make(&root, 20, 0);
    dock(left, Dock::Left);
    QWidget* right1 = make(&root, 30, 0);
    dock(right1, Dock::Right);
    QWidget* right2 = make(&root, 4, 0);
    dock(right2, Dock::Right);

    EXPECT_EQ(top1->geometry(), QRect(0, 0, 200, 10));
    EXPECT_EQ(top2->geometry(), QRect(0, 10, 200, 5));
    EXPECT_EQ(bottom->geometry(), QRect(0, 93, 200, 7));
    EXPECT_EQ(left->geometry(), QRect(0, 15, 20, 78));
    EXPECT_EQ(right1->geometry(), QRect(170, 15, 30, 78));
    EXPECT_EQ(right2->geometry(), QRect(166, 15, 4, 78));
    EXPECT_EQ(fill->geometry(), QRect(20, 15, 146, 78));

    // A hidden child gives its room to the others; a new size re-flows at once.
    top1->hide();
    EXPECT_EQ(top2->geometry(), QRect(0, 0, 200, 5));
    setDockHeight(top2, 0);
    EXPECT_EQ(fill->geometry(), QRect(20, 0, 146, 93));
    top1->show();
    EXPECT_EQ(top2->y(), 10);
    root.resize(300, 100);
    layoutDocks(&root);  // panels and the window do this in their resize events
    EXPECT_EQ(right1->geometry(), QRect(270, 10, 30, 83));
}

TEST(DockLayout, NestedDocksFollowTheirParent) {
    QWidget root;
    root.resize(100, 100);
    QWidget* inner = make(&root, 0, 0);
    dock(inner, Dock::Fill);
    QWidget* strip = make(inner, 0, 3);
    dock(strip, Dock::Bottom);
    root.resize(100, 60);
    layoutDocks(&root);
    EXPECT_EQ(strip->geometry(), QRect(0, 57, 100, 3));
}
