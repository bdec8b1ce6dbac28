/*
 * Asks fontconfig which hinting it gives a font and turns the answer into Qt's hinting preference.
 */
#include "app/font_hinting.h"

#include <fontconfig/fontconfig.h>
#include <QByteArray>

QFont withUnscaledHinting(QFont f, qreal ratio) {
    // A preference set explicitly on the font is kept.
    if (ratio == 1 || f.hintingPreference() != QFont::PreferDefaultHinting) return f;
    FcPattern* pattern = FcPatternCreate();
    const QByteArray family = f.family().toUtf8();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.constData()));
    // pixelSize() is -1 for a font sized in points, and the match then runs without a size.
    if (f.pixelSize() > 0) FcPatternAddDouble(pattern, FC_PIXEL_SIZE, f.pixelSize());
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    // Full hinting stands if there is no match or it lacks a property, as a failed get writes
    // nothing.
    FcBool hinting = FcTrue;
    int style = FC_HINT_FULL;
    if (match) {
        FcPatternGetBool(match, FC_HINTING, 0, &hinting);
        FcPatternGetInteger(match, FC_HINT_STYLE, 0, &style);
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    if (!hinting || style == FC_HINT_NONE)
        f.setHintingPreference(QFont::PreferNoHinting);
    else if (style == FC_HINT_SLIGHT)
        f.setHintingPreference(QFont::PreferVerticalHinting);
    else
        f.setHintingPreference(QFont::PreferFullHinting);
    return f;
}
