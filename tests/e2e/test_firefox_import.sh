#!/usr/bin/env bash
# A real browser reads our export: Firefox ESR, in a fresh profile and headless, imports the
# exported bookmarks.html at start (browser.places.importBookmarksHTML), and sqlite3 reads back
# what it stored: the folder that came in as the toolbar is back in Firefox's toolbar, and a
# link without a title has its address as its title. Our import of Firefox's database then
# gives those Tags back. Skipped (77) when Firefox or sqlite3 is not installed.
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"

firefox=$(command -v firefox-esr || command -v firefox || true)
[ -n "$firefox" ] || { echo "SKIP: Firefox is not installed" >&2; exit $E2E_SKIP; }
command -v sqlite3 >/dev/null || { echo "SKIP: sqlite3 is not installed" >&2; exit $E2E_SKIP; }

E2E_DIR=$(mktemp -d /tmp/murrowen-e2e.XXXXXX)
FF_PID=
cleanup() {
    [ -n "$FF_PID" ] && kill "$FF_PID" 2>/dev/null && wait "$FF_PID" 2>/dev/null
    e2e_cleanup
}
trap cleanup EXIT
app=$E2E_DIR/murrowen
cp "$1" "$app"
links=$E2E_DIR/links.txt
cat >"$links" <<'LINES'
#1E2227^-settings-Color-Main
a note^.text^0^22.01.01 10:00:00^22.01.01 10:00:00
https://example.org/plain^tag1^0^22.01.01 10:00:00^22.01.01 10:00:00
https://example.org/q?a=1&b=<2>^Tom & "Jerry" <live> /Toolbar /Cartoons #fun^0^22.01.02 10:00:00^22.02.02 10:00:00
https://example.org/unicode^Café Ünïcödé 😀^0^22.01.03 10:00:00^22.01.03 10:00:00
https://example.org/issue^Issue #42 fixed /Work^0^22.01.04 10:00:00^22.01.04 10:00:00
/tmp/some folder^.dir^0^22.01.05 10:00:00^22.01.05 10:00:00
https://example.org/bar^On the bar /Bookmarks_Toolbar /Sub^0^22.01.06 10:00:00^22.01.06 10:00:00
LINES

out=$(env -u DISPLAY "$app" --links "$links" --export "$E2E_DIR/bookmarks.html" 2>&1) ||
    e2e_fail "export: $out"
[ "$out" = "Exported 6 links to $E2E_DIR/bookmarks.html" ] || e2e_fail "export said: $out"

# A second import into an empty list gives back the same lines.
out=$(env -u DISPLAY "$app" --links "$E2E_DIR/again.txt" --import "$E2E_DIR/bookmarks.html" 2>&1) ||
    e2e_fail "re-import: $out"
grep -v -e '-settings-' -e '\.text^' "$links" | sort >"$E2E_DIR/want.txt"
sort "$E2E_DIR/again.txt" >"$E2E_DIR/got.txt"
diff "$E2E_DIR/want.txt" "$E2E_DIR/got.txt" >&2 || e2e_fail "the second import differs"

profile=$E2E_DIR/profile
mkdir -p "$profile" "$E2E_DIR/home"
cat >"$profile/user.js" <<JS
user_pref("browser.places.importBookmarksHTML", true);
user_pref("browser.bookmarks.file", "$E2E_DIR/bookmarks.html");
user_pref("browser.shell.checkDefaultBrowser", false);
user_pref("browser.startup.homepage_override.mstone", "ignore");
user_pref("datareporting.policy.dataSubmissionEnabled", false);
user_pref("toolkit.telemetry.reportingpolicy.firstRun", false);
user_pref("app.update.enabled", false);
user_pref("browser.aboutwelcome.enabled", false);
JS
HOME=$E2E_DIR/home MOZ_HEADLESS=1 "$firefox" --headless --no-remote --profile "$profile" \
    about:blank >"$E2E_DIR/firefox.log" 2>&1 &
FF_PID=$!

