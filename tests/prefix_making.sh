#!/usr/bin/env bash
# A Wine prefix is made whole or not at all: it counts as made only once
# the mark its making writes last is there. A prefix of ours whose making
# was cut short is made again from nothing; one made before the marks (or
# by someone else) is completed in place, never deleted; a making that
# fails leaves no prefix that counts as made. Wine's own commands are
# stand-ins here that say what they were asked, so the cases take moments.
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

echo "$passed passed, $failed failed"
[ $failed -eq 0 ]
