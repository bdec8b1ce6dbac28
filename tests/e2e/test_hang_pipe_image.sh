#!/usr/bin/env bash
# A named pipe called a.jpg: Ctrl shows it in the viewer, Alt+J exports it, Esc stops the
# export, and the program still ends once its window is closed (no worker waits in open() on
# the pipe, which no writer ever opens).
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"

e2e_start_with_pipe "$1" pipe-pics a.jpg

size() { xdotool getwindowgeometry "$E2E_WIN" | awk '/Geometry:/ { print $2 }'; }
screen=$(xdpyinfo | awk '/dimensions:/ { print $2 }')
normal=$(size)

# The filter leaves the folder bookmark; Right opens it on a.jpg, Ctrl opens the viewer.
e2e_type "pipe-pics"
e2e_key Right Control_L
e2e_wait_for $E2E_DEADLINE sh -c "[ \"\$(xdotool getwindowgeometry $E2E_WIN | awk '/Geometry:/ { print \$2 }')\" = $screen ]" ||
    e2e_fail "Ctrl on a.jpg did not open the viewer ($(size))"
e2e_key Escape
e2e_wait_for $E2E_DEADLINE sh -c "[ \"\$(xdotool getwindowgeometry $E2E_WIN | awk '/Geometry:/ { print \$2 }')\" = $normal ]" ||
    e2e_fail "Esc did not close the viewer ($(size))"

# Alt+J asks for the size; Return takes the offered answer, Esc then stops the export.
e2e_key alt+j
e2e_wait_for $E2E_DEADLINE sh -c '[ -n "$(xdotool search --onlyvisible --class murrowen | grep -vx '"$E2E_WIN"')" ]' ||
    e2e_fail "Alt+J did not ask for the size"
xdotool key --delay 60 Return
e2e_wait_for $E2E_DEADLINE sh -c '[ -z "$(xdotool search --onlyvisible --class murrowen | grep -vx '"$E2E_WIN"')" ]' ||
    e2e_fail "the size box did not close"
e2e_key Escape
e2e_barrier  # Esc has been handled
[ -e "$folder/a-j1.jpg" ] && e2e_fail "a copy of the pipe was written"

e2e_quit
[ -p "$folder/a.jpg" ] || e2e_fail "the pipe is gone"
echo "PASS: a pipe named like a picture holds nothing"
