# Shared set-up for the end-to-end tests: the real program under its own Xvfb display, in a
# fresh folder with its own links.txt, and a fake xdg-open first on PATH that records what
# the program asked the desktop to open. Source it; call e2e_start with the binary's path.
set -u

E2E_SKIP=77
# How long any step may take before the test gives up on it. Every wait polls for the state
# it waits for and ends as soon as that is there, so a generous limit costs a passing run
# nothing, and a loaded machine (a parallel ctest, busy neighbours) does not fail it.
E2E_DEADLINE=${E2E_DEADLINE:-60}

e2e_fail() {
    echo "FAIL: $*" >&2
    e2e_dump
    exit 1
}

e2e_dump() {
    [ -n "${E2E_DIR:-}" ] || return 0
    echo "--- links.txt ---" >&2
    cat "$E2E_DIR/app/links.txt" >&2 2>/dev/null || true
    echo "--- opened ---" >&2
    cat "$E2E_DIR/opened.txt" >&2 2>/dev/null || true
    [ -n "${E2E_APP_STATUS:-}" ] && echo "--- program exited with status $E2E_APP_STATUS ---" >&2
    echo "--- program output ---" >&2
    tail -n 30 "$E2E_DIR/program.log" >&2 2>/dev/null || true
}

e2e_cleanup() {
    [ -n "${E2E_APP_PID:-}" ] && kill "$E2E_APP_PID" 2>/dev/null
    [ -n "${E2E_XVFB_PID:-}" ] && kill "$E2E_XVFB_PID" 2>/dev/null
    wait 2>/dev/null
    [ -n "${E2E_DIR:-}" ] && rm -rf "$E2E_DIR"
}

# Starts Xvfb on a free display number; exits with the skip code when none can start.
# Xvfb picks the number itself (-displayfd) and writes it once it accepts connections, so
# two tests starting at the same moment can never end up sharing one display.
e2e_start_display() {
    for tool in Xvfb xdotool xdpyinfo; do
        command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed" >&2; exit $E2E_SKIP; }
    done
    local n=
    # -noreset: without it the server resets when its last client leaves (the probe below),
    # and a program connecting during that reset is refused.
    # -ardelay: no key repeats. A loaded machine can hold xdotool between a key's press and
    # its release for longer than the usual repeat delay, and a repeated Down is one too many.
    Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset -ardelay 600000 \
        3>"$E2E_DIR/display" >"$E2E_DIR/xvfb.log" 2>&1 &
    E2E_XVFB_PID=$!
    for _ in $(seq $((E2E_DEADLINE * 10))); do
        # The number is complete once its line ends.
        if [ "$(wc -l <"$E2E_DIR/display" 2>/dev/null)" -ge 1 ] 2>/dev/null; then
            n=$(tr -dc '0-9' <"$E2E_DIR/display")
            break
        fi
        kill -0 "$E2E_XVFB_PID" 2>/dev/null || break
        sleep 0.1
    done
    if [ -n "$n" ] && DISPLAY=":$n" xdpyinfo >/dev/null 2>&1; then
        export DISPLAY=":$n"
        return 0
    fi
    kill "$E2E_XVFB_PID" 2>/dev/null
    E2E_XVFB_PID=
    echo "SKIP: Xvfb could not start a display here" >&2
    exit $E2E_SKIP
}

# e2e_start BINARY [LINKS_FILE]: copies the program into a fresh folder with the given
# links.txt (none when omitted), starts it and waits for the "Bookmarks" window.
e2e_start() {
    local binary=$1 links=${2:-}
    E2E_DIR=$(mktemp -d /tmp/murrowen-e2e.XXXXXX)
    trap e2e_cleanup EXIT
    mkdir -p "$E2E_DIR/app" "$E2E_DIR/bin"
    cp "$binary" "$E2E_DIR/app/murrowen"
    [ -n "$links" ] && cp "$links" "$E2E_DIR/app/links.txt"
    cat >"$E2E_DIR/bin/xdg-open" <<SCRIPT
#!/bin/sh
printf '%s\n' "\$*" >> "$E2E_DIR/opened.txt"
SCRIPT
    chmod +x "$E2E_DIR/bin/xdg-open"
    e2e_start_display
    # A desktop's scale as Qt reads it from the X resources: E2E_XFT_DPI=192 is 200 %.
    if [ -n "${E2E_XFT_DPI:-}" ]; then
        xprop -root -f RESOURCE_MANAGER 8s -set RESOURCE_MANAGER "Xft.dpi:	$E2E_XFT_DPI" ||
            e2e_fail "could not set Xft.dpi"
    fi
    # Started from another folder: the program must use the links.txt beside itself.
    (cd / && env -u WAYLAND_DISPLAY -u XDG_CURRENT_DESKTOP -u DESKTOP_SESSION \
        PATH="$E2E_DIR/bin:$PATH" QT_QPA_PLATFORM=xcb "$E2E_DIR/app/murrowen" \
        >"$E2E_DIR/program.log" 2>&1) &
    E2E_APP_PID=$!
    # A cold font cache can make the first start slow on a loaded machine.
    E2E_WIN=
    for _ in $(seq $((E2E_DEADLINE * 10))); do
        E2E_WIN=$(xdotool search --name '^Bookmarks$' 2>/dev/null | head -n 1)
        [ -n "$E2E_WIN" ] && break
        e2e_app_running || e2e_fail "the program exited (status $E2E_APP_STATUS) before its window appeared"
        sleep 0.1
    done
    [ -n "$E2E_WIN" ] || e2e_fail "the Bookmarks window did not appear"
    # The window shows at the size it was built with; the start sequence, which also loads
    # the links and focuses the search box, then sizes it from the settings.
    e2e_wait_for $E2E_DEADLINE e2e_started || e2e_fail "the start sequence did not size the window"
    # The pointer out of the way: a panel that opens under it would take the focus.
    xdotool mousemove --sync 2 1075 2>/dev/null || true
    xdotool windowfocus --sync "$E2E_WIN" 2>/dev/null || true
}

