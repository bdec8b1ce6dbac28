#!/usr/bin/env bash
# Keys from the real keyboard: Alt+T adds a note, Esc walks the popups outward (popular tags,
# then the link editor, then the search), and Enter opens what is selected.
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"

links=$(e2e_fixture)
e2e_start "$1" "$links"
rm -f "$links"

opened_count() { [ -f "$E2E_DIR/opened.txt" ] && wc -l <"$E2E_DIR/opened.txt" || echo 0; }

# Alt+T stores the search box text as a note.
e2e_type "buy oat milk"
e2e_key alt+t
e2e_wait_for 5 grep -q -F 'buy oat milk^.text^0^' "$E2E_DIR/app/links.txt" ||
    e2e_fail "Alt+T did not add the note"

# Filter to one link, then open the popular tags and the link editor on top of each other.
e2e_key Escape
e2e_type "zebra"
sleep 0.3
e2e_key alt+e
e2e_key alt+p
# Esc 1 closes the popular tags; the editor is still open, so Enter opens nothing.
e2e_key Escape
e2e_key Return
sleep 1
[ "$(opened_count)" = 0 ] || e2e_fail "Enter opened a link while the link editor was open"
# Esc 2 closes the editor; now Enter opens the filtered link.
e2e_key Escape
e2e_key Return
e2e_wait_for 5 grep -qs -F 'https://example.org/wikipedia-zebra' "$E2E_DIR/opened.txt" ||
    e2e_fail "Enter did not open the link after Esc closed the editor"

# Esc with nothing open clears the search and lists every line again, newest added first:
# the note above, the delivered note, then gamma, which the filter had hidden.
e2e_key Escape
sleep 0.3
e2e_key Down Down Return
e2e_wait_for 5 grep -qs -F 'https://example.org/gamma' "$E2E_DIR/opened.txt" ||
    e2e_fail "Esc did not bring back the whole list"
echo "PASS: keys"
