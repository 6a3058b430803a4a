#!/usr/bin/env bash
# What the emulator writes as a Wine process dies ("qemu: uncaught target
# signal 11 ...") never reaches what scripts/wine-run.sh passes on, into a
# file as in CI: neither from a helper that dies while the program runs nor
# from one that dies just after it has ended. The program's own lines on
# both streams, the last without its newline, and its exit status come
# through as they were. Where Wine runs without QEMU nothing says it: skipped.
#   emulator_noise.sh ROOT DYING_HELPER
set -uo pipefail
root=$1 helper=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mark="emulator-noise-$$-$RANDOM"  # in the command line of every process of a run
helpers_gone() {  # within half a minute
  for _ in $(seq 300); do
    pgrep -f -- "$mark" >/dev/null || return 0
    sleep 0.1
  done
  return 1
}

"$root/scripts/wine-run.sh" "$helper" "$mark" >"$work/out" 2>"$work/err"
status=$?
helpers_gone
# The same without wine-run.sh: the emulator's two lines are there.
(source "$root/scripts/wine-env.sh" && wine "$helper" "$mark" >"$work/raw.out" 2>"$work/raw.err")
helpers_gone
said=$(grep -o 'qemu: uncaught target signal 11 (' "$work/raw.err" | wc -l)  # the second may end our last line
if [ "$said" = 0 ] && ! grep -qx enabled /proc/sys/fs/binfmt_misc/qemu-i386 2>/dev/null; then
  echo "skipped: Wine does not run under QEMU here, which would say so"
  exit 77
fi

passed=0 failed=0
verdict() {  # verdict PASSED WHAT
  if [ "$1" = yes ]; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "FAILED: $2"; fi
}
printf 'our output 1\nour output 2, after the helper died\n' >"$work/want.out"
printf 'our error 1\nnote: a line of ours that names qemu: uncaught target signal 11 stays\nour last error, no newline' \
  >"$work/want.err"
verdict "$([ "$said" = 2 ] && echo yes)" "the helpers died from signal 11 with the emulator's line, $said of 2:
$(cat "$work/raw.err")"
verdict "$([ "$status" = 3 ] && echo yes)" "wine-run.sh gave the program's exit status 3, not $status"
verdict "$(tr -d '\r' <"$work/out" | cmp -s - "$work/want.out" && echo yes)" "standard output as the program wrote it:
$(cat -A "$work/out")"
verdict "$(tr -d '\r' <"$work/err" | cmp -s - "$work/want.err" && echo yes)" "standard error as the program wrote it, and no more:
$(cat -A "$work/err")"
echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