# True once the start sequence has given the window its size from the settings.
e2e_started() {
    local WIDTH HEIGHT X Y SCREEN WINDOW
    eval "$(xdotool getwindowgeometry --shell "$E2E_WIN" 2>/dev/null)"
    [ -n "${WIDTH:-}" ] && { [ "$WIDTH" != 632 ] || [ "$HEIGHT" != 428 ]; }
}

# True while a window of the program other than the main one has the keyboard: a dialog.
e2e_dialog_focused() {
    local f
    f=$(xdotool getwindowfocus 2>/dev/null) || return 1
    [ -n "$f" ] && [ "$f" != "$E2E_WIN" ] &&
        xwininfo -id "$f" 2>/dev/null | grep -q 'Map State: IsViewable'
}

# The main window has the keyboard again (a dialog closed).
e2e_main_focused() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$E2E_WIN" ]; }

e2e_links() { cat "$E2E_DIR/app/links.txt" 2>/dev/null; }
e2e_opened() { cat "$E2E_DIR/opened.txt" 2>/dev/null; }

# True while the program runs; once it has ended, E2E_APP_STATUS holds its exit status.
e2e_app_running() {
    [ -n "${E2E_APP_PID:-}" ] || return 1
    kill -0 "$E2E_APP_PID" 2>/dev/null && return 0
    wait "$E2E_APP_PID" 2>/dev/null
    E2E_APP_STATUS=$?
    E2E_APP_PID=
    return 1
}

# e2e_wait_for SECONDS COMMAND...: polls until the command succeeds, for SECONDS of the clock
# however long each try takes; gives up at once when the program has ended, since nothing
# will change any more.
e2e_wait_for() {
    local end=$((SECONDS + $1))
    shift
    while :; do
        "$@" && return 0
        e2e_app_running || { "$@"; return; }
        [ "$SECONDS" -lt "$end" ] || return 1
        sleep 0.1
    done
}

e2e_focus() { xdotool windowfocus --sync "$E2E_WIN" 2>/dev/null || true; }
# "--": a text that starts with a dash is typed, not read as an option.
e2e_type() { e2e_focus; xdotool type --delay 40 -- "$1"; }
e2e_key() { e2e_focus; xdotool key --delay 60 "$@"; }

# e2e_links_file: the delivered settings plus a few links, written to a temp file.
e2e_fixture() {
    local out here
    out=$(mktemp)
    here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
    cat "$here/../../dist/links.txt" >"$out"
    cat >>"$out" <<'LINES'
https://example.org/alpha^tag1^0^22.01.01 10:00:00^22.01.01 10:00:00
https://example.org/wikipedia-zebra^tag1^0^22.01.02 10:00:00^22.01.02 10:00:00
https://example.org/gamma^news^0^22.01.03 10:00:00^22.01.03 10:00:00
LINES
    echo "$out"
}

# Puts text on the real X11 clipboard (xclip keeps serving it in the background). Its
# commentary shows each request it served, so e2e_clipboard_read can tell when the program
# has fetched the text.
E2E_COPIES=0
e2e_copy() {
    command -v xclip >/dev/null || e2e_fail "xclip is not installed"
    E2E_COPIES=$((E2E_COPIES + 1))
    E2E_COPY_LOG="$E2E_DIR/xclip.$E2E_COPIES.log"
    printf '%s' "$1" | xclip -verbose -selection clipboard -i >"$E2E_COPY_LOG" 2>&1 &
    # Owned once xclip waits for its first request.
    e2e_wait_for $E2E_DEADLINE grep -q 'selection request number 1' "$E2E_COPY_LOG" ||
        e2e_fail "xclip did not take the clipboard"
}

# True once someone fetched the text of the last e2e_copy (the program, on the change or on a
# clipboard tick).
e2e_clipboard_read() { grep -q 'selection request number 2' "$E2E_COPY_LOG"; }