# What Firefox stored (it writes "<" and ">" in an address percent-encoded), read from a copy: the browser holds the database open.
stored() {
    [ -f "$profile/places.sqlite" ] || return 1
    rm -f "$E2E_DIR/copy.sqlite" "$E2E_DIR/copy.sqlite-wal"
    cp "$profile/places.sqlite" "$E2E_DIR/copy.sqlite" 2>/dev/null || return 1
    [ -f "$profile/places.sqlite-wal" ] && cp "$profile/places.sqlite-wal" "$E2E_DIR/copy.sqlite-wal"
    sqlite3 -separator ' | ' "$E2E_DIR/copy.sqlite" \
        "SELECT p.url, IFNULL(b.title, '') FROM moz_bookmarks b JOIN moz_places p ON b.fk = p.id
         WHERE b.type = 1 AND (p.url LIKE 'https://example.org/%' OR p.url LIKE 'file://%')
           AND b.parent NOT IN (SELECT id FROM moz_bookmarks WHERE parent =
                                (SELECT id FROM moz_bookmarks WHERE guid = 'tags________'))
         ORDER BY p.url" 2>/dev/null >"$E2E_DIR/stored.txt" || return 1
    sqlite3 "$E2E_DIR/copy.sqlite" \
        "SELECT t.title FROM moz_bookmarks e JOIN moz_bookmarks t ON e.parent = t.id
         JOIN moz_places p ON e.fk = p.id WHERE p.url LIKE 'https://example.org/q%'
         AND t.parent = (SELECT id FROM moz_bookmarks WHERE guid = 'tags________')" \
        2>/dev/null >"$E2E_DIR/tags.txt" || return 1
    # The folders above the toolbar's link, by guid where Firefox has one of its own.
    sqlite3 -separator ' ' "$E2E_DIR/copy.sqlite" \
        "SELECT f.title, g.guid FROM moz_bookmarks e JOIN moz_places p ON e.fk = p.id
         JOIN moz_bookmarks f ON e.parent = f.id JOIN moz_bookmarks g ON f.parent = g.id
         WHERE p.url = 'https://example.org/bar'" 2>/dev/null >"$E2E_DIR/bar.txt" || return 1
    [ "$(wc -l <"$E2E_DIR/stored.txt")" -ge 6 ]
}
for _ in $(seq 1200); do
    stored && break
    kill -0 "$FF_PID" 2>/dev/null || break
    sleep 0.1
done
stored || { cat "$E2E_DIR/firefox.log" >&2; e2e_fail "Firefox did not import the file"; }

cat >"$E2E_DIR/expected.txt" <<'ROWS'
file:///tmp/some%20folder | file:///tmp/some%20folder
https://example.org/bar | On the bar
https://example.org/issue | Issue #42 fixed
https://example.org/plain | https://example.org/plain
https://example.org/q?a=1&b=%3C2%3E | Tom & "Jerry" <live>
https://example.org/unicode | Café Ünïcödé 😀
ROWS
sort "$E2E_DIR/stored.txt" >"$E2E_DIR/stored.sorted"
sort "$E2E_DIR/expected.txt" >"$E2E_DIR/expected.sorted"
diff "$E2E_DIR/expected.sorted" "$E2E_DIR/stored.sorted" >&2 ||
    e2e_fail "Firefox stored other addresses or titles"
[ "$(cat "$E2E_DIR/tags.txt")" = "fun" ] || e2e_fail "Firefox did not take the tag: $(cat "$E2E_DIR/tags.txt")"
[ "$(cat "$E2E_DIR/bar.txt")" = "Sub toolbar_____" ] ||
    e2e_fail "the toolbar's folder is not in Firefox's toolbar: $(cat "$E2E_DIR/bar.txt")"

# Firefox's database read back: the toolbar and the untitled link as they went out.
out=$(env -u DISPLAY "$app" --links "$E2E_DIR/from-firefox.txt" --import "$E2E_DIR/copy.sqlite" 2>&1) ||
    e2e_fail "import of Firefox's database: $out"
grep -q -F "https://example.org/bar^On the bar /Bookmarks_Toolbar /Sub^0^" "$E2E_DIR/from-firefox.txt" ||
    e2e_fail "the toolbar did not come back: $(cat "$E2E_DIR/from-firefox.txt")"
grep -q -F "https://example.org/plain^tag1^0^" "$E2E_DIR/from-firefox.txt" ||
    e2e_fail "the untitled link did not come back: $(cat "$E2E_DIR/from-firefox.txt")"
echo "PASS: Firefox imports the export"
