#!/usr/bin/env bash
# Draws what a pilot would see into dist/preview/: the oil pressure gauge at
# several pressures, the homing gauge off and on at several bearings and
# distances, a contact sheet and an animation of each scenario in
# scenarios/, and the example panel with both gauges on it.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="$root/dist/preview"
mkdir -p "$out"
# Drawn again only when what they are drawn from has changed: the modules,
# the bench, the scenarios, the example panel, this script.
stamp="$out/.drawn"
if [ -f "$stamp" ] && [ -z "$(find "$root/dist/bench.exe" "$root/dist/Sumpmeter1.dll" "$root/dist/vaneo2.gau" \
      "$root/scenarios" "$root/examples/panel" "$0" -newer "$stamp" 2>/dev/null)" ]; then
  echo "previews: up to date"
  exit 0
fi
rm -f "$stamp"
# A Wine session for the drawings; stopped after them only if started here.
source "$root/scripts/wine-env.sh"
session_for_this_script
# Each drawing takes a second or two; one that hangs (Wine under emulation
# can, now and then, at a process's exit) is drawn again. `timeout` puts
# the drawing in a process group of its own, which Ctrl-C at the terminal
# does not reach: the drawing runs in the background, and INT or TERM to
# this script ends it (TERM to timeout, which passes it on to wine-run.sh)
# and then this script, by the same signal.
drawing=
stop_drawing() {  # stop_drawing SIGNAL
  trap - INT TERM
  if [ -n "$drawing" ]; then
    kill -TERM "$drawing" 2>/dev/null || true
    wait "$drawing" 2>/dev/null || true
  fi
  echo "previews: stopped by SIG$1" >&2
  kill -"$1" $$
}
trap 'stop_drawing INT' INT
trap 'stop_drawing TERM' TERM
bench() {
  local attempt status
  for attempt in 1 2 3; do
    timeout 300 "$root/scripts/wine-run.sh" "$root/dist/bench.exe" "$@" >/dev/null 2>&1 &
    drawing=$!
    status=0
    wait "$drawing" || status=$?
    drawing=
    [ $status -eq 0 ] && return 0
    [ $status -eq 124 ] || break
  done
  echo "previews: bench $* failed" >&2
  return 1
}

for psi in 0 40 60 100 110; do
  bench draw "$root/dist/Sumpmeter1.dll" "$out/oil_${psi}psi.png" --scale 3 \
    LubePressure="$(awk "BEGIN { print $psi * 163.84 }")"
done
g="$root/dist/vaneo2.gau"
bench draw "$g" "$out/homing_off.png" --scale 4 Latitude=0
bench draw "$g" "$out/homing_at_home.png" --scale 4 Latitude=0 click=31,31 Heading=0
# Home 42 minutes north, the aircraft heading 030: home is off to the left.
bench draw "$g" "$out/homing_42nm.png" --scale 4 Latitude=77800 click=31,31 Latitude=0 Heading=30
# Home 6 minutes east, heading 200: behind, to the left.
bench draw "$g" "$out/homing_6nm.png" --scale 4 Longitude=78187493530 click=31,31 Longitude=0 Heading=200
bench draw "$g" "$out/homing_999.png" --scale 4 Latitude=2222611 click=31,31 Latitude=0 Heading=135
# The example panel of readme.txt, the gauges where it places them.
bench panel "$root/examples/panel/panel.cfg" --gauges "$root/dist" draw "$out/panel.png"
# ImageMagick 7 calls itself magick; 6, as Debian has it, convert.
convert=$(command -v magick || command -v convert) || { echo "previews: ImageMagick is not installed" >&2; exit 1; }
for scenario in oil_sweep homing_flight; do
  module="$g"; [ "$scenario" = oil_sweep ] && module="$root/dist/Sumpmeter1.dll"
  mkdir -p "$out/$scenario"
  bench scenario "$module" "$root/scenarios/$scenario.txt" "$out/$scenario" --scale 2
  cp "$out/$scenario/sheet.png" "$out/${scenario}_sheet.png"
  # The frames as an animation that loops, at the scenario's frame rate.
  "$convert" -delay "1x$(cat "$out/$scenario/fps.txt")" -loop 0 "$out/$scenario"/frame_*.png \
    "$out/$scenario.gif"
done
touch "$stamp"
