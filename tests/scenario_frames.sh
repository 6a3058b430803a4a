#!/usr/bin/env bash
# A scenario run writes a clean set of frames: a short run into the folder
# of a longer one leaves only its own (an animation of the folder would
# otherwise jump back to the old frames).
#   scenario_frames.sh RUNNER BENCH OIL_MODULE LONG_SCENARIO SHORT_SCENARIO
set -uo pipefail
runner=$1 bench=$2 oil=$3 long=$4 short=$5
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
"$runner" "$bench" scenario "$oil" "$long" "$out" >/dev/null || { echo "FAILED: the long run"; exit 1; }
before=$(ls "$out"/frame_*.png | wc -l)
"$runner" "$bench" scenario "$oil" "$short" "$out" >/dev/null || { echo "FAILED: the short run"; exit 1; }
after=$(ls "$out"/frame_*.png | wc -l)
if [ "$before" -gt 2 ] && [ "$after" -eq 2 ]; then
  echo "1 passed, 0 failed"
else
  echo "FAILED: $before frames, then $after after a run of 2"
  echo "0 passed, 1 failed"
  exit 1
fi
