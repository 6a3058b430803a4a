#!/usr/bin/env bash
# A session's start in a made prefix is given a few minutes on a quiet
# machine and as many times more as the machine is loaded over, so a busy
# machine's slow start is waited for and a hung one on a quiet machine is
# started again. The load is read from a file of /proc/loadavg's form
# (WINE_LOADAVG), the quiet limit made one second (WINE_BOOT_MOST), and
# each start made three seconds slower (a `wine` first in PATH that waits
# before it runs Wine: a machine that runs Wine natively may boot in one),
# so the same start is too slow on a "quiet" machine and in time on one
# loaded a thousand times over. CASE is "loaded" or "quiet", so that the
# two run side by side, each in a prefix of its own.
#   wine_start_load.sh ROOT PREFIX CASE
set -uo pipefail
root=$1 case=$3
export WINEPREFIX=$2 WINE_BOOT_ATTEMPTS=2 WINE_BOOT_MOST=1
source "$root/scripts/wine-env.sh"
session="$root/scripts/wine-session.sh"
work=$(mktemp -d)
trap 'bash "$session" stop; rm -rf "$work"' EXIT
failed=0 passed=0
fail() { echo "FAILED: $*"; failed=$((failed + 1)); }
bash "$session" make 2>/dev/null || { echo "FAILED: no prefix to begin with"; exit 1; }
bash "$session" stop
mkdir "$work/slow"
printf '#!/usr/bin/env bash\nsleep 3\nPATH=%q exec wine "$@"\n' "$PATH" >"$work/slow/wine"
chmod +x "$work/slow/wine"
export PATH="$work/slow:$PATH"

case $case in
  loaded)
    echo "$(($(nproc) * 1000)).00 0.00 0.00 1/100 1" >"$work/loaded"
    if ! WINE_LOADAVG="$work/loaded" bash "$session" start 2>"$work/err"; then
      fail "a start on a machine loaded a thousand times over was given up: $(cat "$work/err")"
    elif grep -q "again\|not up" "$work/err"; then
      fail "a start on a loaded machine was started again: $(cat "$work/err")"
    else
      passed=$((passed + 1))
    fi
    ;;
  quiet)
    echo "0.00 0.00 0.00 1/100 1" >"$work/quiet"
    if WINE_LOADAVG="$work/quiet" bash "$session" start 2>"$work/err"; then
      fail "a start longer than its limit on a quiet machine was waited for"
    elif [ "$(grep -c "still not up after" "$work/err")" -ne 2 ] ||
         ! grep -q "starting Wine again (attempt 2 of 2)" "$work/err"; then
      fail "a start past its limit was not started again once, then given up: $(cat "$work/err")"
    else
      passed=$((passed + 1))
    fi
    ;;
  *) echo "wine_start_load.sh: CASE is loaded or quiet, not \"$case\"" >&2; exit 2 ;;
esac
echo "$passed passed, $failed failed"
[ $failed -eq 0 ]
