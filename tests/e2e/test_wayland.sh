#!/usr/bin/env bash
# With no X server at all, on a Wayland compositor, the program starts natively, says which
# features need X11, and works: a second launch's --add reaches the running window.
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"

for tool in weston; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed" >&2; exit $E2E_SKIP; }
done
[ -e /usr/lib/x86_64-linux-gnu/qt6/plugins/platforms/libqwayland-generic.so ] ||
    { echo "SKIP: Qt's Wayland platform plugin (qt6-wayland) is not installed" >&2; exit $E2E_SKIP; }

E2E_DIR=$(mktemp -d /tmp/murrowen-e2e.XXXXXX)
weston_pid=
cleanup() {
    [ -n "$weston_pid" ] && kill "$weston_pid" 2>/dev/null
    e2e_cleanup
}
trap cleanup EXIT
mkdir -p "$E2E_DIR/app" "$E2E_DIR/run"
chmod 700 "$E2E_DIR/run"
cp "$1" "$E2E_DIR/app/murrowen"
cp "$here/../../dist/links.txt" "$E2E_DIR/app/links.txt"
export XDG_RUNTIME_DIR="$E2E_DIR/run"
unset DISPLAY QT_QPA_PLATFORM
weston --backend=headless-backend.so --socket=wayland-e2e --idle-time=0 \
    >"$E2E_DIR/weston.log" 2>&1 &
weston_pid=$!
e2e_wait_for_socket() { [ -S "$XDG_RUNTIME_DIR/wayland-e2e" ]; }
for _ in $(seq $((E2E_DEADLINE * 10))); do e2e_wait_for_socket && break; sleep 0.1; done
e2e_wait_for_socket || { cat "$E2E_DIR/weston.log" >&2; echo "SKIP: weston did not start" >&2; exit $E2E_SKIP; }

(cd / && WAYLAND_DISPLAY=wayland-e2e "$E2E_DIR/app/murrowen" >"$E2E_DIR/program.log" 2>&1) &
E2E_APP_PID=$!
said() { grep -q "Running on Wayland without X11" "$E2E_DIR/program.log"; }
e2e_wait_for $E2E_DEADLINE said || e2e_fail "the program did not say which features need X11"
# Handed to the running window (a window that failed to start would not answer).
out=$(timeout $E2E_DEADLINE "$E2E_DIR/app/murrowen" --add https://wayland.example/ 2>&1) || e2e_fail "--add failed: $out"
[ "$out" = "Added https://wayland.example/" ] || e2e_fail "--add said: $out"
grep -q -F "https://wayland.example/^tag1^0^" "$E2E_DIR/app/links.txt" || e2e_fail "the address is not in links.txt"
e2e_app_running || e2e_fail "the program ended"
[ "$(grep -c "Running on Wayland without X11" "$E2E_DIR/program.log")" -eq 1 ] || e2e_fail "the note was said more than once"
echo PASS
