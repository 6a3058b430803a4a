#!/usr/bin/env bash
# The long-run scripts end when their output goes into a pipe, also when the
# Wine session has to be started from inside them (whose processes outlive
# the script and must not hold the pipe open), and so do programs that all
# start the session at the same moment, as the tests do. Each round starts
# from no session, so each part runs in a Wine prefix of its own; the two
# parts run side by side.
#   piped_scripts.sh programs PREFIX   the fuzz run and eight programs at
#                                      once, then one program alone
#   piped_scripts.sh benchmark PREFIX  the benchmark
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
part=$1
export WINEPREFIX=$2
source "$root/scripts/wine-env.sh"
dir=$(mktemp -d)
failed=0 cases=0
# Each round starts from no session; the commands of a round start at the
# same moment, each piped, and each must end with its own last words.
round() {  # round NAME "WHAT|EXPECTED|PIPELINE"...
  local name=$1 i=0 line what expected
  shift
  wineserver -k >/dev/null 2>&1
  wineserver -w >/dev/null 2>&1
  for line in "$@"; do
    i=$((i + 1))
    IFS='|' read -r what expected pipeline <<<"$line"
    timeout 300 bash -c "$pipeline" >"$dir/$i" 2>&1 &
    echo $! >"$dir/$i.pid"
  done
  i=0
  for line in "$@"; do
    i=$((i + 1))
    IFS='|' read -r what expected _ <<<"$line"
    cases=$((cases + 1))
    wait "$(cat "$dir/$i.pid")"
    local status=$?
    if [ $status -eq 124 ]; then
      echo "FAILED: $what ($name) did not end"; failed=$((failed + 1))
    elif ! grep -q "$expected" "$dir/$i"; then
      echo "FAILED: $what ($name) ended (status $status) without \"$expected\""
      cat "$dir/$i"; failed=$((failed + 1))
    fi
  done
}
run_bench="'$root/scripts/wine-run.sh' '$root/dist/bench.exe' dump '$root/dist/Sumpmeter1.dll'"
case $part in
  programs)
    round "all at once from no session" \
      "fuzz.sh into tee|0 failed|bash '$root/scripts/fuzz.sh' 100 | tee '$dir/tee'" \
      "eight programs starting the session at once|no faults|(for i in 1 2 3 4 5 6 7 8; do $run_bench & done; wait) 2>&1 | tail -n 1"
    round "alone from no session" "a program starting the session, piped|no faults|$run_bench 2>&1 | tail -n 1" ;;
  benchmark)
    # What it measures is not the point: its quick form will do, its output
    # into a pipe and its errors into a process substitution at once.
    round "from no session" \
      "benchmark.sh into tail, stderr into a process substitution|verdict|bash '$root/scripts/benchmark.sh' --quick 2> >(cat >/dev/null) | tail -n 4" ;;
  *) echo "usage: piped_scripts.sh programs|benchmark PREFIX" >&2; exit 2 ;;
esac
bash "$root/scripts/wine-session.sh" stop
rm -rf "$dir"
echo "$((cases - failed)) passed, $failed failed"
[ $failed -eq 0 ]
