#!/usr/bin/env bash
# The long-run scripts end when their output goes into a pipe, also when the
# Wine session has to be started from inside them (whose processes outlive
# the script and must not hold the pipe open), and so do programs that all
# start the session at the same moment, as the tests do. Each case starts
# from no session, so this runs in a Wine prefix of its own.
#   piped_scripts.sh PREFIX
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
export WINEPREFIX=$1
source "$root/scripts/wine-env.sh"
log=$(mktemp)
failed=0 cases=0
run() {  # run WHAT EXPECTED-WORDS PIPELINE
  cases=$((cases + 1))
  wineserver -k >/dev/null 2>&1
  wineserver -w >/dev/null 2>&1
  timeout 300 bash -c "$3" >"$log" 2>&1
  local status=$?
  if [ $status -eq 124 ]; then
    echo "FAILED: $1 did not end"; failed=$((failed + 1))
  elif ! grep -q "$2" "$log"; then
    echo "FAILED: $1 ended (status $status) without \"$2\""; cat "$log"; failed=$((failed + 1))
  fi
}
run "fuzz.sh | tee" "0 failed" "bash '$root/scripts/fuzz.sh' 100 | tee '$log.tee'"
# What the benchmark measures is not the point: its quick form will do, its
# output into a pipe and its errors into a process substitution at once.
run "benchmark.sh | tail, stderr into a process substitution" "verdict" \
    "bash '$root/scripts/benchmark.sh' --quick 2> >(cat >/dev/null) | tail -n 4"
for round in 1 2; do
  run "a program starting the session, piped (round $round)" "no faults" \
      "'$root/scripts/wine-run.sh' '$root/dist/bench.exe' dump '$root/dist/Sumpmeter1.dll' 2>&1 | tail -n 1"
done
run "eight programs starting the session at once" "no faults" \
    "(for i in 1 2 3 4 5 6 7 8; do '$root/scripts/wine-run.sh' '$root/dist/bench.exe' dump \
       '$root/dist/Sumpmeter1.dll' & done; wait) 2>&1 | tail -n 1"
bash "$root/scripts/wine-session.sh" stop
rm -f "$log" "$log.tee"
echo "$((cases - failed)) passed, $failed failed"
[ $failed -eq 0 ]
