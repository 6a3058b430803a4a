#!/usr/bin/env bash
# Starting a Wine session tells a slow boot from a stuck one: a boot whose
# processes get the processor only now and then (a busy machine) is waited
# for, however long it takes; one whose processes do nothing at all is
# started again, and after the last attempt the start fails with a message
# that says what to do. Both are made here by stopping the session's
# processes (SIGSTOP), in a prefix of this test's own: the slow one eight
# parts of the time in nine for four times as long as a boot takes here
# unhindered (measured first, the faster of two: Wine run natively boots
# several times faster than under QEMU), so that it takes at least twice
# as long; the stuck one
# for good, its server stopped before the boot's first program starts (so
# that no busy machine lets a quick boot slip past).
#   wine_boot.sh ROOT PREFIX
set -uo pipefail
root=$1
export WINEPREFIX=$2 WINE_BOOT_ATTEMPTS=2
source "$root/scripts/wine-env.sh"
# The stall limit leaves room for a few holds and runs in which the boot
# only waits (a boot has its idle moments: a run of half a second may use
# no processor tick at all), as many times over as the machine is loaded:
# beside other work, the boot's processes get so little of their half
# second in nine that none of them may run at all for a while.
export WINE_BOOT_STALL=$((15 * $(load_factor)))
source "$root/tests/wine_processes.sh"
session="$root/scripts/wine-session.sh"
work=$(mktemp -d)
failed=0 passed=0
fail() { echo "FAILED: $*"; failed=$((failed + 1)); }

# Holds every process of the session stopped (those that start meanwhile
# too) for HELD milliseconds, then lets them run for RUN, over and over,
# for FOR seconds or until $work/release appears: the share of the
# processor a boot gets on a machine loaded several times over, all its
# processes alike, so that no one of them waits on another that runs.
ms() { local t=${EPOCHREALTIME/./}; echo $((t / 1000)); }
throttle() {  # throttle HELD RUN FOR
  local until end=$(($(ms) + $3 * 1000)) pids
  while [ ! -e "$work/release" ] && [ "$(ms)" -lt $end ]; do
    until=$(($(ms) + $1))
    while [ "$(ms)" -lt $until ] && [ ! -e "$work/release" ]; do
      pids=$(wine_pids)
      [ -n "$pids" ] && kill -STOP $pids 2>/dev/null
      sleep 0.05
    done
    kill -CONT $(wine_pids) 2>/dev/null
    sleep "${2}e-3"  # milliseconds
  done
  kill -CONT $(wine_pids) 2>/dev/null
}
start_throttled() {  # start_throttled HELD RUN FOR: the start's exit status
  rm -f "$work/release"
  throttle "$1" "$2" "$3" &
  local throttler=$!
  # In a session of its own: a stopped process whose group is orphaned
  # gets SIGHUP from the kernel, a signal no busy machine sends.
  setsid -w bash "$session" start 2>"$work/err"
  local status=$?
  touch "$work/release"
  wait $throttler
  return $status
}

bash "$session" make || { echo "FAILED: no Wine prefix to begin with"; exit 1; }
bash "$session" stop  # a session left by an earlier run

# Unhindered, as the machine runs it now: the faster of two boots (now and
# then one waits many seconds on a Wine service that is slow to start,
# which would make the slowed boot below look no slower).
quiet=
for try in 1 2; do
  start=$(ms)
  bash "$session" start 2>"$work/err" || fail "an unhindered boot failed: $(cat "$work/err")"
  took=$(($(ms) - start))
  [ -z "$quiet" ] || [ $took -lt $quiet ] && quiet=$took
  bash "$session" stop
done

# Slow: run a twentieth of an unhindered boot (a tenth to half a second),
# held eight times as long, for four unhindered boots' time.
run=$((quiet / 20))
[ $run -lt 100 ] && run=100
[ $run -gt 500 ] && run=500
start=$(ms)
if start_throttled $((8 * run)) $run $(((4 * quiet + 999) / 1000)); then
  passed=$((passed + 1))
else
  fail "a slow boot was given up: $(cat "$work/err")"
fi
grep -q "again" "$work/err" && fail "a slow boot was started again: $(cat "$work/err")"
took=$(($(ms) - start))
echo "boot: $quiet ms unhindered, $took ms slowed"
[ $took -ge $((2 * quiet)) ] ||
  fail "the slowed boot took $took ms, not twice the $quiet ms of an unhindered one: the test proves nothing"
bash "$session" stop

# Stuck: each attempt's boot meets a server stopped before its program
# starts (the session's start has just started the server), through a
# `wine` first in PATH that stops it and then runs Wine. Two attempts, then
# a message and a failed start.
mkdir "$work/stuck"
cat >"$work/stuck/wine" <<EOF
#!/usr/bin/env bash
source "$root/tests/wine_processes.sh"
until [ -n "\$(server_pids)" ]; do sleep 0.1; done
kill -STOP \$(server_pids)
PATH=${PATH@Q} exec wine "\$@"
EOF
chmod +x "$work/stuck/wine"
# A stuck boot makes no progress at all: a few seconds tell.
if WINE_BOOT_STALL=$((4 * $(load_factor))) PATH="$work/stuck:$PATH" bash "$session" start 2>"$work/err"; then
  fail "a stuck boot was reported as started"
elif ! grep -q "Wine would not start in $WINEPREFIX" "$work/err" ||
     ! grep -q "wineserver -k" "$work/err" || [ "$(grep -c "no progress" "$work/err")" -ne 2 ] ||
     ! grep -q "starting Wine again (attempt 2 of 2)" "$work/err"; then
  fail "a stuck boot was not started again once, then given up saying what to do: $(cat "$work/err")"
else
  passed=$((passed + 1))
fi
[ -z "$(wine_pids)" ] && passed=$((passed + 1)) || fail "the stuck session's processes are left: $(wine_pids)"
rm -rf "$work"
echo "$passed passed, $failed failed"
[ $failed -eq 0 ]
