#!/usr/bin/env bash
# Copies of a module that a run could not remove (its supervisor was ended
# from outside) are removed by the next run, once their owner no longer
# runs: the copy's name holds the owner's process id and start time, as
# Wine gives a freed id to a later process. A copy named by a process id
# with another start time is an orphan all the same.
#   stale_copies.sh ROOT BENCH MODULE
set -uo pipefail
root=$1 bench=$2 module=$3
source "$root/scripts/wine-env.sh"
temp=$(find "$WINEPREFIX/drive_c/users" -mindepth 2 -maxdepth 2 -type d -name Temp ! -path '*/Public/*' | head -1)
[ -d "$temp" ] || { echo "FAILED: no Temp folder under $WINEPREFIX/drive_c/users"; exit 1; }
orphans=("$temp/bench-check-4-0000000000000001-1.dll" "$temp/bench-view-8-01d0000000000000-2-vaneo2.gau")
for f in "${orphans[@]}"; do cp "$module" "$f"; done
"$root/scripts/wine-run.sh" "$bench" dump "$module" >/dev/null 2>&1
failed=0
for f in "${orphans[@]}"; do
  if [ -e "$f" ]; then echo "FAILED: an orphaned copy stayed: $f"; failed=$((failed + 1)); rm -f "$f"; fi
done
echo "$(( ${#orphans[@]} - failed )) passed, $failed failed"
[ "$failed" -eq 0 ]
