#pragma once

#include <string>
#include <vector>

#include "app/pane.h"

// Parts of the link browser that group their controls and their look. Unlike the panes they
// own no model and no handlers: the link browser (TForm1) runs the handlers on its BrowserModel.
// Each is the control it is named after.

// The sort header: the five column headers with their separators, and the F6 button.
class SortHeader : public Panel {
    Q_OBJECT
public:
    SortHeader(QWidget* parent, PaneEnv& env);

    Panel* PanelCompareFavPath;
    Panel* PanelCompareLine1;
    Panel* PanelCompareFavTag;
    Panel* PanelCompareLine2;
    Panel* PanelCompareFavCount;
    Panel* PanelCompareLine3;
    Panel* PanelCompareFavDateA;
    Panel* PanelCompareLine4;
    Panel* PanelCompareFavDateM;
    Panel* PanelF6;
    Panel* PanelSortMenuLB;

    void applyTheme();

private:
    PaneEnv& env_;
};

// The link editor: the Tag and Path boxes of the selected link and its delete button.
class LinkEditor : public Panel {
    Q_OBJECT
public:
    LinkEditor(QWidget* parent, PaneEnv& env);

    Panel* PanelInfoLT;
    Memo* MemoTag;
    Panel* PanelEmpty1;
    Memo* MemoPath;
    Panel* PanelEmpty2;
    Panel* PanelDelLine;
    Panel* PanelInfoLB;

    void applyTheme();
    // Shows the editor at top (within its parent) with the caret at the end of box.
    void showAt(int top, Memo* box);

private:
    PaneEnv& env_;
};

// The help panel: the help text and the program's name, which opens its folder.
class HelpPanel : public Panel {
    Q_OBJECT
public:
    HelpPanel(QWidget* parent, PaneEnv& env);

    Panel* PanelMessageBottom;
    Panel* PanelSite;
    Panel* PanelSiteLB;
    Panel* PanelEmpty3;
    Memo* MemoMessage;

    static constexpr const char* kProductTitle = "Murrowen 2022.05.27 (May)";
    void applyTheme();
    // Shows lines over area, rebuilt, so whatever was typed into it is gone.
    void showHelp(QRect area, const std::vector<std::string>& lines);

private:
    PaneEnv& env_;
};
