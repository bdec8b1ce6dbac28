#!/usr/bin/env bash
# The settings from the real keyboard with the delivered links.txt: Alt+E on the Font-Size row
# opens the real number prompt named after the setting, a number past the range is saved as
# its bound, and Alt+U takes the change back.
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"

links=$(e2e_fixture)
e2e_start "$1" "$links"
rm -f "$links"

font_size_is() { e2e_links | grep -q -E -- "^$1\\^-settings-Font-Size(\\^|\$)"; }
font_size_is -1 || e2e_fail "the delivered Font-Size is not -1"
settings_before=$(e2e_links | grep -c -- '\^-settings-')

# Only the Font-Size row is listed, so it is the selected one (a search that starts with
# -settings looks at the settings lines, which the delivered file keeps out of the link list).
e2e_type "-settings-Font-Size"
e2e_key alt+e
e2e_wait_for $E2E_DEADLINE e2e_dialog_focused || e2e_fail "Alt+E on the Font-Size row opened no prompt"
title=$(xdotool getwindowfocus getwindowname)
[ "$title" = "Font-Size" ] || e2e_fail "the prompt is called '$title', not Font-Size"
xdotool key --delay 60 ctrl+a
xdotool type --delay 40 "16"
xdotool key --delay 60 Return
e2e_wait_for $E2E_DEADLINE font_size_is 10 || e2e_fail "16 was not saved as 10: $(e2e_links | grep -- -settings-Font-Size)"
[ "$(e2e_links | grep -c -- '\^-settings-')" = "$settings_before" ] || e2e_fail "a settings line was lost"

e2e_key alt+u
e2e_wait_for $E2E_DEADLINE font_size_is -1 || e2e_fail "Alt+U did not bring Font-Size back to -1"
[ "$(e2e_links | grep -c -- '\^-settings-')" = "$settings_before" ] || e2e_fail "Alt+U lost a settings line"
echo "PASS: settings keys"
