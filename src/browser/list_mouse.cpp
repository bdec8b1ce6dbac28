/*
 * Turns clicks on the painted list into row numbers and decides from a record's fields what a
 * click on it means; nothing here keeps state between calls.
 */
#include "browser/list_mouse.h"

#include <cmath>
#include <string>

#include "text/text.h"

int scrollStripTop(int count, int y, int height) {
    if (height <= 0) return 0;
    // With 100 rows and 200 pixels, y = 50 gives 4999 / 200 = 24.995 and so row 25.
    return static_cast<int>(std::nearbyint((static_cast<double>(count) * y - 1) / height));
}

int rowAtY(int topRow, int y, int rowHeight) {
    if (rowHeight <= 0) return -1;
    return topRow + static_cast<int>(std::trunc(static_cast<double>(y) / rowHeight));
}

bool rightClickDeletes(const FavRecord& r) {
    if (r.tag != ".dir") return false;
    const std::string_view tail =
        std::string_view(r.path).substr(r.path.size() > 6 ? r.path.size() - 6 : 0);
    return tail.find('.') == std::string_view::npos;
}

bool editsPathBox(const FavRecord& r) {
    const std::string tag = text::toUpper(r.tag);
    return tag.find(".TEXT") != std::string::npos || tag.find("-TRANSLATION-") != std::string::npos;
}
