#!/usr/bin/env bash
# bench check on a module whose callback faults at every update: after the
# first fault each row loads a copy of the file from Wine's Temp folder, and
# the copies that faulted stay loaded until the check's process ends. Once
# the check has ended, no copy of the module is left there.
#   check_copies.sh ROOT BENCH MODULE SECONDS (of inputs)
set -uo pipefail
root=$1 bench=$2 module=$3 seconds=$4
source "$root/scripts/wine-env.sh"
# Other checks may run meanwhile: only copies of this very file count, and
# those an earlier run left go first.
copies() {
  find "$WINEPREFIX/drive_c" -name 'bench-check-*' -type f -exec cmp -s "$module" {} \; -print 2>/dev/null
}
copies | while read -r old; do rm -f "$old"; done
out=$("$root/scripts/wine-run.sh" "$bench" check "$module" --seconds "$seconds" 2>&1)
status=$?
failed=0
# The last row runs a copy, which faults too.
if [ $status -ne 1 ] || ! grep -q "^FAIL cost .*fault_null_write.dll+0x" <<<"$out"; then
  echo "FAILED: the check gave status $status, not 1 with the fault named in its last row:"
  echo "$out"
  failed=1
fi
left=$(copies)
if [ -n "$left" ]; then
  echo "FAILED: copies of the module left in the Temp folder:"
  echo "$left"
  failed=1
fi
echo "$((1 - failed)) passed, $failed failed"
[ $failed -eq 0 ]
