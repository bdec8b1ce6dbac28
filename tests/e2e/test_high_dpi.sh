#!/usr/bin/env bash
# On a screen of 192 dpi (what a desktop at 200 % tells X programs) the main window covers the
# same screen pixels as at 96 dpi, and a dialog (Alt+C's input box) is drawn twice as large.
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
command -v xwd >/dev/null || { echo "SKIP: xwd is not installed" >&2; exit $E2E_SKIP; }

results=$(mktemp -d)
trap '[ -n "${KEEP_SHOTS:-}" ] && cp "$results"/*.xwd "$KEEP_SHOTS"/; rm -rf "$results"' EXIT

# measure DPI BINARY: appends "DPI window-width window-height dialog-width dialog-height".
# Each run has its own display and program, ended with the subshell.
measure() (
    E2E_XFT_DPI=$1
    links=$(e2e_fixture)
    e2e_start "$2" "$links"
    rm -f "$links"
    eval "$(xdotool getwindowgeometry --shell "$E2E_WIN")"
    local window="$WIDTH $HEIGHT"
    # The window as the screen shows it, for the list's pixels below.
    e2e_wait_for $E2E_DEADLINE sh -c "xwd -id $E2E_WIN -silent >'$results/$1.xwd'" || e2e_fail "no screenshot"
    e2e_key alt+c
    e2e_wait_for $E2E_DEADLINE e2e_dialog_focused || e2e_fail "Alt+C opened no input box at $1 dpi"
    eval "$(xdotool getwindowgeometry --shell "$(xdotool getwindowfocus)")"
    echo "$1 $window $WIDTH $HEIGHT" >>"$results/sizes"
)

measure 96 "$1" || exit $?
measure 192 "$1" || exit $?

read -r _ w1 h1 dw1 dh1 < <(sed -n 1p "$results/sizes")
read -r _ w2 h2 dw2 dh2 < <(sed -n 2p "$results/sizes")
echo "96 dpi: window ${w1}x${h1}, dialog ${dw1}x${dh1}; 192 dpi: window ${w2}x${h2}, dialog ${dw2}x${dh2}"
[ "${w1}x${h1}" = "1536x864" ] || e2e_fail "at 96 dpi the window is ${w1}x${h1}, expected 1536x864"
[ "${w2}x${h2}" = "${w1}x${h1}" ] || e2e_fail "at 192 dpi the window is ${w2}x${h2}, not ${w1}x${h1}"
# Twice the size, give or take the rounding of its parts.
[ $((dw2 * 10)) -ge $((dw1 * 18)) ] && [ $((dh2 * 10)) -ge $((dh1 * 18)) ] ||
    e2e_fail "the dialog is ${dw2}x${dh2} at 192 dpi against ${dw1}x${dh1} at 96"
# The link list, painted in screen pixels, is the same picture at both: compared over its
# first rows (the three links and the tip; the settings lines below them come in no fixed
# order), allowing the one-pixel shift that rounding widget edges to logical pixels may bring.
python3 - "$results/96.xwd" "$results/192.xwd" <<'PY' || e2e_fail "the list is not drawn pixel for pixel as at 96 dpi"
import struct, sys
def load(path):
    data = open(path, "rb").read()
    f = struct.unpack(">25I", data[:100])
    header, width, height, bpp, bpl, ncolors = f[0], f[4], f[5], f[11], f[12], f[19]
    start = header + ncolors * 12
    step = bpp // 8
    return width, height, lambda x, y: data[start + y * bpl + x * step:start + y * bpl + x * step + 3]
w, h, a = load(sys.argv[1])
w2, h2, b = load(sys.argv[2])
assert (w, h) == (w2, h2), "window sizes differ"
xs = range(w // 20, w * 3 // 5)  # the rows' text, clear of the scroll track
ys = range(h * 15 // 100, h * 25 // 100)
colours = {a(x, y) for y in ys[::7] for x in xs[::7]}
assert len(colours) > 3, "nothing painted there to compare"
best = min(sum(a(x, y) != b(x + dx, y + dy) for y in ys for x in xs[::2])
           for dx in (-1, 0, 1) for dy in (-1, 0, 1))
print("differing list pixels at the best shift:", best)
sys.exit(best != 0)
PY
echo "PASS: the window keeps its screen pixels at 192 dpi, dialogs are drawn twice as large"
