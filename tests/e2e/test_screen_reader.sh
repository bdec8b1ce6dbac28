#!/usr/bin/env bash
# A screen reader's view over the AT-SPI bus: the link list is a table named "Bookmarks"
# whose cells hold the links' addresses and Tags in the order the list draws them, a new
# selected row shows there, the window's buttons read as their actions and no divider strip
# or spacer is read.
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"

py=/usr/bin/python3
[ -x /usr/libexec/at-spi-bus-launcher ] || { echo "SKIP: at-spi2-core is not installed" >&2; exit $E2E_SKIP; }
"$py" -c "import pyatspi" 2>/dev/null || { echo "SKIP: python3-pyatspi is not installed" >&2; exit $E2E_SKIP; }
command -v dbus-daemon >/dev/null || { echo "SKIP: dbus-daemon is not installed" >&2; exit $E2E_SKIP; }

# A session bus and an accessibility bus of this test's own.
bus_dir=$(mktemp -d /tmp/murrowen-a11y.XXXXXX)
dbus-daemon --session --fork --address="unix:path=$bus_dir/bus" --print-pid >"$bus_dir/pid"
export DBUS_SESSION_BUS_ADDRESS="unix:path=$bus_dir/bus"
# The accessibility bus's socket goes into the runtime folder, else into ~/.cache/at-spi/bus,
# where every other run of this test on the machine would take it over or remove it.
mkdir -m 700 "$bus_dir/run"
export XDG_RUNTIME_DIR="$bus_dir/run"
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 NO_AT_BRIDGE=0
# The accessibility bus is up before the program asks for it: left to D-Bus activation on a
# busy machine, the program's first request could time out and leave it unreadable.
/usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
launcher=$!
stop_buses() {
    kill "$launcher" 2>/dev/null
    pkill -f "at-spi-bus-launcher.*$bus_dir" 2>/dev/null
    kill "$(cat "$bus_dir/pid")" 2>/dev/null
    rm -rf "$bus_dir"
}
a11y_bus_up() {
    dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress \
        >/dev/null 2>&1
}
for _ in $(seq $((E2E_DEADLINE * 10))); do a11y_bus_up && break; sleep 0.1; done
a11y_bus_up || { stop_buses; echo "FAIL: the accessibility bus did not come up" >&2; exit 1; }

links=$(mktemp)
cat "$here/../../dist/links.txt" >"$links"
cat >>"$links" <<'LINES'
https://example.org/alpha^alpha-tag^0^22.01.01 10:00:00^22.01.01 10:00:00
https://example.org/beta^beta-tag^0^22.01.01 10:00:00^22.01.01 10:00:00
LINES
e2e_start "$1" "$links"
rm -f "$links"
trap 'stop_buses; e2e_cleanup' EXIT
# The launcher of the accessibility bus, started by the first client that asks for it.
read_cell() { timeout 30 "$py" "$here/read_table.py" Bookmarks "$@" 2>&1; }

read_tree() { timeout 20 "$py" "$here/read_tree.py" 2>&1; }

# The buttons say what they do; the strips and spacers between them are not there at all.
buttons() {
    tree=$(read_tree)
    for name in Close Larger Smaller Help; do
        printf '%s\n' "$tree" | grep -qx "push button	$name" || return 1
    done
}
e2e_wait_for $E2E_DEADLINE buttons || e2e_fail "the window's buttons read: $(read_tree | grep 'push button')"
# The rest is read from the tree that had them.
for symbol in XX + - '?' x; do
    ! printf '%s\n' "$tree" | grep -qxF "push button	$symbol" || e2e_fail "a button reads \"$symbol\""
done
internal=$(printf '%s\n' "$tree" | grep -E '	(.* (LB|LT|LL)[0-9]*|Compare line[0-9]+|Empty[0-9]+|Search LT)$')
[ -z "$internal" ] || e2e_fail "divider strips or spacers are read: $internal"

e2e_type "example.org"
# Both links match; whichever the sort puts first, each row's cells belong to one link: the
# address first, then the Tag, as drawn.
first() { case "$(read_cell 0 1)" in alpha-tag | beta-tag) return 0 ;; esac; return 1; }
e2e_wait_for $E2E_DEADLINE first || e2e_fail "row 0 of the Bookmarks table reads: $(read_cell 0 1)"
# Each read is a client of its own on the bus, and on a loaded machine one may time out
# before it gets an answer: every check is read again until it holds or the deadline.
rows_read() {
    top=$(read_cell 0 0)
    second=$(read_cell 1 0)
    local row tag
    for row in 0 1; do
        tag=$(read_cell $row 1)
        case "$tag" in alpha-tag | beta-tag) ;; *) return 1 ;; esac
        [ "$(read_cell $row 0)" = "https://example.org/${tag%-tag}" ] || return 1
    done
}
e2e_wait_for $E2E_DEADLINE rows_read ||
    e2e_fail "the rows' cells are not one link each: row 0 $(read_cell 0 0) $(read_cell 0 1), row 1 $(read_cell 1 0) $(read_cell 1 1)"
[ "$top" != "$second" ] || e2e_fail "both rows read $top"
selected_top() { [ "$(read_cell selected)" = "0 $top" ]; }
e2e_wait_for $E2E_DEADLINE selected_top || e2e_fail "the selected row reads: $(read_cell selected)"
e2e_key Down
moved() { [ "$(read_cell selected)" = "1 $second" ]; }
e2e_wait_for $E2E_DEADLINE moved || e2e_fail "after Down the selected row reads: $(read_cell selected)"
echo PASS
