#!/usr/bin/env bash
# The explorer with real keys: a folder bookmark opens with Right, Enter walks into a
# subfolder, and every folder listed, with the folders above it, becomes a bookmark in
# links.txt. Enter on a file hands it to the desktop; Backspace goes back up.
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"

base=$(mktemp -d /tmp/murrowen-tree.XXXXXX)
trap 'rm -rf "$base"; e2e_cleanup' EXIT
listed="$base/level1/level2"
mkdir -p "$listed/sub" "$listed/zz-other"
printf 'hello\n' >"$listed/sub/note.txt"
printf 'x' >"$listed/file.bin"

links=$(e2e_fixture)
echo "$listed^.dir^0^22.01.04 10:00:00^22.01.04 10:00:00" >>"$links"
e2e_start "$1" "$links"
rm -f "$links"
# e2e_start set its own trap; keep the tree's removal too.
trap 'rm -rf "$base"; e2e_cleanup' EXIT

# A folder line: its Path exactly, Tag ".dir".
bookmarked() {
    awk -F'[\\^]' -v p="$1" '$1 == p && $2 == ".dir" { found = 1 } END { exit !found }' \
        "$E2E_DIR/app/links.txt" 2>/dev/null
}

bookmarked "$base/level1" && e2e_fail "the parent folder was a bookmark before the explorer opened"

# The filter leaves the folder bookmark as the one row, selected; Right opens it.
e2e_type "level2"
e2e_key Right
e2e_wait_for $E2E_DEADLINE bookmarked "$base/level1" || e2e_fail "opening the folder did not bookmark its parent"
bookmarked "$base" || e2e_fail "opening the folder did not bookmark the folders above it"

# Folders come first, so Enter enters sub; it is listed and bookmarked in turn.
e2e_key Return
e2e_wait_for $E2E_DEADLINE bookmarked "$listed/sub" || e2e_fail "Enter did not walk into the subfolder"
bookmarked "$listed/zz-other" && e2e_fail "a folder that was never listed became a bookmark"

# Inside sub the one entry is note.txt: Enter hands it to the desktop.
e2e_key Return
e2e_wait_for $E2E_DEADLINE grep -qs -F "note.txt" "$E2E_DIR/opened.txt" || e2e_fail "Enter did not open the file"

# Backspace returns to level2 with sub selected; Down, Enter walks into zz-other.
e2e_key BackSpace Down Return
e2e_wait_for $E2E_DEADLINE bookmarked "$listed/zz-other" || e2e_fail "Backspace and Down did not reach the next folder"
echo "PASS: explorer"
