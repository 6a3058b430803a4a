#!/usr/bin/env bash
# A scenario within the bench's limits runs to its end, however many frames
# it draws and however large: the parser's most steps (1000) at scale 2, and
# the largest scale (32), each frame written whole and the contact sheet
# made of thumbnails. One past the most frames a scenario may draw is
# refused before any is drawn; the most itself is taken (that run is
# stopped after the check by an output folder Windows cannot make).
#   scenario_limits.sh RUNNER BENCH OIL_MODULE HOMING_MODULE
set -uo pipefail
runner=$1 bench=$2 oil=$3 homing=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
passed=0 failed=0
verdict() {  # verdict OK WHAT
  if [ "$1" = 0 ]; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "FAILED: $2"; fi
}
png_size() {  # width x height, from the PNG's header
  od -An -tu1 -j16 -N8 "$1" 2>/dev/null | awk '{ print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4 " x " $5 * 16777216 + $6 * 65536 + $7 * 256 + $8 }'
}

printf 'set Heading 0\nadvance 1000 Heading=359\n' >"$work/most_steps.txt"
printf 'set LubePressure 0\nadvance 8 LubePressure=16384\n' >"$work/largest_scale.txt"
for i in $(seq 10); do echo "advance 1000 Heading=$i"; done >"$work/most_frames.txt"
{ cat "$work/most_frames.txt"; echo "draw one too many"; } >"$work/too_many_frames.txt"

# The four runs two at a time, each a Wine process or two.
run() {  # run NAME MODULE SCENARIO OUT_DIR [OPTIONS]: NAME.out and NAME.status
  local name=$1
  shift
  "$runner" "$bench" scenario "$@" >"$work/$name.out" 2>&1
  echo $? >"$work/$name.status"
}
run steps "$homing" "$work/most_steps.txt" "$work/steps" --scale 2 &
run scale "$oil" "$work/largest_scale.txt" "$work/scale" --scale 32 &
wait
run most "$homing" "$work/most_frames.txt" "$work/no*folder" &
run too_many "$homing" "$work/too_many_frames.txt" "$work/too_many" &
wait
steps_status=$(cat "$work/steps.status") scale_status=$(cat "$work/scale.status")

# 1000 frames of 126 x 126, named so that they sort in order; the sheet's
# places 126 pixels a side, 6 a row, 16 pixels of label and 8 between.
frames=$(ls "$work/steps" | grep -c '^frame_.*\.png$')
verdict "$([ "$steps_status" = 0 ] && grep -q "no faults" "$work/steps.out" && echo 0)" \
  "1000 steps at scale 2 ran to the end (status $steps_status): $(tail -n 3 "$work/steps.out")"
verdict "$([ "$frames" = 1000 ] && [ "$(ls "$work/steps" | grep '^frame_' | head -n 1)" = frame_0001.png ] &&
          [ "$(ls "$work/steps" | grep '^frame_' | tail -n 1)" = frame_1000.png ] && echo 0)" \
  "1000 frames from frame_0001.png to frame_1000.png ($frames: $(ls "$work/steps" | grep '^frame_' | sed -n '1p;$p' | tr '\n' ' '))"
verdict "$([ "$(png_size "$work/steps/frame_1000.png")" = "126 x 126" ] && echo 0)" \
  "the last frame is 126 x 126, not $(png_size "$work/steps/frame_1000.png")"
verdict "$([ "$(png_size "$work/steps/sheet.png")" = "812 x 25058" ] && echo 0)" \
  "the sheet of 1000 frames is 812 x 25058 (167 rows), not $(png_size "$work/steps/sheet.png")"

# 8 frames of 3232 x 3232; on the sheet each is 202 pixels a side (the
# largest whole scale within 256).
verdict "$([ "$scale_status" = 0 ] && grep -q "no faults" "$work/scale.out" && echo 0)" \
  "8 frames at scale 32 ran to the end (status $scale_status): $(tail -n 3 "$work/scale.out")"
verdict "$([ "$(ls "$work/scale" | grep -c '^frame_')" = 8 ] && [ "$(png_size "$work/scale/frame_008.png")" = "3232 x 3232" ] && echo 0)" \
  "8 frames, the last 3232 x 3232, not $(png_size "$work/scale/frame_008.png")"
verdict "$([ "$(png_size "$work/scale/sheet.png")" = "1268 x 460" ] && echo 0)" \
  "the sheet of 8 frames at scale 32 is 1268 x 460, not $(png_size "$work/scale/sheet.png")"

# 10,000 frames pass the check; 10,001 do not, and nothing is written.
status=$(cat "$work/most.status")
verdict "$([ $status = 2 ] && grep -q "^error: cannot make the folder $work/no\*folder" "$work/most.out" && echo 0)" \
  "10000 frames are taken (status $status): $(cat "$work/most.out")"
status=$(cat "$work/too_many.status")
verdict "$([ $status = 2 ] && [ ! -e "$work/too_many" ] &&
          grep -q "^error: $work/too_many_frames.txt:11: the scenario draws more than 10000 frames" "$work/too_many.out" && echo 0)" \
  "10001 frames are refused at line 11 before any is drawn (status $status): $(cat "$work/too_many.out")"

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
