#!/usr/bin/env bash
# Starting a Wine session tells a slow boot from a stuck one: a boot whose
# processes get the processor only now and then (a busy machine) is waited
# for, however long it takes; one whose processes do nothing at all is
# started again, and after the last attempt the start fails with a message
# that says what to do. Both are made here by stopping the session's
# server (SIGSTOP), in a prefix of this test's own: the slow one part of
# the time, the stuck one for good, stopped before the boot's first
# program starts (so that no busy machine lets a quick boot slip past).
#   wine_boot.sh ROOT PREFIX
set -uo pipefail
root=$1
export WINEPREFIX=$2 WINE_BOOT_ATTEMPTS=2
source "$root/scripts/wine-env.sh"
# The stall limit leaves room for a hold and a run that gets no processor
# (two holds of 5 s back to back, as a slow boot may meet), as many times
# over as the machine is loaded: beside other work, the boot's processes
# get so little of their second in six that none of them may run at all
# for 20 s.
export WINE_BOOT_STALL=$((15 * $(load_factor)))
source "$root/tests/wine_processes.sh"
session="$root/scripts/wine-session.sh"
work=$(mktemp -d)
failed=0 passed=0
fail() { echo "FAILED: $*"; failed=$((failed + 1)); }

programs_up() {  # a program of the session other than the server is running
  local pid
  for pid in $(wine_pids); do
    case "$(cat "/proc/$pid/comm" 2>/dev/null)" in wineserver*) ;; *) return 0 ;; esac
  done
  return 1
}
# Holds the session's server stopped for HELD seconds whenever a program of
# the session is running (a server being started is left to start), then
# lets it run for RUN seconds, over and over, until $work/release appears.
throttle() {  # throttle HELD RUN
  local until
  while [ ! -e "$work/release" ]; do
    until=$(($(date +%s) + $1))
    while [ "$(date +%s)" -lt $until ] && [ ! -e "$work/release" ]; do
      programs_up && kill -STOP $(server_pids) 2>/dev/null
      sleep 0.1
    done
    kill -CONT $(server_pids) 2>/dev/null
    sleep "$2"
  done
  kill -CONT $(server_pids) 2>/dev/null
}
start_throttled() {  # start_throttled HELD RUN: the start's exit status
  rm -f "$work/release"
  throttle "$1" "$2" &
  local throttler=$!
  bash "$session" start 2>"$work/err"
  local status=$?
  touch "$work/release"
  wait $throttler
  return $status
}

bash "$session" make || { echo "FAILED: no Wine prefix to begin with"; exit 1; }
bash "$session" stop  # a session left by an earlier run

# Slow: held 5 s of every 6, which the old fixed limit did not survive.
start=$(date +%s)
if start_throttled 5 1; then
  passed=$((passed + 1))
else
  fail "a slow boot was given up: $(cat "$work/err")"
fi
grep -q "again" "$work/err" && fail "a slow boot was started again: $(cat "$work/err")"
echo "slow boot: $(($(date +%s) - start)) s"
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
