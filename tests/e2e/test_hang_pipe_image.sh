#!/usr/bin/env bash
# A named pipe called a.jpg: Ctrl shows it in the viewer, Alt+J exports it, Esc stops the
# export, and the program still ends within 2 s of its window being closed (no worker waits
# in open() on the pipe).
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"

command -v python3 >/dev/null || { echo "SKIP: python3 is not installed" >&2; exit $E2E_SKIP; }
base=$(mktemp -d /tmp/murrowen-pipes.XXXXXX)
trap 'rm -rf "$base"; e2e_cleanup' EXIT
folder="$base/pipe-pics"
mkdir -p "$folder"
mkfifo "$folder/a.jpg" || { echo "SKIP: cannot make a named pipe here" >&2; exit $E2E_SKIP; }

links=$(e2e_fixture)
echo "$folder^.dir^0^22.01.04 10:00:00^22.01.04 10:00:00" >>"$links"
e2e_start "$1" "$links"
rm -f "$links"
trap 'rm -rf "$base"; e2e_cleanup' EXIT

size() { xdotool getwindowgeometry "$E2E_WIN" | awk '/Geometry:/ { print $2 }'; }
screen=$(xdpyinfo | awk '/dimensions:/ { print $2 }')
normal=$(size)

# The filter leaves the folder bookmark; Right opens it on a.jpg, Ctrl opens the viewer.
e2e_type "pipe-pics"
e2e_key Right Control_L
e2e_wait_for 10 sh -c "[ \"\$(xdotool getwindowgeometry $E2E_WIN | awk '/Geometry:/ { print \$2 }')\" = $screen ]" ||
    e2e_fail "Ctrl on a.jpg did not open the viewer ($(size))"
e2e_key Escape
e2e_wait_for 10 sh -c "[ \"\$(xdotool getwindowgeometry $E2E_WIN | awk '/Geometry:/ { print \$2 }')\" = $normal ]" ||
    e2e_fail "Esc did not close the viewer ($(size))"

# Alt+J asks for the size; Return takes the offered answer, Esc then stops the export.
e2e_key alt+j
e2e_wait_for 10 sh -c '[ -n "$(xdotool search --onlyvisible --class murrowen | grep -vx '"$E2E_WIN"')" ]' ||
    e2e_fail "Alt+J did not ask for the size"
xdotool key --delay 60 Return
e2e_wait_for 10 sh -c '[ -z "$(xdotool search --onlyvisible --class murrowen | grep -vx '"$E2E_WIN"')" ]' ||
    e2e_fail "the size box did not close"
e2e_key Escape
[ -e "$folder/a-j1.jpg" ] && e2e_fail "a copy of the pipe was written"

e2e_quit_within 2000
[ -p "$folder/a.jpg" ] || e2e_fail "the pipe is gone"
echo "PASS: a pipe named like a picture holds nothing"
