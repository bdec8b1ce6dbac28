#!/usr/bin/env bash
# A web address copied anywhere is captured into links.txt; the same address in capitals is
# not added again; plain text is never captured.
# Addresses copied faster than the ticks come are each captured too.
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"

links=$(e2e_fixture)
e2e_start "$1" "$links"
rm -f "$links"

count_of() { grep -ci -F -- "$1" "$E2E_DIR/app/links.txt" || true; }

e2e_copy "https://example.com/Captured-Page"
e2e_wait_for $E2E_DEADLINE grep -q -F 'https://example.com/Captured-Page^tag1^0^' "$E2E_DIR/app/links.txt" ||
    e2e_fail "the copied address was not captured"

# What must not be captured is checked once the program has read it and taken a copy after it.
e2e_copy "HTTPS://EXAMPLE.COM/CAPTURED-PAGE"
e2e_seen
[ "$(count_of 'https://example.com/captured-page')" = 1 ] ||
    e2e_fail "the same address in capitals was added again"

e2e_copy "just some words, not an address"
e2e_seen
grep -q -F 'just some words' "$E2E_DIR/app/links.txt" && e2e_fail "plain text was captured"

e2e_copy " https://example.com/leading-space"
e2e_seen
grep -q -F 'leading-space' "$E2E_DIR/app/links.txt" && e2e_fail "an address after a space was captured"

# Thirty addresses copied 0.1 to 0.5 s apart, far quicker than the 800 ms tick, without ever
# waiting for the program: every one arrives. The pause is the pace of a user's copies, not
# a wait for anything.
quick=30
for i in $(seq $quick); do
    e2e_copy "https://example.com/quick-copy-$i-end"
    sleep "0.$((i % 5 + 1))"
done
all_quick_copies() {
    [ "$(grep -c -E '^https://example\.com/quick-copy-[0-9]+-end\^' "$E2E_DIR/app/links.txt")" = $quick ]
}
if ! e2e_wait_for $E2E_DEADLINE all_quick_copies; then
    missing=
    for i in $(seq $quick); do
        grep -q -F "https://example.com/quick-copy-$i-end^" "$E2E_DIR/app/links.txt" || missing="$missing $i"
    done
    e2e_fail "of $quick quick copies these were lost:$missing"
fi

echo "PASS: clipboard capture"
