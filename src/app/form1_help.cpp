// The help panel and the maker's page link.
#include <QStringList>

#include "app/form1.h"

const char* const HelpPanel::kHelpLines[kHelpLineCount] = {
    "Hyperlinks from your clipboard will be added to bookmarks automatically.",
    "You can tag or delete them later.",
    " ",
    "\"Hot Corner\" is the top center of your screen. Not really a corner.",
    "Move your mouse to the top center to quickly restore the program.",
    "You can disable it in settings.",
    " ",
    "BOOKMARKS HOTKEYS:",
    "F1-F4 = Internet search from the search box",
    "Alt+1..4 = Internet search from your clipboard",
    "You can modify your search engines in settings",
    "F5 = show only folders",
    "F6 = show settings",
    "Alt+E = edit link",
    "Alt+Q = delete link (only while editing)",
    "Alt+D = add folder to bookmarks",
    "Alt+F = add file to bookmarks",
    "Alt+T = add text (.text)",
    "Alt+X = open link and remove it from the bookmarks",
    "Alt+C = reset link counter",
    "Alt+P = show the most popular tags",
    "ESC = start searching / close popup windows",
    "ENTER = open selected link",
    "ENTER (while editing) = rename link / tag",
    "Mouse wheel click = open selected link",
    "F11 = resize window",
    " ",
    "SEARCH SUFFIXES:",
    "-f = File search. Example: filename-f",
    " ",
    "FILE EXPLORER HOTKEYS:",
    "F2 = rename file / folder",
    "F5 = reload folder",
    "Alt+J = resize and save image as JPG (size %, quality 10-100)",
    "Alt+K = resize and save image as PNG (size %)",
    "Alt+Z = move file",
    "Alt+R = rename file / folder",
    "Alt+W = move to the trash (if on in settings); Shift+Alt+W = delete for good (press twice)",
    "Alt+N = new folder",
    "Alt+A = new file",
    "Alt+H = MD5 digest of the file",
    "Alt+B = add file / folder to bookmarks",
    "Alt+U = undo the last file operation, link deletion or link edit",
    "Alt+L = add this program to the desktop's menu (murrowen --remove-menu-entry removes it)",
    "Alt+Y = copy file / folder into another folder",
    "Left and Right arrows = show / hide the file explorer (when a folder is selected)",
    "Ctrl = open image viewer (when an image is selected)",
    "ENTER = open selected file / folder",
    "ENTER (while editing) = rename file / folder",
    "Mouse wheel click = open selected file / open image viewer",
    " ",
    "IMAGE VIEWER HOTKEYS:",
    "Click on the left / right side of the image = previous / next image",
    "UP / DOWN keys = previous / next image",
    "Right mouse button = show random image",
    "Alt+M = show random image",
    "Mouse wheel click = close image viewer",
    "Z = fit / 1:1 around the mouse pointer; + / - = zoom in / out; Ctrl+wheel = zoom (if on in "
    "settings)",
    "Drag, Left / Right, W / A / S / D = move the zoomed image",
    "R / L = turn right / left; Alt+S = save the turn into the JPEG file",
    "Space = pause / play an animation (GIF, WebP); . (period) = its next frame",
    "Delete = move to the trash (if on in settings; else press twice to delete for good); Alt+U = "
    "undo",
    " ",
    "TEXT VIEWER HOTKEYS (after a click into the text):",
    "/ or Ctrl+F = search (in the box: Ctrl+I = any case, Ctrl+R = regular expression)",
    "n, ENTER, F3 = next match; N, Shift+ENTER, Shift+F3 = previous match",
    "l = list of matching lines (ENTER or click shows the line)",
    "g / G = start / end of the file; : or Ctrl+G = go to line number",
    "F = follow the end of a growing file",
    "ESC = stop the search / clear the marks / close the text viewer",
    " ",
    "Murrowen comes with no warranty; use it at your own risk.",
};

void TForm1::PanelAboutMouseDown(Qt::MouseButton, Qt::KeyboardModifiers, QPoint) {
    if (!PanelMessage->isHidden()) {
        PanelMessage->hide();
        return;
    }
    PanelMessage->showHelp(QRect(0, 0, width(), height() - PanelTop->height()),
                           model.settings.importExportOn(), PanelFiles->openWithOn(),
                           model.ownLinesHidden(), model.settings.helpKeyOn());
}

void TForm1::PanelSiteMouseDown(Qt::MouseButton, Qt::KeyboardModifiers, QPoint) {
    // The program has no web page of its own; its folder is where it and its links live.
    OpenProgramFolder();
    PanelMessage->hide();
}
