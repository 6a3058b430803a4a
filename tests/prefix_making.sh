#!/usr/bin/env bash
# A Wine prefix is made whole or not at all: it counts as made only once
# the mark its making writes last is there. A prefix of ours whose making
# was cut short is made again from nothing; one made before the marks (or
# by someone else) is completed in place, never deleted; a making that
# fails leaves no prefix that counts as made; the tests' copies of a
# prefix share its modules and are made again once Wine has updated it.
# Wine's own commands are stand-ins here that say what they were asked, so
# the cases take moments.
#   prefix_making.sh ROOT
set -uo pipefail
root=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
for tool in wineboot wine wineserver; do
  cat >"$work/bin/$tool" <<TOOL
#!/usr/bin/env bash
echo "$tool \$*" >>"$work/calls"
[ "$tool" = wineboot ] && [ -n "\${BOOT_FAILS:-}" ] && exit 1
[ "$tool" = wineboot ] && [ -e "$work/fail_once" ] && rm "$work/fail_once" && exit 1
[ "$tool" = wineboot ] && touch "\$WINEPREFIX/system.reg"
exit 0
TOOL
  chmod +x "$work/bin/$tool"
done
export PATH="$work/bin:$PATH"
failed=0 passed=0
check() {  # check WHAT CONDITION...
  local what=$1
  shift
  if "$@"; then passed=$((passed + 1)); else echo "FAILED: $what"; failed=$((failed + 1)); fi
}
make() {  # make PREFIX [ENV...]: runs the making, its messages in $work/err
  rm -f "$work/calls"
  touch "$work/calls"
  env WINEPREFIX="$1" "${@:2}" bash "$root/scripts/wine-session.sh" make 2>"$work/err"
}
said() { grep -q "$1" "$work/err"; }
called() { grep -qx "$1" "$work/calls"; }

p=$work/new
make "$p"
check "a new prefix is made (wineboot -i) and marked" called "wineboot -i"
check "a new prefix ends with .made and no .making" test -f "$p/.made" -a ! -e "$p/.making"
make "$p"
check "a made prefix is left alone" test ! -s "$work/calls" -a ! -s "$work/err"

p=$work/cut_short
mkdir -p "$p" && touch "$p/.making" "$p/system.reg" "$p/left_over"
make "$p"
check "a making cut short is said" said "making of the Wine prefix $p was cut short; making it again"
check "a making cut short is made again from nothing" test ! -e "$p/left_over" -a -f "$p/.made"
check "... by wineboot -i" called "wineboot -i"

p=$work/older
mkdir -p "$p" && touch "$p/system.reg" "$p/users_own"
make "$p"
check "an unmarked prefix is completed in place" said "completing the Wine prefix $p"
check "... by wineboot -u, keeping what is in it" called "wineboot -u"
check "... keeping what is in it, then marked" test -e "$p/users_own" -a -f "$p/.made" -a ! -e "$p/.making"

p=$work/failing
make "$p" BOOT_FAILS=1 WINE_BOOT_ATTEMPTS=2
check "a failed making says so" said "could not make the Wine prefix $p (2 tries)"
check "... after as many tries as a start gets" test "$(grep -c '^wineboot -i' "$work/calls")" = 2
check "a failed new prefix is removed" test ! -e "$p"

p=$work/failing_once
touch "$work/fail_once"
make "$p"
check "a making that failed is tried again, saying so" said "making the Wine prefix $p again (attempt 2 of 3)"
check "... from nothing, and then counts as made" test -f "$p/.made" -a ! -e "$p/.making"

p=$work/older_failing
mkdir -p "$p" && touch "$p/system.reg" "$p/users_own"
make "$p" BOOT_FAILS=1
check "a failed completion keeps the prefix, unmarked as ours" \
  test -e "$p/users_own" -a ! -e "$p/.made" -a ! -e "$p/.making"

# The tests' copies: Wine's modules shared with the prefix, every file Wine
# may write (the registry, the .ini files, the marks) a copy's own.
src=$work/made
mkdir -p "$src/drive_c/windows/system32"
echo module >"$src/drive_c/windows/system32/gdi32.dll"
echo table >"$src/drive_c/windows/system32/l_intl.nls"
echo "[windows]" >"$src/drive_c/windows/win.ini"
echo registry >"$src/system.reg"
echo 100 >"$src/.update-timestamp"
touch "$src/.made"
copies() { bash "$root/tests/wine_prefixes.sh" "$root" "$src" "$work/copy" >/dev/null 2>"$work/err"; }
inode() { stat -c %i "$1"; }
copies
c=$work/copy
check "a copy is made, whole and marked" test -f "$c/.made" -a ! -e "$c.part"
check "a copy shares Wine's modules" \
  test "$(inode "$c/drive_c/windows/system32/gdi32.dll")" = "$(inode "$src/drive_c/windows/system32/gdi32.dll")"
check "... and its tables" \
  test "$(inode "$c/drive_c/windows/system32/l_intl.nls")" = "$(inode "$src/drive_c/windows/system32/l_intl.nls")"
for own in system.reg drive_c/windows/win.ini .update-timestamp; do
  check "a copy's $own is its own" test "$(inode "$c/$own")" != "$(inode "$src/$own")"
done
echo changed >>"$c/drive_c/windows/win.ini"
check "writing a copy's win.ini leaves the prefix's as it was" test "$(cat "$src/drive_c/windows/win.ini")" = "[windows]"
touch "$c/session_was_here"
copies
check "a made copy is kept" test -e "$c/session_was_here"
echo 200 >"$src/.update-timestamp"
copies
check "a copy of an updated prefix is made again" test ! -e "$c/session_was_here" -a -f "$c/.made"
check "... from the prefix as it is now" test "$(cat "$c/.update-timestamp")" = 200

echo "$passed passed, $failed failed"
[ $failed -eq 0 ]
