#!/usr/bin/env bash
# The text viewer with real keys: Ctrl on a .json file in the explorer shows its text over the
# window with the keyboard focus in it, so Ctrl+A and Ctrl+C put that text on the real
# clipboard without a click, and / searches it.
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"

base=$(mktemp -d /tmp/murrowen-text.XXXXXX)
trap 'rm -rf "$base"; e2e_cleanup' EXIT
folder="$base/viewer-notes"
mkdir -p "$folder"
content='{"viewer": "shows this text", "lines": 2}
{"second": true}'
printf '%s\n' "$content" >"$folder/data.json"

links=$(e2e_fixture)
echo "$folder^.dir^0^22.01.04 10:00:00^22.01.04 10:00:00" >>"$links"
e2e_start "$1" "$links"
rm -f "$links"
trap 'rm -rf "$base"; e2e_cleanup' EXIT

bookmarked() { grep -qs -F "$1^.dir^" "$E2E_DIR/app/links.txt"; }

# The filter leaves the folder bookmark; Right opens it in the explorer with data.json selected.
e2e_type "viewer-notes"
e2e_key Right
e2e_wait_for $E2E_DEADLINE bookmarked "$base" || e2e_fail "the explorer did not open the folder"

# Ctrl opens the viewer over the window, its text taking the keys: select all and copy. The
# program takes keys in the order they are sent.
e2e_key ctrl
# The viewer reads the file in the background: select and copy again until the whole text is
# what it copies.
copied() { [ "$(xclip -selection clipboard -o 2>/dev/null)" = "$content" ]; }
copy_all() {
    e2e_key ctrl+a ctrl+c
    e2e_wait_for 2 copied  # how long one try waits before the next
}
e2e_wait_for $E2E_DEADLINE copy_all || e2e_fail "the viewer did not show data.json: clipboard holds '$(xclip -selection clipboard -o 2>&1)'"

# Its own keys too: / opens the search box for the typed text, Enter selects the first
# match, and Ctrl+C copies it.
e2e_key slash
e2e_type "shows"
e2e_key Return ctrl+c
found() { [ "$(xclip -selection clipboard -o 2>/dev/null)" = "shows" ]; }
e2e_wait_for $E2E_DEADLINE found || e2e_fail "/ did not search the text: clipboard holds '$(xclip -selection clipboard -o 2>&1)'"
echo "PASS: text viewer"
