#!/usr/bin/env bash
# The window opens at 80 % of the work area, centred, titled "Bookmarks", and typing filters
# the list: Enter then opens the one matching link through the desktop's handler.
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"

links=$(e2e_fixture)
e2e_start "$1" "$links"
rm -f "$links"

eval "$(xdotool getwindowgeometry --shell "$E2E_WIN")"
# Xvfb has no panels: the work area is the whole 1920 x 1080 screen.
[ "$WIDTH" = 1536 ] && [ "$HEIGHT" = 864 ] || e2e_fail "window is ${WIDTH}x${HEIGHT}, expected 1536x864"
[ "$X" = 192 ] && [ "$Y" = 108 ] || e2e_fail "window is at ($X,$Y), expected (192,108)"

# The title as the window manager reads it: nothing appended to it.
name=$(xprop -id "$E2E_WIN" _NET_WM_NAME)
[ "$name" = '_NET_WM_NAME(UTF8_STRING) = "Bookmarks"' ] || e2e_fail "title reads: $name"

e2e_type "zebra"
e2e_key Return
e2e_wait_for $E2E_DEADLINE grep -qs "https://example.org/wikipedia-zebra" "$E2E_DIR/opened.txt" ||
    e2e_fail "Enter did not open the filtered link"
[ "$(wc -l <"$E2E_DIR/opened.txt")" = 1 ] || e2e_fail "expected exactly one opening"
# The opening is counted in links.txt.
e2e_wait_for $E2E_DEADLINE grep -q '^https://example.org/wikipedia-zebra^tag1^1^' "$E2E_DIR/app/links.txt" ||
    e2e_fail "the counter of the opened link was not raised"
echo "PASS: window geometry, title, filter and open"
