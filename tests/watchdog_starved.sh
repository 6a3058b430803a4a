#!/usr/bin/env bash
# A call that returns is never called hung because the machine held the
# bench's worker back: the worker is stopped from outside for longer than
# --timeout (2 s), again and again, and let run between stops only until
# it has used 0.4 s more of the processor. Each call runs 1.2 s of its
# thread's time, so every call spans several stops, and the dump still
# ends with no fault. A call timed by the clock would be called hung at
# the first stop within it. The worker is let run by what it used, not by
# the clock, so a busy machine slows the test but does not starve a call
# past the bench's bound on waiting.
#   watchdog_starved.sh ROOT BENCH SLOW_MODULE
set -uo pipefail
root=$1 bench=$2 module=$3
out=$(mktemp)
trap 'rm -f "$out"' EXIT
"$root/scripts/wine-run.sh" "$bench" dump "$module" --timeout 2 >"$out" 2>&1 &
run=$!
# The worker: the bench process whose command line holds --work and this
# module (other tests run benches beside this one), found from its start,
# before Wine names it bench.exe.
worker_pid() {
  pgrep -f -- "--work [0-9]+ dump .*$(basename "$module")" | head -1
}
# The processor time a process has used, in ticks (user and system).
used() {
  local stat
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || { echo -1; return; }
  set -- ${stat##*) }
  echo $((${12} + ${13}))
}
tick=$(getconf CLK_TCK)
share=$((tick * 4 / 10))
stops=0 worker=
while kill -0 $run 2>/dev/null; do
  [ -n "$worker" ] || worker=$(worker_pid)
  if [ -z "$worker" ]; then sleep 0.1; continue; fi
  kill -STOP "$worker" 2>/dev/null && stops=$((stops + 1))
  sleep 2.5
  start=$(used "$worker")
  kill -CONT "$worker" 2>/dev/null
  while kill -0 "$worker" 2>/dev/null; do
    now=$(used "$worker")
    [ "$now" -ge 0 ] && [ $((now - start)) -lt $share ] || break
    sleep 0.05
  done
done
wait $run
status=$?
cat "$out"
failed=0
if [ $status -ne 0 ] || ! grep -q 'no faults' "$out"; then
  echo "FAILED: a slow call, held back $stops times for 2.5 s, was not left to end (exit status $status)"
  failed=1
elif [ $stops -lt 2 ]; then
  echo "FAILED: the worker was held back only $stops times"
  failed=1
else
  echo "the worker was held back $stops times for 2.5 s and its calls ended"
fi
echo "$((1 - failed)) passed, $failed failed"
exit $failed
