#!/usr/bin/env bash
# One window per links file: a second launch brings the running window to the front, hands
# --add and --import over to it, a socket left by a killed window is taken over, and a window
# ended by a signal takes its socket away.
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"

links=$(e2e_fixture)
# A runtime folder of this test's own, where the sockets can be seen.
run=$(mktemp -d /tmp/murrowen-run.XXXXXX)
export XDG_RUNTIME_DIR=$run
e2e_start "$1" "$links"
trap 'e2e_cleanup; rm -rf "$run"' EXIT
rm -f "$links"
app=$E2E_DIR/app/murrowen
sockets() { find "$run" -type s | wc -l; }
[ "$(sockets)" -eq 1 ] || e2e_fail "the window does not listen in the runtime folder"

windows() { xdotool search --name '^Bookmarks$' 2>/dev/null | wc -l; }

out=$(timeout $E2E_DEADLINE "$app" 2>&1) || e2e_fail "a second launch failed: $out"
[ "$(windows)" -eq 1 ] || e2e_fail "a second window opened"
e2e_app_running || e2e_fail "the first window went away"

out=$(timeout $E2E_DEADLINE env -u DISPLAY "$app" --add https://handed.example/over "by hand-over" 2>&1) ||
    e2e_fail "--add failed: $out"
[ "$out" = "Added https://handed.example/over" ] || e2e_fail "--add said: $out"
grep -q -F "https://handed.example/over^by hand-over^0^" "$E2E_DIR/app/links.txt" ||
    e2e_fail "the handed-over address is not in links.txt"
# The running window has it in its list: a search finds it and Enter opens it.
e2e_type "handed"
e2e_wait_for $E2E_DEADLINE sh -c "xdotool key --window $E2E_WIN Return; grep -qs handed.example '$E2E_DIR/opened.txt'" ||
    e2e_fail "the running window does not show the handed-over link"
e2e_key Escape

cat >"$E2E_DIR/b.html" <<'HTML'
<!DOCTYPE NETSCAPE-Bookmark-file-1>
<DL><DT><A HREF="https://imported.example/x">X</A><DT><A HREF="https://handed.example/over">dup</A></DL>
HTML
out=$(cd "$E2E_DIR" && timeout 60 "$app" --import b.html 2>&1) || e2e_fail "--import failed: $out"
[ "$out" = "Imported 1 links; 1 already present; 0 skipped" ] || e2e_fail "--import said: $out"
grep -q -F "https://imported.example/x^X^0^" "$E2E_DIR/app/links.txt" || e2e_fail "import missing"

# A crash leaves the socket behind; the next window takes it over. The program itself is
# killed, not the shell that started it.
pid=$(xdotool getwindowpid "$E2E_WIN") || e2e_fail "no process for the window"
kill -9 "$pid"
wait "$E2E_APP_PID" 2>/dev/null
E2E_APP_PID=
for _ in $(seq $((E2E_DEADLINE * 10))); do
    [ "$(windows)" -eq 0 ] && break
    sleep 0.1
done
[ "$(windows)" -eq 0 ] || e2e_fail "the killed window is still there"
(cd / && QT_QPA_PLATFORM=xcb "$app" >>"$E2E_DIR/program.log" 2>&1) &
E2E_APP_PID=$!
e2e_wait_for $E2E_DEADLINE sh -c '[ "$(xdotool search --name "^Bookmarks$" 2>/dev/null | wc -l)" -eq 1 ]' ||
    e2e_fail "no window after the crash"
timeout $E2E_DEADLINE "$app" >/dev/null 2>&1 || e2e_fail "the new window does not answer a second launch"
[ "$(windows)" -eq 1 ] || e2e_fail "a second window opened after the crash"
out=$(timeout $E2E_DEADLINE env -u DISPLAY "$app" --add https://after.example/crash 2>&1) ||
    e2e_fail "--add after the crash failed: $out"
e2e_app_running || e2e_fail "the new window is gone"
grep -q -F "https://after.example/crash^tag1^0^" "$E2E_DIR/app/links.txt" || e2e_fail "add after crash"
[ "$(sockets)" -eq 1 ] || e2e_fail "not one socket after the crash: $(ls -A "$run")"

# Ended by a signal, the window closes as by hand: its socket goes with it.
pid=$(xdotool search --name '^Bookmarks$' getwindowpid 2>/dev/null)
[ -n "$pid" ] || e2e_fail "no process for the new window"
kill -TERM "$pid"
for _ in $(seq $((E2E_DEADLINE * 10))); do
    e2e_app_running || break
    sleep 0.1
done
e2e_app_running && e2e_fail "SIGTERM did not end the window"
[ "$E2E_APP_STATUS" -eq 0 ] || e2e_fail "SIGTERM ended the window with status $E2E_APP_STATUS"
[ "$(sockets)" -eq 0 ] || e2e_fail "the socket stayed behind: $(ls -A "$run")"
echo "PASS: single instance"
