#!/usr/bin/env bash
# The MD5 of a named pipe whose writer stays silent: the program says it is not a regular
# file instead of waiting for the writer, and ends once its window is closed (the writer stays
# silent until the test ends, so a program waiting for it would never end).
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"

e2e_start_with_pipe "$1" pipe-files pipe.bin
trap 'exec 5>&-; rm -rf "$base"; e2e_cleanup' EXIT
# The silent writer: this shell holds the pipe open and never writes.
exec 5<>"$folder/pipe.bin"

# Where the MD5 button is, from the window's size and the delivered settings: the rightmost
# button of the details panel, left of the list's scroll strip.
eval "$(xdotool getwindowgeometry --shell "$E2E_WIN")"
U=$((WIDTH / 42))
F=$((HEIGHT / 23))
title=$(((HEIGHT * 42 + 500) / 1000))

# The filter leaves the folder bookmark; Right opens it on pipe.bin, F2 opens its details.
e2e_type "pipe-files"
e2e_key Right F2
# The click must find the details panel laid out: the program has handled the keys first.
e2e_barrier
xdotool mousemove --sync $((X + WIDTH - title - U)) $((Y + HEIGHT - F / 3))
e2e_wait_for $E2E_DEADLINE sh -c '[ -z "$(xdotool search --onlyvisible --class murrowen | grep -vx '"$E2E_WIN"')" ]'
xdotool click 1
e2e_wait_for $E2E_DEADLINE sh -c '[ -n "$(xdotool search --onlyvisible --class murrowen | grep -vx '"$E2E_WIN"')" ]' ||
    e2e_fail "no answer to the MD5 of a pipe whose writer is silent"
box=$(e2e_other_windows | head -n 1)
e2e_close "$box"
e2e_wait_for $E2E_DEADLINE sh -c '[ -z "$(xdotool search --onlyvisible --class murrowen | grep -vx '"$E2E_WIN"')" ]' ||
    e2e_fail "the message box did not close"

e2e_quit
echo "PASS: the MD5 of a silent pipe answers at once"