# e2e_barrier: waits until the program has handled every key and click sent so far. A fresh
# address goes onto the clipboard; the news of it reaches the program behind those events,
# and the program captures it on that news (with yes^-settings-Capture-Every-Copy) or on the
# clipboard tick after it. Leaves that address in links.txt.
E2E_MARKS=0
e2e_barrier() {
    E2E_MARKS=$((E2E_MARKS + 1))
    local mark="https://example.net/tick-mark-$E2E_MARKS"
    e2e_copy "$mark"
    e2e_wait_for $E2E_DEADLINE grep -q -F "$mark^" "$E2E_DIR/app/links.txt" ||
        e2e_fail "the program did not capture $mark"
}

# e2e_seen: waits until the program has fetched the last copy and finished with it
# (the barrier's address is captured after it; the program takes copies in order).
e2e_seen() {
    e2e_wait_for $E2E_DEADLINE e2e_clipboard_read || e2e_fail "the program never read the clipboard"
    e2e_barrier
}

# Another program's window (xmessage), its id in $other: something for ours to be above.
e2e_other_window() {
    xmessage -geometry 300x100+800+400 "another program" >/dev/null 2>&1 &
    other=
    for _ in $(seq $((E2E_DEADLINE * 10))); do
        other=$(xdotool search --name '^xmessage$' 2>/dev/null | head -n 1)
        [ -n "$other" ] && break
        sleep 0.1
    done
    [ -n "$other" ] || e2e_fail "the other window did not appear"
}

# e2e_close WINDOW: asks the window to close as a window manager would (WM_DELETE_WINDOW),
# whatever lies over its close button.
e2e_close() {
    python3 - "$1" <<'PY' || e2e_fail "could not send the close request"
import ctypes, sys
x = ctypes.CDLL("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5)]
class Event(ctypes.Union):
    _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]
d = x.XOpenDisplay(None)
if not d:
    sys.exit(1)
e = Event()
e.xclient.type = 33  # ClientMessage
e.xclient.display = d
e.xclient.window = int(sys.argv[1])
e.xclient.message_type = x.XInternAtom(d, b"WM_PROTOCOLS", 0)
e.xclient.format = 32
e.xclient.data[0] = x.XInternAtom(d, b"WM_DELETE_WINDOW", 0)
x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
x.XSendEvent(d, int(sys.argv[1]), 0, 0, ctypes.byref(e))
x.XFlush.argtypes = [ctypes.c_void_p]
x.XFlush(d)
PY
}

# The program's visible windows other than the main one (a dialog it opened), one per line.
e2e_other_windows() {
    xdotool search --onlyvisible --class murrowen 2>/dev/null | grep -vx "$E2E_WIN"
}

# Where each thread of the running program is, for a failure that finds it still running.
e2e_threads() {
    local pid
    # The program, or the shell that started it.
    pid=$(pgrep -P "$E2E_APP_PID" 2>/dev/null | head -n 1)
    [ -n "$pid" ] || pid=$E2E_APP_PID
    echo "--- threads of the program ---"
    if command -v gdb >/dev/null; then
        timeout 60 gdb -p "$pid" -batch -ex "thread apply all bt" 2>&1 | grep -E '^(Thread|#)'
    else
        grep -H . /proc/"$pid"/task/*/wchan 2>/dev/null
    fi
}

# e2e_quit: closes the main window and waits for the program to end; fails when it is still
# running at the deadline. A program that waits for something that never comes (a pipe's
# silent writer, held open until the test ends) never ends, whatever the load; one that does
# not wait ends, however slowly a loaded machine lets it. Prints the time it took.
e2e_quit() {
    local start
    e2e_close "$E2E_WIN"
    start=$(date +%s%N)
    for _ in $(seq $((E2E_DEADLINE * 20))); do
        e2e_app_running || break
        sleep 0.05
    done
    if e2e_app_running; then
        e2e_threads >&2
        e2e_fail "the program was still running $E2E_DEADLINE s after its window was closed"
    fi
    echo "exited $((($(date +%s%N) - start) / 1000000)) ms after its window was closed"
}

# Starts the program with one folder bookmark, $base/SUB, that holds a named pipe NAME; sets
# base and folder. Skips where python3 is missing or no pipe can be made.
e2e_start_with_pipe() {
    local program=$1 sub=$2 name=$3 links
    command -v python3 >/dev/null || { echo "SKIP: python3 is not installed" >&2; exit $E2E_SKIP; }
    base=$(mktemp -d /tmp/murrowen-pipes.XXXXXX)
    trap 'rm -rf "$base"; e2e_cleanup' EXIT
    folder="$base/$sub"
    mkdir -p "$folder"
    mkfifo "$folder/$name" || { echo "SKIP: cannot make a named pipe here" >&2; exit $E2E_SKIP; }
    links=$(e2e_fixture)
    echo "$folder^.dir^0^22.01.04 10:00:00^22.01.04 10:00:00" >>"$links"
    e2e_start "$program" "$links"
    rm -f "$links"
    trap 'rm -rf "$base"; e2e_cleanup' EXIT
}
