#!/usr/bin/env bash
# Keys from the real keyboard: Alt+T adds a note, Esc walks the popups outward (popular tags,
# then the link editor, then the search), and Enter opens what is selected.
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"

links=$(e2e_fixture)
e2e_start "$1" "$links"
rm -f "$links"

# The pointer entering the search box focuses it and selects its text. Keys, moves and
# clicks reach the program in the order they are sent, so nothing needs to settle between.
focus_search() {
    eval "$(xdotool getwindowgeometry --shell "$E2E_WIN")"
    xdotool mousemove --sync $((X + WIDTH / 2)) $((Y + HEIGHT - 5))
    xdotool mousemove --sync $((X + WIDTH / 2)) $((Y + HEIGHT * 16 / 100))
}

# Alt+T stores the search box text as a note.
e2e_type "buy oat milk"
e2e_key alt+t
e2e_wait_for $E2E_DEADLINE grep -q -F 'buy oat milk^.text^0^' "$E2E_DIR/app/links.txt" ||
    e2e_fail "Alt+T did not add the note"

# Esc with nothing open clears the search: newest added first, the rows are the new note,
# the delivered note, gamma, zebra and alpha.
e2e_key Escape
# Open the popular tags, then the link editor beside them (Alt+P itself would close the
# editor first). Esc closes the popular tags first;
# Down is then still blocked by the editor. The next Esc closes the editor, and two Downs
# reach row 2, gamma. Had the editor closed first, three Downs would reach zebra.
e2e_key alt+p
e2e_key alt+e
e2e_key Escape Down Escape Down Down Return
e2e_wait_for $E2E_DEADLINE grep -qs -F 'https://example.org/gamma' "$E2E_DIR/opened.txt" ||
    e2e_fail "Esc did not close the popups from the outside in"
grep -q -F 'zebra' "$E2E_DIR/opened.txt" && e2e_fail "the editor closed before the popular tags"

# Typing filters; Enter opens the one match.
focus_search
e2e_type "zebra"
e2e_key Return
e2e_wait_for $E2E_DEADLINE grep -qs -F 'https://example.org/wikipedia-zebra' "$E2E_DIR/opened.txt" ||
    e2e_fail "Enter did not open the filtered link"

# Esc clears the filter and keeps row 0 selected: two Downs now reach gamma, where on the
# filtered list they would have wrapped onto zebra.
gamma_opened_twice() { [ "$(grep -c -F 'https://example.org/gamma' "$E2E_DIR/opened.txt")" = 2 ]; }
e2e_key Escape Down Down Return
e2e_wait_for $E2E_DEADLINE gamma_opened_twice || e2e_fail "Esc did not bring back the whole list"
echo "PASS: keys"
