#!/usr/bin/env bash
# Prints what the gauges cost: callbacks against their bare maths, frames
# per second, module sizes and imports; then how long bench check takes on
# each module and how many inputs it tried. Build first (scripts/build.sh).
#   benchmark.sh [--quick]   --quick: bench check with 1 second of inputs
set -euo pipefail
seconds=10
case "${1:-}" in
  "") ;;
  --quick) seconds=1 ;;
  *) echo "usage: benchmark.sh [--quick]" >&2; exit 2 ;;
esac
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/scripts/wine-env.sh"
"$root/scripts/wine-run.sh" "$root/build/tests/benchmark.exe" "$root/dist/Sumpmeter1.dll" \
  "$root/dist/vaneo2.gau"
echo "bench check, with $seconds seconds of inputs:"
for module in vaneo2.gau Sumpmeter1.dll; do
  start=$(date +%s.%N)
  report=$("$root/scripts/wine-run.sh" "$root/dist/bench.exe" check "$root/dist/$module" --seconds $seconds || true)
  end=$(date +%s.%N)
  inputs=$(sed -n 's/^[A-Z]* *inputs *\([0-9]*\) evaluations.*/\1/p' <<<"$report")
  printf '  %-15s %5.1f s, %s inputs tried, %s\n' "$module" "$(awk "BEGIN{print $end - $start}")" \
    "${inputs:-?}" "$(tail -1 <<<"$report" | tr -d '\r')"
done
