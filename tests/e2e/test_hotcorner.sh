#!/usr/bin/env bash
# The hot corner with no window manager: while another program has the focus and the pointer
# rests on the top edge, the program's window stays one and the same native window, mapped
# all the time, comes to lie above the other window and does not take the focus from it.
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"

links=$(e2e_fixture)  # the delivered settings switch the hot corner on
e2e_start "$1" "$links"
rm -f "$links"
command -v xmessage >/dev/null || e2e_fail "xmessage is not installed"

# Another program's window on top of ours takes the focus: ours is in the background.
e2e_other_window
xdotool windowfocus --sync "$other" 2>/dev/null || true

# Children of the root, bottom first, as decimal window ids.
stacking() {
    xwininfo -root -children | sed -n 's/^ *\(0x[0-9a-f]*\) .*/\1/p' | while read -r id; do
        printf '%d\n' "$id"
    done
}
above_other() {
    local order ours theirs
    order=$(stacking)
    ours=$(grep -n -x "$E2E_WIN" <<<"$order" | cut -d: -f1)
    theirs=$(grep -n -x "$other" <<<"$order" | cut -d: -f1)
    [ -n "$ours" ] && [ -n "$theirs" ] || return 2
    [ "$ours" -lt "$theirs" ]  # xwininfo lists the topmost child first
}
above_other && e2e_fail "the window was above the other one before the hot corner"

# Until it comes above, and while it does, it stays the one mapped window it was.
same_window_above() {
    local ids
    ids=$(xdotool search --name '^Bookmarks$' 2>/dev/null | tr '\n' ' ')
    [ "$ids" = "$E2E_WIN " ] || e2e_fail "the window was rebuilt: windows now $ids, first $E2E_WIN"
    xwininfo -id "$E2E_WIN" | grep -q 'Map State: IsViewable' || e2e_fail "the window was unmapped"
    above_other
}
xdotool mousemove --sync 960 0
e2e_wait_for $E2E_DEADLINE same_window_above || e2e_fail "the window is not above the other one"
same_window_above || e2e_fail "the window did not stay above the other one"
[ "$(xdotool getwindowfocus)" = "$other" ] || e2e_fail "the hot corner took the focus"
echo "PASS: hot corner without a window manager"
