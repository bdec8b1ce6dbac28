#!/usr/bin/env bash
# The command line of the real program, with no display at all: each command prints one line
# and exits 0 (done), 1 (failed, with the reason) or 2 (wrong usage); bad input changes nothing.
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"

E2E_DIR=$(mktemp -d /tmp/murrowen-e2e.XXXXXX)
trap e2e_cleanup EXIT
mkdir -p "$E2E_DIR/app"
cp "$1" "$E2E_DIR/app/murrowen"
cp "$here/../../dist/links.txt" "$E2E_DIR/app/links.txt"
app=$E2E_DIR/app/murrowen
links=$E2E_DIR/app/links.txt

# run EXPECTED_STATUS ARGS...: runs the program without a display from another folder; its
# output lands in $out.
run() {
    local want=$1
    shift
    out=$(cd / && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$app" "$@" 2>&1)
    local got=$?
    [ "$got" -eq "$want" ] || e2e_fail "murrowen $* exited $got, not $want: $out"
    [ "$(printf '%s\n' "$out" | wc -l)" -le 12 ] || e2e_fail "murrowen $* said too much: $out"
}

run 0 --version
[ "$out" = "Murrowen 2022.05.27" ] || e2e_fail "version: $out"
run 0 --help
grep -q -- "--import FILE" <<<"$out" || e2e_fail "help: $out"
run 2 --frobnicate
grep -q "Unknown argument: --frobnicate" <<<"$out" || e2e_fail "usage: $out"
run 2 --add
run 2 --import a.html --export b.html

before=$(md5sum <"$links")
run 0 --add https://cli.example/page "from the shell"
[ "$out" = "Added https://cli.example/page" ] || e2e_fail "add: $out"
grep -q -F "https://cli.example/page^from the shell^0^" "$links" || e2e_fail "the added line is missing"
run 0 --add HTTPS://CLI.example/page
[ "$out" = "Already present: HTTPS://CLI.example/page" ] || e2e_fail "add twice: $out"
after_add=$(md5sum <"$links")
[ "$before" != "$after_add" ] || e2e_fail "links.txt did not change"
run 1 --add "javascript:alert(1)"
grep -q "Not a web address" <<<"$out" || e2e_fail "bad add: $out"
run 1 --add https://cli.example/other -settings-Font-Size
[ "$(md5sum <"$links")" = "$after_add" ] || e2e_fail "a refused add changed links.txt"
# A script's Tag is made fit as an imported one: a caret and a tab pass as their look-alike and
# a space, and a 120 KB title keeps its first 1,024 bytes.
fit=$E2E_DIR/fit.txt
run 0 --links "$fit" --add https://cli.example/fit "$(printf 'a^b\tc')"
grep -q -F "https://cli.example/fit^aˆb c^0^" "$fit" || e2e_fail "the fitted Tag is missing"
run 0 --links "$fit" --add https://cli.example/long "$(head -c 122880 /dev/zero | tr '\0' x)"
tag=$(LC_ALL=C grep -F "https://cli.example/long^" "$fit" | cut -d^ -f2)
[ "${#tag}" -eq 1024 ] || e2e_fail "a long Tag was kept at ${#tag} bytes"

cat >"$E2E_DIR/bookmarks.html" <<'HTML'
<!DOCTYPE NETSCAPE-Bookmark-file-1>
<DL><p>
<DT><H3>Reading</H3>
<DL><p>
<DT><A HREF="https://import.example/one" ADD_DATE="1600000000" TAGS="long read">One &amp; only</A>
<DT><A HREF="https://cli.example/page">Already here</A>
<DT><A HREF="place:sort=8">Recent</A>
</DL><p>
<DT><A HREF="https://import.example/two">Two
</DL>
HTML
printf 'not bookmarks\n' >"$E2E_DIR/notes.txt"
run 1 --import "$E2E_DIR/notes.txt"
grep -q "Not a bookmark file" <<<"$out" || e2e_fail "non-bookmark import: $out"
run 1 --import "$E2E_DIR/missing.html"
[ "$(md5sum <"$links")" = "$after_add" ] || e2e_fail "a failed import changed links.txt"
# A relative name is taken from the folder the command runs in.
out=$(cd "$E2E_DIR" && env -u DISPLAY "$app" --import bookmarks.html 2>&1) || e2e_fail "import: $out"
[ "$out" = "Imported 2 links; 1 already present; 1 skipped" ] || e2e_fail "import notice: $out"
grep -q -F "https://import.example/one^One & only /Reading #long_read^0^" "$links" ||
    e2e_fail "the imported line is missing"
grep -q -F "https://import.example/two^Two^0^" "$links" || e2e_fail "the second import is missing"

run 0 --export "$E2E_DIR/out.html"
grep -q "^Exported [0-9]* links" <<<"$out" || e2e_fail "export: $out"
grep -q -F '<DT><A HREF="https://import.example/one"' "$E2E_DIR/out.html" || e2e_fail "export content"
grep -q -F 'One &amp; only</A>' "$E2E_DIR/out.html" || e2e_fail "export escaping"
grep -q -F -- "-settings-" "$E2E_DIR/out.html" && e2e_fail "settings lines were exported"
run 1 --export "$E2E_DIR/out.html"
grep -q "already exists" <<<"$out" || e2e_fail "export over a file: $out"

# An export killed in mid-write leaves its temporary file under our own pattern, which the
# program knows for its own (and removes once it has not changed for a minute). The list is
# big enough for the export to be caught while it writes; one that was done first is tried
# again in a fresh folder.
awk 'BEGIN { for (i = 0; i < 600000; i++)
    printf "https://big%d.example/some/page?q=%d^Page number %d /Big /Folder #t^0^22.01.01 10:00:00^22.01.01 10:00:00\n", i, i, i }' \
    >"$E2E_DIR/big.txt"
