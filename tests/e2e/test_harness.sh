#!/usr/bin/env bash
# The harness itself: its display survives the probe's disconnect, and a program that dies
# at start is reported at once with its exit status and output, not after a long wait.
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"

command -v xprop >/dev/null || { echo "SKIP: xprop is not installed" >&2; exit $E2E_SKIP; }

# A server that resets when its last client leaves drops the root window's properties.
E2E_DIR=$(mktemp -d /tmp/murrowen-e2e.XXXXXX)
trap e2e_cleanup EXIT
e2e_start_display
xprop -root -f _MURROWEN_PROBE 8s -set _MURROWEN_PROBE kept ||
    e2e_fail "could not set a property on the test display"
xdpyinfo >/dev/null 2>&1 || e2e_fail "the display refused a second client"
xprop -root _MURROWEN_PROBE | grep -q '"kept"' ||
    e2e_fail "the test display reset itself when its last client left"
e2e_cleanup
trap - EXIT
unset E2E_DIR E2E_XVFB_PID

# A stand-in for the program that fails the way a lost display does.
fake=$(mktemp /tmp/murrowen-fake.XXXXXX)
cat >"$fake" <<'SCRIPT'
#!/bin/sh
echo "could not connect to display (stand-in)"
exit 3
SCRIPT
chmod +x "$fake"
out=$( (e2e_start "$fake") 2>&1)
status=$?
[ "$status" = $E2E_SKIP ] && exit $E2E_SKIP
rm -f "$fake"
[ "$status" != 0 ] || { echo "FAIL: a dead program passed the start" >&2; exit 1; }
grep -q 'the program exited (status 3) before its window appeared' <<<"$out" ||
    { printf 'FAIL: the dead program was not reported as such:\n%s\n' "$out" >&2; exit 1; }
grep -q 'could not connect to display (stand-in)' <<<"$out" ||
    { printf 'FAIL: the program output was not shown:\n%s\n' "$out" >&2; exit 1; }
echo "PASS: harness"
