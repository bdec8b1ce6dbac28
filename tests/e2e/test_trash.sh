#!/usr/bin/env bash
# The trash and undo with the real program and real keys: Alt+W moves the selected file to the
# home trash (a .trashinfo beside it), Alt+U brings it back, Shift+Alt+W pressed twice deletes
# for good. The disk is checked after each step; the home trash is the test's own.
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"

base=$(mktemp -d /tmp/murrowen-trash.XXXXXX)
trap 'rm -rf "$base"; e2e_cleanup' EXIT
listed="$base/trash folder"
mkdir -p "$listed"
printf 'keep' >"$listed/keep me.txt"
printf 'precious' >"$listed/zz trash me.txt"
export XDG_DATA_HOME="$base/data"
trash="$XDG_DATA_HOME/Trash"

links=$(e2e_fixture)
grep -q '^yes^-settings-Delete-To-Trash$' "$links" || e2e_fail "the delivered links.txt does not switch the trash on"
echo "$listed^.dir^0^22.01.04 10:00:00^22.01.04 10:00:00" >>"$links"
e2e_start "$1" "$links"
rm -f "$links"
trap 'rm -rf "$base"; e2e_cleanup' EXIT

bookmarked() { grep -qs -F "$1^.dir^" "$E2E_DIR/app/links.txt"; }
trashed() { [ -f "$trash/files/zz trash me.txt" ] && [ ! -e "$listed/zz trash me.txt" ]; }
restored() {
    [ -f "$listed/zz trash me.txt" ] && [ ! -e "$trash/files/zz trash me.txt" ] &&
        [ ! -e "$trash/info/zz trash me.txt.trashinfo" ]
}

e2e_type "trash folder"
e2e_key Right
e2e_wait_for $E2E_DEADLINE bookmarked "$base" || e2e_fail "Right did not open the folder"

# End selects the last file; Alt+W sends it to the trash at once.
e2e_key End alt+w
e2e_wait_for $E2E_DEADLINE trashed || e2e_fail "Alt+W did not move the file to the trash"
info="$trash/info/zz trash me.txt.trashinfo"
[ "$(sed -n 1p "$info")" = "[Trash Info]" ] || e2e_fail "the info file has no header"
[ "$(sed -n 2p "$info")" = "Path=${listed// /%20}/zz%20trash%20me.txt" ] ||
    e2e_fail "the info file names the wrong path: $(sed -n 2p "$info")"
sed -n 3p "$info" | grep -Eq '^DeletionDate=[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}$' ||
    e2e_fail "the info file has no deletion date: $(sed -n 3p "$info")"
[ "$(stat -c %a "$trash")" = 700 ] || e2e_fail "the trash folder is not private"

# Alt+U takes the trash move back: the file in its place, nothing left in the trash.
e2e_key alt+u
e2e_wait_for $E2E_DEADLINE restored || e2e_fail "Alt+U did not bring the file back"
[ "$(cat "$listed/zz trash me.txt")" = precious ] || e2e_fail "the file came back changed"

# Shift+Alt+W on the first file: the first press only asks, the second deletes for good.
e2e_key Home shift+alt+w
e2e_barrier  # the first press has been handled
[ -f "$listed/keep me.txt" ] || e2e_fail "the first Shift+Alt+W deleted the file"
e2e_key shift+alt+w
e2e_wait_for $E2E_DEADLINE test ! -e "$listed/keep me.txt" || e2e_fail "the second Shift+Alt+W did not delete the file"
[ -e "$trash/files/keep me.txt" ] && e2e_fail "a delete for good went to the trash"
[ -f "$listed/zz trash me.txt" ] || e2e_fail "the delete took another file"
echo "PASS: trash and undo"
