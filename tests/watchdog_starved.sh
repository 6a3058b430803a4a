#!/usr/bin/env bash
# A call that returns is never called hung because the machine held the
# bench's worker back: the worker is stopped from outside for longer than
# --timeout, again and again, while its calls run (each runs 400 ms of its
# thread's time, so every call spans several stops), and the dump still
# ends with no fault. A call timed by the clock would be called hung at the
# first stop.
#   watchdog_starved.sh ROOT BENCH SLOW_MODULE
set -uo pipefail
root=$1 bench=$2 module=$3
out=$(mktemp)
trap 'rm -f "$out"' EXIT
"$root/scripts/wine-run.sh" "$bench" dump "$module" --timeout 1 >"$out" 2>&1 &
run=$!
# The worker: the bench process whose command line holds --work and this
# module (other tests run benches beside this one).
worker_pid() {
  local pid
  for pid in $(pgrep -x bench.exe); do
    tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | grep -q -- "--work .*$(basename "$module")" && echo "$pid"
  done
}
stops=0 worker=
while kill -0 $run 2>/dev/null; do
  [ -n "$worker" ] || worker=$(worker_pid)
  if [ -z "$worker" ]; then sleep 0.1; continue; fi
  kill -STOP "$worker" 2>/dev/null && stops=$((stops + 1))
  sleep 1.6
  kill -CONT "$worker" 2>/dev/null
  sleep 0.2
done
wait $run
status=$?
cat "$out"
failed=0
if [ $status -ne 0 ] || ! grep -q 'no faults' "$out"; then
  echo "FAILED: a slow call, held back $stops times for 1.6 s, was not left to end (exit status $status)"
  failed=1
elif [ $stops -lt 2 ]; then
  echo "FAILED: the worker was held back only $stops times"
  failed=1
fi
echo "$((1 - failed)) passed, $failed failed"
exit $failed
