#pragma once

#include <QStringList>
#include <optional>
#include <string>
#include <string_view>

#include "base/color.h"

class LinkList;

// The values the program reads from the settings lines of links.txt. The white colours here
// are only what a Settings holds before readSettings fills it.
struct Settings {
    Rgb colorFolder = kWhite, colorLine = kWhite, colorLineLight = kWhite, colorRow = kWhite,
        colorMain = kWhite, colorMainText = kWhite, colorTag = kWhite, colorNumber = kWhite,
        colorTopText = kWhite;
    Rgb colorAudio = kWhite, colorImage = kWhite, colorVideo = kWhite, colorArchive = kWhite,
        colorDocument = kWhite, colorOtherFile = kWhite;
    int fontSize = 0;
    int sizeLine = 0;
    int sizeRow = 0;
    int sizeMainWindow = 80;
    int sizeTop = 42;
    std::string fontName;
    std::string hotCornerSetting;
    std::string notifySetting;
    std::string textViewerKeysSetting;
    // The text viewer takes the keyboard focus when it opens (and Ctrl alone closes it on
    // release); off (the focus stays where it was) unless links.txt says "yes".
    std::string textViewerFocusSetting;
    // Alt+I, Alt+O and drops onto the window; off unless links.txt says "yes".
    std::string importExportSetting;
    // The explorer's delete moves to the desktop trash; off unless links.txt says "yes".
    std::string deleteToTrashSetting;
    // Numbers in names sorted as numbers in the explorer; off unless links.txt says "yes".
    std::string naturalOrderSetting;
    // The listed folder follows changes made by other programs; off unless links.txt says
    // "yes".
    std::string liveFoldersSetting;
    // Ctrl with the wheel zooms the image viewer, and Ctrl alone closes it on release; off
    // (Ctrl closes at once) unless links.txt says "yes".
    std::string ctrlWheelZoomSetting;
    // Alt+E on a settings row opens the row's own editor, and the link editor opens on the
    // value of any other settings or translation line, Tab going between its boxes; off
    // unless links.txt says "yes".
    std::string altEEditsSettingsSetting;
    // The settings' number prompt names the setting, shows its value and range, starts from
    // that value and says when it clamped; off unless links.txt says "yes".
    std::string numberPromptDetailsSetting;
    // Pictures smaller than the image viewer are shown 1:1, only larger ones fitted; off
    // (every picture fitted, small ones enlarged) unless links.txt says "yes".
    std::string smallImagesUnscaledSetting;
    // F12 opens the help, whose page keys then scroll it; off unless links.txt says "yes".
    std::string helpKeySetting;
    // Tab reaches every button, Enter or Space presses it; off unless links.txt says "yes".
    std::string tabStopsSetting;
    // A notice wider than its list is drawn in lines; off (one line, cut at the edges)
    // unless links.txt says "yes".
    std::string wrapNoticesSetting;
    // Every copy is captured as the clipboard changes, not only what a tick finds there; off
    // (the tick alone) unless links.txt says "yes".
    std::string captureEveryCopySetting;
    // The extensions the image viewer opens (text/extension_match.h); the built-in table
    // when links.txt has no such line.
    std::string imageExtensionsSetting;
    std::string redirect1From, redirect1To, redirect2From, redirect2To;

    bool hotCornerOn() const { return hotCornerSetting == "yes"; }
    bool notifyOn() const { return notifySetting == "yes"; }
    bool textViewerKeysOn() const { return textViewerKeysSetting == "yes"; }
    bool textViewerFocusOn() const { return textViewerFocusSetting == "yes"; }
    bool importExportOn() const { return importExportSetting == "yes"; }
    bool deleteToTrashOn() const { return deleteToTrashSetting == "yes"; }
    bool naturalOrderOn() const { return naturalOrderSetting == "yes"; }
    bool liveFoldersOn() const { return liveFoldersSetting == "yes"; }
    bool ctrlWheelZoomOn() const { return ctrlWheelZoomSetting == "yes"; }
    bool altEEditsSettingsOn() const { return altEEditsSettingsSetting == "yes"; }
    bool numberPromptDetailsOn() const { return numberPromptDetailsSetting == "yes"; }
    bool smallImagesUnscaledOn() const { return smallImagesUnscaledSetting == "yes"; }
    bool helpKeyOn() const { return helpKeySetting == "yes"; }
    bool tabStopsOn() const { return tabStopsSetting == "yes"; }
    bool wrapNoticesOn() const { return wrapNoticesSetting == "yes"; }
    bool captureEveryCopyOn() const { return captureEveryCopySetting == "yes"; }
};

