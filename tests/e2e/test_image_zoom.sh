#!/usr/bin/env bash
# Zoom in the real window: a generated photo whose every pixel says where it is opens fitted;
# Z with the pointer over it shows it at 1:1, and the screen under the pointer then holds the
# photo's own pixels around the one the pointer was over.
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"

for tool in python3 xwd; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed" >&2; exit $E2E_SKIP; }
done
base=$(mktemp -d /tmp/murrowen-zoom.XXXXXX)
trap 'rm -rf "$base"; e2e_cleanup' EXIT
folder="$base/zoom-pics"
mkdir -p "$folder"
W=2600
H=1700
# red = x mod 256, green = y mod 256, blue = 16 * (x div 256) + (y div 256)
python3 - "$folder/photo.png" "$W" "$H" <<'PY' || e2e_fail "could not make the photo"
import struct, sys, zlib
path, w, h = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
red = bytes(x % 256 for x in range(w))
blue = [bytes((x // 256) * 16 + yb for x in range(w)) for yb in range(h // 256 + 1)]
raw = bytearray()
for y in range(h):
    row = bytearray(3 * w)
    row[0::3] = red
    row[1::3] = bytes([y % 256]) * w
    row[2::3] = blue[y // 256]
    raw += b"\0" + row
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
with open(path, "wb") as f:
    f.write(b"\x89PNG\r\n\x1a\n")
    f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)))
    f.write(chunk(b"IDAT", zlib.compress(bytes(raw), 1)))
    f.write(chunk(b"IEND", b""))
PY

links=$(e2e_fixture)
echo "$folder^.dir^0^22.01.04 10:00:00^22.01.04 10:00:00" >>"$links"
e2e_start "$1" "$links"
rm -f "$links"

screen=$(xdpyinfo | awk '/dimensions:/ { print $2 }')
sw=${screen%x*}
sh=${screen#*x}

bookmarked() { grep -qs -F "$1^.dir^" "$E2E_DIR/app/links.txt"; }
e2e_type "zoom-pics"
e2e_key Right
e2e_wait_for $E2E_DEADLINE bookmarked "$base" || e2e_fail "Right did not open the folder"
e2e_key Control_L
e2e_wait_for $E2E_DEADLINE sh -c "[ \"\$(xdotool getwindowgeometry $E2E_WIN | awk '/Geometry:/ { print \$2 }')\" = $screen ]" ||
    e2e_fail "Ctrl on the photo did not open the viewer over the screen"

# The photo's pixel under a screen point, read back from a screenshot: "x y", or nothing
# where the screen shows something else.
photo_at() {
    xwd -root -silent >"$base/screen.xwd" 2>/dev/null || return 1
    python3 - "$base/screen.xwd" "$@" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
f = struct.unpack(">25I", data[:100])
header, width, order, bpp, bpl = f[0], f[4], f[7], f[11], f[12]
masks, ncolors = f[14:17], f[19]
start = header + ncolors * 12
def channel(v, m):
    shift = (m & -m).bit_length() - 1
    return (v & m) >> shift
out = []
for pair in sys.argv[2:]:
    x, y = map(int, pair.split(","))
    at = start + y * bpl + x * (bpp // 8)
    v = int.from_bytes(data[at:at + 4], "little" if order == 0 else "big")
    r, g, b = (channel(v, m) for m in masks)
    out.append(f"{r + (b // 16) * 256} {g + (b % 16) * 256}")
print(" ".join(out))
PY
}

# The pointer over a point of the fitted photo.
px=700
py=400
xdotool mousemove --sync "$px" "$py"
# Where the fitted view puts the photo (the window fills the screen): the pixel expected there.
expected=$(python3 -c "
w, h, sw, sh, px, py = $W, $H, $sw, $sh, $px, $py
s = min(sw / w, sh / h)
left, top = (sw - w * s) / 2, (sh - h * s) / 2
print(int((px - left) / s), int((py - top) / s))")
read -r ex ey <<<"$expected"

# At 1:1 the pixel under the pointer is the one it was over, and its neighbours are the
# photo's neighbours: 9 to the right is 9 more in x, 6 below is 6 more in y.
one_to_one() {
    local got
    got=$(photo_at "$px,$py" "$((px + 9)),$py" "$px,$((py + 6))") || return 1
    set -- $got
    [ $# -eq 6 ] || return 1
    local x=$1 y=$2
    [ $((x - ex)) -le 2 ] && [ $((ex - x)) -le 2 ] && [ $((y - ey)) -le 2 ] && [ $((ey - y)) -le 2 ] &&
        [ "$3 $4" = "$((x + 9)) $y" ] && [ "$5 $6" = "$x $((y + 6))" ]
}
one_to_one && e2e_fail "the fitted view already shows the photo at 1:1"
e2e_key z
e2e_wait_for $E2E_DEADLINE one_to_one ||
    e2e_fail "Z did not show the photo at 1:1 under the pointer (expected $ex $ey, screen shows $(photo_at "$px,$py" "$((px + 9)),$py" "$px,$((py + 6))"))"
echo "PASS: image zoom"
