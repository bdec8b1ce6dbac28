#!/usr/bin/env bash
# The image viewer and the JPEG export with real keys: Ctrl on a photo in the explorer fills
# the work area with the viewer, Esc gives the window its size back; Alt+J with the offered
# answer writes NAME-j1.jpg beside the photo, progressive and of the same size.
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"

bench="$(dirname "$1")/murrowen-bench"
[ -x "$bench" ] || { echo "SKIP: $bench is not built" >&2; exit $E2E_SKIP; }
command -v python3 >/dev/null || { echo "SKIP: python3 is not installed" >&2; exit $E2E_SKIP; }
base=$(mktemp -d /tmp/murrowen-pics.XXXXXX)
trap 'rm -rf "$base"; e2e_cleanup' EXIT
folder="$base/holiday-pics"
mkdir -p "$folder"
"$bench" photo "$folder/photo.jpg" 640 480 >/dev/null 2>&1 || e2e_fail "could not make the photo"

links=$(e2e_fixture)
echo "$folder^.dir^0^22.01.04 10:00:00^22.01.04 10:00:00" >>"$links"
e2e_start "$1" "$links"
rm -f "$links"
trap 'rm -rf "$base"; e2e_cleanup' EXIT

size() { xdotool getwindowgeometry "$E2E_WIN" | awk '/Geometry:/ { print $2 }'; }
screen=$(xdpyinfo | awk '/dimensions:/ { print $2 }')

bookmarked() { grep -qs -F "$1^.dir^" "$E2E_DIR/app/links.txt"; }

# Right opens the folder, which bookmarks the folder above it.
e2e_type "holiday-pics"
e2e_key Right
e2e_wait_for $E2E_DEADLINE bookmarked "$base" || e2e_fail "Right did not open the folder"
normal=$(size)
[ "$normal" != "$screen" ] || e2e_fail "the window already fills the screen ($normal)"

e2e_key Control_L
e2e_wait_for $E2E_DEADLINE sh -c "[ \"\$(xdotool getwindowgeometry $E2E_WIN | awk '/Geometry:/ { print \$2 }')\" = $screen ]" ||
    e2e_fail "Ctrl on the photo did not fill the work area ($(size), screen $screen)"
e2e_key Escape
e2e_wait_for $E2E_DEADLINE sh -c "[ \"\$(xdotool getwindowgeometry $E2E_WIN | awk '/Geometry:/ { print \$2 }')\" = $normal ]" ||
    e2e_fail "Esc did not give the window its size back ($(size), was $normal)"

# The export's prompt offers "100,92"; Return takes it.
e2e_key alt+j
e2e_wait_for $E2E_DEADLINE e2e_dialog_focused || e2e_fail "Alt+J opened no input box"
xdotool key --delay 60 Return
copy="$folder/photo-j1.jpg"
e2e_wait_for $E2E_DEADLINE test -s "$copy" || e2e_fail "Alt+J wrote no photo-j1.jpg"
facts=$(python3 - "$copy" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
at = data.find(b"\xff\xc2")
if at < 0:
    print("baseline")
else:
    h, w = struct.unpack(">HH", data[at + 5:at + 9])
    print(f"progressive {w}x{h}")
PY
)
[ "$facts" = "progressive 640x480" ] || e2e_fail "photo-j1.jpg is not a progressive 640x480 copy: $facts"
echo "PASS: image viewer"
