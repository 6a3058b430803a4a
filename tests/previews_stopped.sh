#!/usr/bin/env bash
# Ctrl-C stops scripts/previews.sh (and so scripts/build.sh): INT to the
# script while it draws ends it, by that signal, before the drawings it
# would have done next, and leaves no drawing running. The script runs in a
# copy of the tree's top (links to the real scripts and built files), so
# the real dist/preview/ is not touched.
#   previews_stopped.sh ROOT
set -uo pipefail
root=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/scripts" "$work/dist"
for f in "$root"/scripts/*; do ln -s "$f" "$work/scripts/"; done
for f in bench.exe Sumpmeter1.dll vaneo2.gau; do ln -s "$root/dist/$f" "$work/dist/"; done
ln -s "$root/scenarios" "$root/examples" "$work/"
# As at a terminal: INT not ignored, as a job started with & would have it.
env --default-signal=INT bash "$work/scripts/previews.sh" >"$work/log" 2>&1 &
script=$!
# Mid-run: the second drawing under way (the script waits for it).
while kill -0 $script 2>/dev/null && ! pgrep -f "$work/dist/preview/oil_40psi.png" >/dev/null; do sleep 0.2; done
kill -INT $script
wait $script
status=$?
failed=0
[ $status -eq 130 ] || { echo "FAILED: previews.sh ended with status $status after INT, not 130 (killed by it)"; failed=1; }
# The drawings it would have done after: none (the last ones, the panel's
# and the scenarios', and its mark of a finished run).
for late in homing_999.png panel.png oil_sweep_sheet.png .drawn; do
  [ -e "$work/dist/preview/$late" ] && { echo "FAILED: previews.sh went on to draw $late after INT"; failed=1; }
done
# No drawing of it left running.
sleep 1
left=$(pgrep -f "$work/" | grep -vx $$)
[ -z "$left" ] || { echo "FAILED: left running: $(ps -o args= -p $left)"; failed=1; }
[ $failed -eq 0 ] || sed 's/^/  log: /' "$work/log"
echo "$((1 - failed)) passed, $failed failed"
exit $failed
