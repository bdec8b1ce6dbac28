#pragma once

#include <string_view>

#include "links/fav_record.h"

// The rules of a mouse click on the painted link list, apart from any widget.

// The first shown row for a click at height y of the scroll strip of a list picture that is
// height pixels tall and holds count rows. The caller scrolls only while it is below
// count - 1; a click that low selects the row under the pointer instead.
int scrollStripTop(int count, int y, int height);

// The row under height y: TopRow plus the whole rows above y. -1 without a row height yet.
int rowAtY(int topRow, int y, int rowHeight);

// A right click deletes a folder bookmark at once: Tag ".dir" and no dot in the Path's last
// six bytes. A file bookmarked with ".dir" keeps its extension's dot and opens the editor.
bool rightClickDeletes(const FavRecord& r);

// Notes and display texts are edited through their Path, everything else through its Tag.
bool editsPathBox(const FavRecord& r);
