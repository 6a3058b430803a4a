#!/usr/bin/env bash
# Prints what the gauges cost: callbacks against their bare maths, frames
# per second, module sizes and imports; then how long bench check takes on
# each module and how many inputs it tried; then a panel's check beside one
# module's. Build first (scripts/build.sh).
#   benchmark.sh [--quick] [--against BENCH]
#     --quick    a first look: each figure timed for 0.05 s, not 0.3, each
#                check with 1 second of inputs and the panel of 4 gauges,
#                not 20
#     --against  also time the checks with another bench.exe (an earlier
#                build's), one run of each in turn, three times: the two
#                side by side, as the machine is now
set -euo pipefail
seconds=10 copies=10 panel_seconds=2 figure_seconds=0.3 against=
usage() { echo "usage: benchmark.sh [--quick] [--against BENCH.EXE]" >&2; exit 2; }
while [ $# -gt 0 ]; do
  case "$1" in
    --quick) seconds=1 copies=2 panel_seconds=1 figure_seconds=0.05 ;;
    --against)
      [ $# -ge 2 ] || usage
      [ -f "$2" ] || { echo "benchmark.sh: no bench at $2" >&2; exit 2; }
      against=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
      shift ;;
    *) usage ;;
  esac
  shift
done
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/scripts/wine-env.sh"
"$root/scripts/wine-run.sh" "$root/build/tests/benchmark.exe" "$root/dist/Sumpmeter1.dll" \
  "$root/dist/vaneo2.gau" "$figure_seconds"
unit=seconds; [ $seconds = 1 ] && unit=second
echo "bench check, with $seconds $unit of inputs:"
checked() {  # checked BENCH MODULE: seconds, then the report in $report
  local start end
  start=$(date +%s.%N)
  report=$("$root/scripts/wine-run.sh" "$1" check "$2" --seconds $seconds || true)
  end=$(date +%s.%N)
  took=$(awk "BEGIN{print $end - $start}")
}
for module in vaneo2.gau Sumpmeter1.dll; do
  checked "$root/dist/bench.exe" "$root/dist/$module"
  inputs=$(sed -n 's/^[A-Z]* *inputs *\([0-9]*\) evaluations.*/\1/p' <<<"$report")
  printf '  %-15s %5.1f s, %s inputs tried, %s\n' "$module" "$took" \
    "${inputs:-?}" "$(tail -1 <<<"$report" | tr -d '\r')"
done
if [ -n "$against" ]; then
  echo "the same checks, this bench against $against, one of each in turn:"
  for module in vaneo2.gau Sumpmeter1.dll; do
    ours=0 theirs=0
    for _ in 1 2 3; do
      checked "$root/dist/bench.exe" "$root/dist/$module"; ours=$(awk "BEGIN{print $ours + $took}")
      checked "$against" "$root/dist/$module"; theirs=$(awk "BEGIN{print $theirs + $took}")
    done
    printf '  %-15s %5.1f s against %5.1f s (means of 3), ratio %.2f\n' "$module" \
      "$(awk "BEGIN{print $ours / 3}")" "$(awk "BEGIN{print $theirs / 3}")" "$(awk "BEGIN{print $ours / $theirs}")"
  done
fi

# A window of 20 gauges (4 with --quick), ten copies (two) of each module
# under names of their own, checked beside one module's check at the same
# setting: the modules are checked side by side, as many at once as there
# are cores; and the whole window's frames a second, from its cost row.
panel_dir=$(mktemp -d)
trap 'rm -rf "$panel_dir"' EXIT
{
  echo "[Window00]"
  echo "size_mm=1100,220"
  for ((i = 0; i < copies; i++)); do
    cp "$root/dist/vaneo2.gau" "$panel_dir/vaneo2_$i.gau"
    cp "$root/dist/Sumpmeter1.dll" "$panel_dir/Sumpmeter1_$i.dll"
    echo "gauge0$i=vaneo2_$i!vaneo2, $((i * 110)), 0"
    echo "gauge1$i=Sumpmeter1_$i!Vexo.Sumpmeter1, $((i * 110)), 110"
  done
} >"$panel_dir/panel.cfg"
time_of() {
  local start end
  start=$(date +%s.%N)
  "$root/scripts/wine-run.sh" "$root/dist/bench.exe" "$@" >"$panel_dir/report" || true
  end=$(date +%s.%N)
  awk "BEGIN{print $end - $start}"
}
one=$(time_of check "$root/dist/vaneo2.gau" --seconds $panel_seconds)
panel=$(time_of panel "$panel_dir/panel.cfg" check --seconds $panel_seconds)
report=$(tr -d '\r' <"$panel_dir/report")  # the panel check's, the last timed
median=$(sed -n 's/^[A-Z]* *cost *median frame of the whole window \([0-9.]*\) ms.*/\1/p' <<<"$report")
cores=$(nproc)
printf 'panel check of %s gauges (%s cores): %.1f s; one module'"'"'s check: %.1f s; ratio %.1f\n' $((2 * copies)) \
  "$cores" "$panel" "$one" "$(awk "BEGIN{print $panel / $one}")"
printf 'the %s-gauge window: median frame %s ms, %.0f frames a second\n' $((2 * copies)) "${median:-?}" \
  "$(awk "BEGIN{m = ${median:-0}; print (m > 0 ? 1000 / m : 0)}")"
printf '%s\n' "$(tail -1 <<<"$report" | tr -d '\r')"
# A sound window is never warned: any WARN or FAIL of its check, in full.
grep -E '^(WARN|FAIL) ' <<<"$report" || true
