#!/usr/bin/env bash
# The portable package: cpack builds the .tar.gz, which unpacks to a folder that validates as
# a desktop application, installs and removes its own menu entry, starts with its window
# icon, and, mounted read-only, keeps its links in the user's data folder.
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"

build=$(cd "$(dirname "$1")" && pwd)
E2E_DIR=$(mktemp -d /tmp/murrowen-e2e.XXXXXX)
ro=
cleanup() {
    [ -n "$ro" ] && umount -l "$ro" 2>/dev/null
    e2e_cleanup
}
trap cleanup EXIT

command -v cpack >/dev/null || { echo "SKIP: cpack is not installed" >&2; exit $E2E_SKIP; }
cpack --config "$build/CPackConfig.cmake" -B "$E2E_DIR/pkg" >"$E2E_DIR/cpack.log" 2>&1 ||
    { cat "$E2E_DIR/cpack.log" >&2; e2e_fail "cpack failed"; }
tarball=$(ls "$E2E_DIR"/pkg/murrowen-*.tar.gz 2>/dev/null | head -n 1)
[ -n "$tarball" ] || e2e_fail "no .tar.gz was made"
# Unpacked into a folder whose name needs quoting in a desktop file.
mkdir -p "$E2E_DIR/my apps"
tar -xzf "$tarball" -C "$E2E_DIR/my apps"
dir=$(ls -d "$E2E_DIR/my apps"/murrowen-* | head -n 1)
for f in murrowen links.txt murrowen.svg murrowen.desktop app.murrowen.Murrowen.metainfo.xml README.txt; do
    [ -e "$dir/$f" ] || e2e_fail "the package has no $f"
done
[ -x "$dir/murrowen" ] || e2e_fail "the packaged program is not executable"
cmp -s "$dir/links.txt" "$here/../../dist/links.txt" || e2e_fail "the packaged links.txt is not the delivered one"
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$dir/murrowen.desktop" || e2e_fail "the desktop file does not validate"
fi
if command -v appstreamcli >/dev/null; then
    appstreamcli validate --no-net "$dir/app.murrowen.Murrowen.metainfo.xml" >"$E2E_DIR/as.log" 2>&1 ||
        { cat "$E2E_DIR/as.log" >&2; e2e_fail "the metainfo does not validate"; }
fi

# The menu entry starts this very copy, and goes away again on request.
data="$E2E_DIR/data"
out=$(XDG_DATA_HOME="$data" timeout $E2E_DEADLINE "$dir/murrowen" --install-menu-entry 2>&1) ||
    e2e_fail "--install-menu-entry failed: $out"
entry="$data/applications/murrowen.desktop"
grep -q -F "Exec=\"$dir/murrowen\"" "$entry" || { cat "$entry" >&2; e2e_fail "the entry does not start $dir/murrowen"; }
[ -s "$data/icons/hicolor/scalable/apps/murrowen.svg" ] || e2e_fail "the icon was not installed"
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$entry" || e2e_fail "the written menu entry does not validate"
fi
out=$(XDG_DATA_HOME="$data" timeout $E2E_DEADLINE "$dir/murrowen" --remove-menu-entry 2>&1) ||
    e2e_fail "--remove-menu-entry failed: $out"
[ ! -e "$entry" ] || e2e_fail "the menu entry is still there"

# start_window PROGRAM: starts it on the test display and waits for its window.
start_window() {
    (cd / && env -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb XDG_DATA_HOME="$data" "$1" \
        >"$E2E_DIR/program.log" 2>&1) &
    E2E_APP_PID=$!
    E2E_WIN=
    for _ in $(seq $((E2E_DEADLINE * 10))); do
        E2E_WIN=$(xdotool search --name '^Bookmarks$' 2>/dev/null | head -n 1)
        [ -n "$E2E_WIN" ] && return 0
        e2e_app_running || e2e_fail "the program exited (status $E2E_APP_STATUS) before its window appeared"
        sleep 0.1
    done
    e2e_fail "the Bookmarks window did not appear"
}
stop_window() {
    local pid
    pid=$(xdotool getwindowpid "$E2E_WIN" 2>/dev/null) && kill "$pid"
    e2e_wait_for $E2E_DEADLINE sh -c '! xdotool search --name "^Bookmarks$" >/dev/null 2>&1' || e2e_fail "the window did not close"
    kill "$E2E_APP_PID" 2>/dev/null
    wait "$E2E_APP_PID" 2>/dev/null
    E2E_APP_PID=
}

e2e_start_display
start_window "$dir/murrowen"
has_icon() { xprop -id "$E2E_WIN" _NET_WM_ICON 2>/dev/null | grep -q "Icon ("; }
e2e_wait_for $E2E_DEADLINE has_icon || e2e_fail "the window has no icon"
xprop -id "$E2E_WIN" WM_CLASS | grep -q '"murrowen"' || e2e_fail "the window class is not murrowen"
stop_window

# Read-only: the links live in the data folder, seeded from the file beside the program,
# which stays as it was.
ro="$E2E_DIR/ro"
mkdir -p "$ro"
if mount --bind "$dir" "$ro" 2>/dev/null && mount -o remount,bind,ro "$ro" 2>/dev/null; then
    start_window "$ro/murrowen"
    moved="$data/murrowen/links.txt"
    [ -f "$moved" ] || e2e_fail "no links.txt in the data folder"
    cmp -s "$moved" "$dir/links.txt" || e2e_fail "the data folder's links.txt is not a copy of the delivered one"
    out=$(XDG_DATA_HOME="$data" timeout $E2E_DEADLINE env -u DISPLAY "$ro/murrowen" --add https://read-only.example/ 2>&1) ||
        e2e_fail "--add failed: $out"
    grep -q -F "https://read-only.example/^" "$moved" || e2e_fail "the added address is not in $moved"
    cmp -s "$dir/links.txt" "$here/../../dist/links.txt" || e2e_fail "the file beside the program changed"
    stop_window
else
    echo "note: cannot bind-mount read-only here; the read-only start is not tested" >&2
fi
echo PASS
