#include <gtest/gtest.h>

#include <QWidget>
#include <optional>
#include <vector>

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

namespace {

// Every child's geometry; a hidden one's is left as it was and is taken when it shows.
std::vector<QRect> shownGeometries(QWidget& root) {
    std::vector<QRect> out;
    for (QWidget* w : root.findChildren<QWidget*>())
        out.push_back(w->isHidden() ? QRect() : w->geometry());
    return out;
}

// A small tree like the window's: sides, a fill with docks of its own, a part hidden and one
// shown again, and a docking size changed while it is built.
std::vector<QRect> buildDockTree(QWidget& root, bool batched) {
    root.resize(300, 200);
    std::optional<DockBatch> batch;
    if (batched) batch.emplace(&root);
    QWidget* top = make(&root, 0, 20);
    dock(top, Dock::Top);
    QWidget* close = make(top, 30, 0);
    dock(close, Dock::Right);
    QWidget* main = make(&root, 0, 0);
    dock(main, Dock::Fill);
    QWidget* bottom = make(main, 0, 40);
    dock(bottom, Dock::Bottom);
    QWidget* count = make(main, 0, 15);
    dock(count, Dock::Top);
    count->hide();
    QWidget* search = make(main, 0, 25);
    dock(search, Dock::Top);
    QWidget* left = make(main, 50, 0);
    dock(left, Dock::Left);
    left->hide();
    left->show();
    QWidget* list = make(main, 0, 0);
    dock(list, Dock::Fill);
    setDockHeight(search, 33);
    setDockWidth(close, 44);
    batch.reset();
    return shownGeometries(root);
}

}  // namespace

TEST(DockLayout, ABatchLaysOutOnceAsEveryStepWouldHave) {
    QWidget stepwise, batched;
    const std::vector<QRect> expected = buildDockTree(stepwise, false);
    EXPECT_EQ(buildDockTree(batched, true), expected);
    // The search box below the title bar, the list below it and above the bottom strip.
    ASSERT_EQ(expected.size(), 8u);
    EXPECT_EQ(expected[1], QRect(256, 0, 44, 20));  // close, at its new width
    EXPECT_EQ(expected[6], QRect(0, 33, 50, 107));  // left, under the search box
    EXPECT_EQ(expected[7], QRect(50, 33, 250, 107));

    // The hidden count bar, shown, takes its place alike.
    for (QWidget* root : {&stepwise, &batched}) root->findChildren<QWidget*>().at(4)->show();
    EXPECT_EQ(shownGeometries(batched), shownGeometries(stepwise));
    EXPECT_EQ(batched.findChildren<QWidget*>().at(4)->geometry(), QRect(0, 0, 300, 15));

    // Nothing moves while the batch is open.
    QWidget root;
    root.resize(100, 100);
    QWidget* strip = make(&root, 0, 10);
    dock(strip, Dock::Top);
    {
        const DockBatch batch(&root);
        QWidget* other = make(&root, 0, 5);
        dock(other, Dock::Top);
        setDockHeight(strip, 20);
        EXPECT_EQ(strip->geometry(), QRect(0, 0, 100, 20));  // resized, not yet re-flowed
        EXPECT_EQ(other->geometry(), QRect(0, 0, 0, 5));
    }
    EXPECT_EQ(strip->geometry(), QRect(0, 0, 100, 20));
    EXPECT_EQ(root.findChildren<QWidget*>().at(1)->geometry(), QRect(0, 20, 100, 5));
}
