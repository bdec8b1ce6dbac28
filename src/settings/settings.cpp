/*
 * Turns the settings lines of a LinkList into one Settings value and converts colours to and from
 * "#RRGGBB" text. readSettings fetches each value as text by its key and hands it to the small
 * converters, which keep no state and answer malformed text with a substitute: a fixed colour, no
 * number or two empty strings. The caller gets a snapshot, so a later edit of the list shows only
 * after readSettings runs again.
 */
#include "settings/settings.h"

#include <charconv>
#include <cstdio>

#include "links/link_list.h"
#include "text/text.h"

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

int clampByte(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

}  // namespace

Rgb colorFromHtml(std::string_view text) {
    // Text without a leading "#" gives white, while "#" with no digits or a bad digit gives black.
    // Anything after the sixth digit is ignored, even if it is not hexadecimal.
    if (text.empty() || text[0] != '#') return kWhite;
    const std::string_view digits = text.substr(1, 6);
    if (digits.empty()) return kBlack;
    // Checked before the conversion below, where a -1 cast to unsigned would spoil the whole
    // number.
    for (char c : digits)
        if (hexDigit(c) < 0) return kBlack;
    // The digits present are read as blue, green, red into one number with red lowest, so a
    // short text gives what it gave before: "#FFF" is red 255, green 15.
    const std::string_view r = digits.substr(0, 2);
    // The size tests are needed because substr throws when its start lies past the end, as it
    // would for the single digit of "#F".
    const std::string_view g = digits.size() > 2 ? digits.substr(2, 2) : std::string_view();
    const std::string_view b = digits.size() > 4 ? digits.substr(4, 2) : std::string_view();
    unsigned v = 0;
    for (std::string_view part : {b, g, r})
        for (char c : part) v = v * 16 + static_cast<unsigned>(hexDigit(c));
    // "#E5C07B" arrives here as 0x7BC0E5, so the low byte is red 0xE5, then green 0xC0 and blue
    // 0x7B.
    return rgbOf(v & 0xff, (v >> 8) & 0xff, (v >> 16) & 0xff);
}

std::string colorToHtml(Rgb c) {
    // Exactly "#", six digits and the terminating zero.
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%.2X%.2X%.2X", qRed(c), qGreen(c), qBlue(c));
    return buf;
}

// Each channel is clamped on its own, so 230 raised by 40 stops at 255 while lower channels still
// move the full amount.
Rgb shiftColor(Rgb c, int amount) {
    return rgbOf(clampByte(qRed(c) + amount), clampByte(qGreen(c) + amount),
                 clampByte(qBlue(c) + amount));
}

std::optional<int> parseWholeNumber(std::string_view s) {
    if (s.empty() || s[0] == '+') return std::nullopt;
    int v = 0;
    const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // from_chars stops at the first character it can't use, so the end test is what rejects
    // "12px". A number too large for int is reported through ec.
    if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
    return v;
}

std::pair<std::string, std::string> splitRedirect(std::string_view value) {
    const size_t star = value.find('*');
    // The npos test must come before the search from star + 1, which would otherwise wrap round to
    // 0.
    if (value.empty() || star == std::string_view::npos ||
        value.find('*', star + 1) != std::string_view::npos)
        return {};
    return {std::string(value.substr(0, star)), std::string(value.substr(star + 1))};
}

// A match ignores case and returns the name as the caller spelled it. The fallback is returned
// without being looked up in the list.
std::string resolveFontName(const std::string& name, const QStringList& installedFamilies) {
    if (installedFamilies.contains(text::qs(name), Qt::CaseInsensitive)) return name;
    return kFallbackFont;
}

