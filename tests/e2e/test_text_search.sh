#!/usr/bin/env bash
# The text viewer's search with real keys on a 200 MB log: clicked into, / opens the search
# box, Enter finds the one line near the end that holds the string and selects the match on
# screen; Ctrl+C then puts the selected text on the real clipboard.
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"

base=$(mktemp -d /tmp/murrowen-textsearch.XXXXXX)
trap 'rm -rf "$base"; e2e_cleanup' EXIT
folder="$base/search-logs"
mkdir -p "$folder"
needle='connection-lost-at-the-very-end'
{
    yes '2026-12-15 10:00:00.000 INFO  [http.server] request finished latency_ms= 12345 ok' |
        head -c $((200 * 1024 * 1024))
    echo "2026-12-15 23:59:59.999 ERROR [db.pool] $needle after 3 tries"
} >"$folder/server.log"

links=$(e2e_fixture)
echo "$folder^.dir^0^22.01.04 10:00:00^22.01.04 10:00:00" >>"$links"
e2e_start "$1" "$links"
rm -f "$links"
trap 'rm -rf "$base"; e2e_cleanup' EXIT

# The filter leaves the folder bookmark; Right opens it in the explorer with server.log
# selected and Ctrl opens that in the viewer (each key is handled before the next).
e2e_type "search-logs"
e2e_key Right
e2e_key ctrl
# Clicked into, the text has the viewer's keys.
eval "$(xdotool getwindowgeometry --shell "$E2E_WIN")"
xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click 1
e2e_copy "before"
e2e_key slash
e2e_type "$needle"
e2e_key Return
# The match is selected once the search has read the file: copy until it is there.
found() {
    e2e_key ctrl+c
    [ "$(xclip -selection clipboard -o 2>/dev/null)" = "$needle" ]
}
e2e_wait_for $E2E_DEADLINE found ||
    e2e_fail "the match was not selected: clipboard holds '$(xclip -selection clipboard -o 2>&1 | head -c 200)'"
echo "PASS: text search"
