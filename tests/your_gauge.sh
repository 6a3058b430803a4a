#!/usr/bin/env bash
# A gauge maker's own gauge, made as docs/your-own-gauge.md says: in a
# folder of its own, the example project and a renamed copy of the oil
# gauge, built against this checkout. The bench finds it ready under its
# new name, and the checkout is as it was.
#   your_gauge.sh ROOT BENCH
set -uo pipefail
root=$1 bench=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0 passed=0
check() {  # check OK WHAT
  if [ "$1" = yes ]; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "FAILED: $2"; fi
}
before=$(git -C "$root" status --porcelain 2>&1)

mkdir "$work/my_gauge"
cd "$work/my_gauge"
cp "$root/examples/your_gauge/CMakeLists.txt" "$root/examples/your_gauge/memory_routines.cpp" .
cp "$root/oil_pressure/needle.bmp" "$root/oil_pressure/dial.bmp" .
cp "$root/oil_pressure/oil_pressure.rc" my_gauge.rc
sed 's/"Vexo\.Sumpmeter1"/"My.Gauge"/' "$root/oil_pressure/oil_pressure.cpp" >my_gauge.cpp
built=no
cmake -S . -B build -DGAUGES="$root" \
  >"$work/log" 2>&1 && cmake --build build >>"$work/log" 2>&1 && [ -f build/my_gauge.dll ] && built=yes
check $built "the example project did not build my_gauge.dll: $(tail -20 "$work/log")"

if [ $built = yes ]; then
  report=$("$root/scripts/wine-run.sh" "$bench" check build/my_gauge.dll --seconds 0.2 | tr -d '\r')
  check "$(tail -1 <<<"$report" | grep -qx 'verdict: ready' && echo yes)" "bench check of my_gauge.dll: $report"
  named=$("$root/scripts/wine-run.sh" "$bench" dump 'build/my_gauge.dll!My.Gauge' 2>&1 | tr -d '\r')
  check "$(grep -q '^no faults$' <<<"$named" && echo yes)" "my_gauge.dll!My.Gauge: $named"
fi

# Without the checkout named: one line that says what to give.
cmake -S . -B "$work/none" >"$work/none.log" 2>&1
check "$(grep -q 'give the folder of a checkout of the gauges project' "$work/none.log" && echo yes)" \
  "a build without GAUGES: $(cat "$work/none.log")"

check "$([ "$(git -C "$root" status --porcelain 2>&1)" = "$before" ] && echo yes)" \
  "the checkout changed: $(git -C "$root" status --porcelain)"
echo "$passed passed, $failed failed"
[ $failed -eq 0 ]