Settings readSettings(const LinkList& links, const QStringList& installedFamilies) {
    Settings s;
    // A key without a value takes the delivered colour; a value that is there is read as
    // written, malformed or not.
    auto color = [&](const char* key, const char* delivered) {
        const std::string value = links.valueOf(key);
        return colorFromHtml(value.empty() ? delivered : value);
    };
    s.colorFolder = color(keys::kColorFolder, palette::kFolder);
    s.colorLine = color(keys::kColorLine, palette::kLine);
    // Derived, so it has to follow colorLine: the delivered "#3D6A99" becomes "#6592C1".
    s.colorLineLight = shiftColor(s.colorLine, 40);
    s.colorRow = color(keys::kColorRow, palette::kRow);
    s.colorMain = color(keys::kColorMain, palette::kMain);
    s.colorMainText = color(keys::kColorMainText, palette::kMainText);
    s.colorTag = color(keys::kColorTag, palette::kTag);
    s.colorNumber = color(keys::kColorNumber, palette::kNumber);
    s.colorTopText = color(keys::kColorTopText, palette::kTopText);

    // These six come from constants and have no key, so links.txt can't change them.
    s.colorAudio = colorFromHtml(kColorAudioText);
    s.colorImage = colorFromHtml(kColorImageText);
    s.colorVideo = colorFromHtml(kColorVideoText);
    s.colorArchive = colorFromHtml(kColorArchiveText);
    s.colorDocument = colorFromHtml(kColorDocumentText);
    s.colorOtherFile = colorFromHtml(kColorOtherFileText);

    auto number = [&](const char* key, int fallback) {
        // A missing, malformed or overflowing value takes the fallback. A written "0" or negative
        // number parses and is kept.
        return parseWholeNumber(links.valueOf(key)).value_or(fallback);
    };
    s.fontSize = number(keys::kFontSize, 0);
    s.sizeLine = number(keys::kSizeLine, 0);
    s.sizeRow = number(keys::kSizeRow, 0);
    s.sizeMainWindow = number(keys::kSizeMainWindow, 80);
    s.fontName = links.valueOf(keys::kFontName);
    // Switches are kept as raw text; their On() methods accept exactly "yes", so "Yes" or a
    // missing line means off.
    s.hotCornerSetting = links.valueOf(keys::kHotCorner);
    s.notifySetting = links.valueOf(keys::kNotifications);
    s.textViewerKeysSetting = links.valueOf(keys::kTextViewerKeys);
    s.textViewerFocusSetting = links.valueOf(keys::kTextViewerFocus);
    s.importExportSetting = links.valueOf(keys::kImportExport);
    s.deleteToTrashSetting = links.valueOf(keys::kDeleteToTrash);
    s.naturalOrderSetting = links.valueOf(keys::kNaturalOrder);
    s.liveFoldersSetting = links.valueOf(keys::kLiveFolders);
    s.ctrlWheelZoomSetting = links.valueOf(keys::kCtrlWheelZoom);
    s.altEEditsSettingsSetting = links.valueOf(keys::kAltEEditsSettings);
    s.numberPromptDetailsSetting = links.valueOf(keys::kNumberPromptDetails);
    s.smallImagesUnscaledSetting = links.valueOf(keys::kSmallImagesUnscaled);
    s.helpKeySetting = links.valueOf(keys::kHelpKey);
    s.tabStopsSetting = links.valueOf(keys::kTabStops);
    s.wrapNoticesSetting = links.valueOf(keys::kWrapNotices);
    s.captureEveryCopySetting = links.valueOf(keys::kCaptureEveryCopy);
    s.imageExtensionsSetting = links.valueOf(keys::kImageExtensions);
    s.sizeTop = number(keys::kSizeTop, 42);
    // Replaces the raw name read above, so it must run after that line.
    s.fontName = resolveFontName(s.fontName, installedFamilies);
    // "a*b" gives "a" and "b"; "a*b*c" leaves both halves empty.
    std::tie(s.redirect1From, s.redirect1To) = splitRedirect(links.valueOf(keys::kRedirect1));
    std::tie(s.redirect2From, s.redirect2To) = splitRedirect(links.valueOf(keys::kRedirect2));
    return s;
}
