#!/usr/bin/env bash
# links.txt edited by hand while the program runs: the new line is taken in while the
# program sits idle, and it survives the program's next save.
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"

links=$(e2e_fixture)
e2e_start "$1" "$links"
rm -f "$links"

printf '%s\n' 'https://example.org/by-hand-okapi^tag1^0^22.01.04 10:00:00^22.01.04 10:00:00' \
    >>"$E2E_DIR/app/links.txt"
# Typed and opened from the list: the program must have taken the line in. It notices the
# change a moment after the write, so the search is tried again until a deadline; each try
# waits for the desktop's hand-over, which comes from another process.
okapi_opened() { grep -qs -F 'https://example.org/by-hand-okapi' "$E2E_DIR/opened.txt"; }
open_okapi() {
    e2e_key Escape  # an empty search
    e2e_type "okapi"
    e2e_key Return
    e2e_wait_for 5 okapi_opened  # how long one try waits before the next
}
e2e_wait_for $E2E_DEADLINE open_okapi || e2e_fail "the line added by hand was not taken in"

printf '%s\n' 'https://example.org/by-hand-second^tag1^0^22.01.05 10:00:00^22.01.05 10:00:00' \
    >>"$E2E_DIR/app/links.txt"
e2e_copy "https://example.com/after-the-hand-edit"
e2e_wait_for $E2E_DEADLINE grep -q -F 'https://example.com/after-the-hand-edit^tag1^0^' "$E2E_DIR/app/links.txt" ||
    e2e_fail "the copied address was not captured"
for line in by-hand-okapi by-hand-second example.org/alpha; do
    grep -q -F "$line" "$E2E_DIR/app/links.txt" || e2e_fail "the save dropped $line"
done
echo "PASS: other writers"
