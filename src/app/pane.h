#pragma once

#include <QFont>
#include <functional>
#include <string>

#include "app/device_pixels.h"
#include "app/dock.h"
#include "app/platform.h"
#include "app/theme.h"
#include "app/widgets.h"
#include "links/link_list.h"
#include "settings/settings.h"

// A pane is one part of the window that owns its controls, its model, its jobs and its
// handlers: the explorer, the image viewer, the text viewer. It is a Panel itself, named as
// the control the user sees, so findChild and the key table find it as before.
//
// What a pane reads of the window around it. The window owns all of it; a pane only reads,
// and tells the window what happened through its signals, never by touching the controls of
// the window or of another pane.
struct PaneEnv {
    Platform& platform;
    const Settings& settings;  // as the last theme run read them
    const LinkList& links;     // display texts, and the bookmarked folders the file search walks
    const ThemeSizes& theme;
    const QFont& font;  // the main font of the last theme run
    // The scroll strips are as wide as the title bar is high.
    std::function<int()> stripWidth;

    std::string translate(const std::string& name) const { return links.translate(name); }
};

// A panel docked to a side of parent, as the tree is built.
Panel* dockedPanel(QWidget* parent, const char* name, int w, int h, Dock d,
                   const QString& caption = QString());

// The hover look of a panel that serves as a button: bold, two pixels over the main font.
void hoverBold(Panel* p, const QFont& mainFont);

// Resizes a divider strip along its docking axis and colours it.
void strip(Panel* p, int thickness, Rgb color, bool vertical = false);

// f at a pixel height of px (at least 1).
QFont withPixelSize(QFont f, int px);
