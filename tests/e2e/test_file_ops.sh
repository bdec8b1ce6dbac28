#!/usr/bin/env bash
# The file operations with the real program, real keys and real clicks: F2, typing and Enter
# rename a file; the tool strip's folder button creates a folder through the input box; two
# clicks on Delete delete a file. The disk is checked after each step.
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"

base=$(mktemp -d /tmp/murrowen-ops.XXXXXX)
trap 'rm -rf "$base"; e2e_cleanup' EXIT
listed="$base/opsfolder"
mkdir -p "$listed"
printf 'pdf' >"$listed/report.final.pdf"
printf 'bye' >"$listed/victim.txt"

links=$(e2e_fixture)
# Without the trash line the delete button keeps its two clicks and deletes for good.
sed -i '/\^-settings-Delete-To-Trash$/d' "$links"
echo "$listed^.dir^0^22.01.04 10:00:00^22.01.04 10:00:00" >>"$links"
e2e_start "$1" "$links"
rm -f "$links"
trap 'rm -rf "$base"; e2e_cleanup' EXIT

# Where the buttons are, from the window's size and the delivered settings (Size-Top 42,
# Size-Line 1, Font-Size 0): the explorer takes the right 64 %, its tool strip lies below
# the folder bar, and the delete button sits left of "Add to bookmarks" and "MD5" at the
# bottom right of the details panel, which leaves the list's scroll strip free.
eval "$(xdotool getwindowgeometry --shell "$E2E_WIN")"
U=$((WIDTH / 42))
F=$((HEIGHT / 23))
title=$(((HEIGHT * 42 + 500) / 1000))
files_left=$((WIDTH - (WIDTH * 64 + 50) / 100))
click_at() { xdotool mousemove --sync "$1" "$2" click 1; }

bookmarked() { grep -qs -F "$1^.dir^" "$E2E_DIR/app/links.txt"; }

# The filter leaves the folder bookmark as the one row; Right opens it on its first file
# (and bookmarks the folder above it).
e2e_type "opsfolder"
e2e_key Right
e2e_wait_for $E2E_DEADLINE bookmarked "$base" || e2e_fail "Right did not open the folder"

# F2 selects "report.final" in the rename box; typing replaces it, Enter renames.
e2e_key F2
e2e_type "summary"
e2e_key Return
e2e_wait_for $E2E_DEADLINE test -e "$listed/summary.pdf" || e2e_fail "F2, typing and Enter did not rename the file"
[ -e "$listed/report.final.pdf" ] && e2e_fail "the old name is still there after the rename"
[ "$(cat "$listed/summary.pdf")" = pdf ] || e2e_fail "the renamed file lost its contents"

# The folder button asks for a name in an input box, which takes the keyboard.
click_at $((X + files_left + 1 + 10 * U + U * 3 / 2)) $((Y + title + F / 2))
e2e_wait_for $E2E_DEADLINE e2e_dialog_focused || e2e_fail "the folder button opened no input box"
xdotool key --delay 60 ctrl+a
xdotool type --delay 40 "made-by-e2e"
xdotool key --delay 60 Return
e2e_wait_for $E2E_DEADLINE test -d "$listed/made-by-e2e" || e2e_fail "the tool strip's button did not create the folder"

# The new folder is selected; End goes to victim.txt, F2 opens its details. The first
# click on Delete only arms it; the second deletes.
e2e_key End F2
e2e_barrier  # the details panel is there before the click looks for its button
del_x=$((X + WIDTH - title - 8 * U - U * 3 / 2))
del_y=$((Y + HEIGHT - F / 3))
click_at "$del_x" "$del_y"
e2e_barrier  # the first click has been handled
[ -e "$listed/victim.txt" ] || e2e_fail "the first click on Delete deleted the file"
click_at "$del_x" "$del_y"
e2e_wait_for $E2E_DEADLINE test ! -e "$listed/victim.txt" || e2e_fail "the second click on Delete did not delete the file"
[ -e "$listed/summary.pdf" ] && [ -d "$listed/made-by-e2e" ] || e2e_fail "the delete took more than the file"
echo "PASS: file operations"