namespace keys {
inline constexpr const char* kColorFolder = "-settings-Color-Folder";
inline constexpr const char* kColorLine = "-settings-Color-Line";
inline constexpr const char* kColorRow = "-settings-Color-Row";
inline constexpr const char* kColorMain = "-settings-Color-Main";
inline constexpr const char* kColorMainText = "-settings-Color-Main-Text";
inline constexpr const char* kColorTag = "-settings-Color-Tag";
inline constexpr const char* kColorNumber = "-settings-Color-Number";
inline constexpr const char* kColorTopText = "-settings-Color-Top-Text";
inline constexpr const char* kFontSize = "-settings-Font-Size";
inline constexpr const char* kSizeLine = "-settings-Size-Line";
inline constexpr const char* kSizeRow = "-settings-Size-Row";
inline constexpr const char* kSizeMainWindow = "-settings-Size-Main-Window";
inline constexpr const char* kFontName = "-settings-Font-Name";
inline constexpr const char* kHotCorner = "-settings-Enable-Hot-Corner";
inline constexpr const char* kNotifications = "-settings-Enable-Notifications";
inline constexpr const char* kTextViewerKeys = "-settings-Enable-Text-Viewer-Keys";
inline constexpr const char* kTextViewerFocus = "-settings-Text-Viewer-Focus";
inline constexpr const char* kImportExport = "-settings-Enable-Import-Export";
inline constexpr const char* kDeleteToTrash = "-settings-Delete-To-Trash";
inline constexpr const char* kNaturalOrder = "-settings-Natural-Order";
inline constexpr const char* kLiveFolders = "-settings-Live-Folders";
inline constexpr const char* kCtrlWheelZoom = "-settings-Ctrl-Wheel-Zoom";
inline constexpr const char* kAltEEditsSettings = "-settings-Alt-E-Edits-Settings";
inline constexpr const char* kNumberPromptDetails = "-settings-Number-Prompt-Details";
inline constexpr const char* kSmallImagesUnscaled = "-settings-Small-Images-Unscaled";
inline constexpr const char* kHelpKey = "-settings-Help-Key";
inline constexpr const char* kTabStops = "-settings-Tab-Stops";
inline constexpr const char* kWrapNotices = "-settings-Wrap-Notices";
inline constexpr const char* kCaptureEveryCopy = "-settings-Capture-Every-Copy";
inline constexpr const char* kImageExtensions = "-settings-Image-Extensions";
// The link list and its searches leave the settings and translation lines out; read by the
// link browser from the list itself (browser_model.h), so an edit of it shows at once.
inline constexpr const char* kHideOwnLines = "-settings-Hide-Own-Lines";
inline constexpr const char* kSizeTop = "-settings-Size-Top";
inline constexpr const char* kRedirect1 = "-settings-Redirect1";
inline constexpr const char* kRedirect2 = "-settings-Redirect2";
inline constexpr const char* kSearchPrefix = "-settings-Search-F";  // followed by 1..4
}  // namespace keys

// The fixed file-type colours.
inline constexpr const char* kColorAudioText = "#F9B571";
inline constexpr const char* kColorImageText = "#9FE18C";
inline constexpr const char* kColorVideoText = "#FF6F6F";
inline constexpr const char* kColorArchiveText = "#C66FFF";
inline constexpr const char* kColorDocumentText = "#B7B7FF";
inline constexpr const char* kColorOtherFileText = "#EAEAEA";

inline constexpr const char* kFallbackFont = "Segoe UI";

// The delivered palette. A colour key that links.txt does not set takes its colour from here,
// so a file without settings lines still starts with readable text.
namespace palette {
inline constexpr const char* kFolder = "#E5C07B";
inline constexpr const char* kLine = "#3D6A99";
inline constexpr const char* kRow = "#262B31";
inline constexpr const char* kMain = "#1E2227";
inline constexpr const char* kMainText = "#D7DAE0";
inline constexpr const char* kTag = "#98C379";
inline constexpr const char* kNumber = "#8B93A0";
inline constexpr const char* kTopText = "#ABB2BF";
}  // namespace palette

// installedFamilies: the font families the platform lists; the choice falls back to
// "Segoe UI" when the named one is not among them.
Settings readSettings(const LinkList& links, const QStringList& installedFamilies);

Rgb colorFromHtml(std::string_view text);
std::string colorToHtml(Rgb c);
Rgb shiftColor(Rgb c, int amount);

// A decimal whole number with an optional minus sign, or nothing.
std::optional<int> parseWholeNumber(std::string_view s);

// A "from*to" value split into its two texts; both empty unless there is exactly one "*".
std::pair<std::string, std::string> splitRedirect(std::string_view value);

std::string resolveFontName(const std::string& name, const QStringList& installedFamilies);