caught=
for attempt in 1 2 3 4 5; do
    dir=$E2E_DIR/killed$attempt
    mkdir -p "$dir"
    env -u DISPLAY -u WAYLAND_DISPLAY "$app" --links "$E2E_DIR/big.txt" --export "$dir/out.html" \
        >/dev/null 2>&1 &
    pid=$!
    for _ in $(seq 3000); do
        set -- "$dir"/.out.html.*
        [ -e "$1" ] && [ -s "$1" ] && break
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.01
    done
    kill -9 "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    [ -e "$dir/out.html" ] && continue
    left=$(ls -A "$dir")
    [ -n "$left" ] || continue
    [ "$(printf '%s\n' "$left" | wc -l)" -eq 1 ] || e2e_fail "a killed export left: $left"
    [[ $left =~ ^\.out\.html\.murrowen-tmp-[0-9]+-[0-9]+$ ]] ||
        e2e_fail "a killed export left a temporary file of no pattern of ours: $left"
    # Within the minute it may be an export in flight: the next export leaves it alone.
    run 0 --links "$E2E_DIR/other-empty.txt" --export "$dir/again.html"
    [ -e "$dir/$left" ] || e2e_fail "a fresh temporary file was removed"
    caught=yes
    break
done
[ -n "$caught" ] || e2e_fail "no export was caught in mid-write"
rm -f "$E2E_DIR/big.txt" "$E2E_DIR/other-empty.txt"

# Another links file, e.g. when the program's folder is read-only.
run 0 --links "$E2E_DIR/other.txt" --import "$E2E_DIR/out.html"
grep -q "^Imported 3 links; 0 already present; 0 skipped" <<<"$out" || e2e_fail "--links: $out"
grep -q -F "https://import.example/one^One & only /Reading #long_read^0^" "$E2E_DIR/other.txt" ||
    e2e_fail "the round trip through another links file lost the line"
echo "PASS: command line"
