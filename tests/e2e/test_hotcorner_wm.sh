#!/usr/bin/env bash
# The hot corner under a window manager (openbox): the window gets the manager's "above" state
# while another program keeps the focus, keeps it until the user comes back to the window, and
# loses it then. Skipped where openbox is not installed.
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
command -v openbox >/dev/null || { echo "SKIP: openbox is not installed" >&2; exit $E2E_SKIP; }

links=$(e2e_fixture)  # the delivered settings switch the hot corner on
# The barriers below stand for time passing: each must wait for a clipboard tick, not be
# captured the moment it is copied.
sed -i '/\^-settings-Capture-Every-Copy$/d' "$links"
e2e_start "$1" "$links"
rm -f "$links"
command -v xmessage >/dev/null || e2e_fail "xmessage is not installed"

openbox >"$E2E_DIR/openbox.log" 2>&1 &
e2e_wait_for $E2E_DEADLINE sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"' ||
    e2e_fail "openbox did not start"
# Managed: the window manager has given it its WM_STATE.
e2e_wait_for $E2E_DEADLINE sh -c "xprop -id $E2E_WIN WM_STATE | grep -q 'window state'" ||
    e2e_fail "openbox did not take on the window"

above() { xprop -id "$E2E_WIN" _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE; }

e2e_other_window
xdotool windowactivate --sync "$other" 2>/dev/null || true
above && e2e_fail "the window was above all others before the hot corner"

xdotool mousemove --sync 960 0
e2e_wait_for $E2E_DEADLINE above || e2e_fail "the window manager was not asked for the above state"
xdotool mousemove --sync 960 500
# It stays: nothing but the user's own coming back ends it, however many ticks pass (the
# barrier waits for a clipboard tick, and eight of the window's own come before one).
e2e_barrier
e2e_barrier
above || e2e_fail "the above state ended without the user"
[ "$(xdotool getactivewindow)" = "$other" ] || e2e_fail "the hot corner took the focus"
[ "$(xdotool search --name '^Bookmarks$' | tr '\n' ' ')" = "$E2E_WIN " ] ||
    e2e_fail "the window was rebuilt"

xdotool windowactivate --sync "$E2E_WIN" 2>/dev/null || true
e2e_wait_for $E2E_DEADLINE sh -c "! xprop -id $E2E_WIN _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE" ||
    e2e_fail "coming back did not end the above state"
echo "PASS: hot corner under a window manager"
