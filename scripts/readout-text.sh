#!/usr/bin/env bash
# The long run of the readout text check: every 32-bit float distance in
# [0, 9.95) through the built homing module, against the C runtime's
# "%1.1f", split over the machine's cores. Build first (scripts/build.sh).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
last=$((0x411F3333 + 1))   # one past the float nearest 9.95, which lies below it
jobs=$(nproc)
step=$(( (last + jobs - 1) / jobs ))
bash "$root/scripts/wine-session.sh" start
logs=$(mktemp -d)
pids=()
for ((i = 0; i < jobs; i++)); do
  "$root/scripts/wine-run.sh" "$root/build/tests/readout_text.exe" "$root/dist/vaneo2.gau" all \
    $((i * step)) $(((i + 1) * step)) >"$logs/$i" 2>/dev/null &
  pids+=($!)
done
status=0
for pid in "${pids[@]}"; do wait "$pid" || status=1; done
for ((i = 0; i < jobs; i++)); do grep -h -E 'FAILED|compared' "$logs/$i" || status=1; done
rm -rf "$logs"
[ $status -eq 0 ] && echo "every float distance below 9.95: the same text" || echo "FAILED"
exit $status
