#!/usr/bin/env bash
# A user's work in the project's own Wine prefix goes on while the tests
# run: a `bench check` started there before the first test is still at work
# after the last, in the same Wine session, cut off by nothing the tests did.
#   user_work.sh start STATE_DIR BENCH MODULE   before every other test
#   user_work.sh end STATE_DIR                  after every other test
#   user_work.sh watch STATE_DIR CTEST START  (started by start)
# The check runs in the user's own prefix (the WINEPREFIX scripts/test.sh
# or CTest was started with, else the one a user gets), at the lowest
# priority, with time enough to outlast any run. The end stops the check,
# and the session too if this test started it: a user's session is theirs.
# Nothing of it outlives the CTest run: a watchdog started with it does
# the end's stopping when the run ends without its end (Ctrl-C,
# --stop-on-failure).
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
action=$1 state=$2
export WINEPREFIX=${TESTS_USER_PREFIX:-${WINEPREFIX:-}}
[ -n "$WINEPREFIX" ] || unset WINEPREFIX
source "$here/../scripts/wine-env.sh"
source "$here/wine_processes.sh"

# Stops the check, and the session if this test started it and nobody else
# has come to use it since (another checkout's tests, say): Wine's
# services aside.
stop_work() {
  local pids
  pids=$(check_pids)
  [ -n "$pids" ] && kill -9 $pids
  sleep 1
  if [ -f "$state/ours" ] && [ -z "$(other_programs)" ]; then
    bash "$here/../scripts/wine-session.sh" stop
  fi
  rm -f "$state/ours"
}

other_programs() {  # programs of the prefix's session other than Wine's own
  local pid
  for pid in $(wine_pids); do
    case "$(cat "/proc/$pid/comm" 2>/dev/null)" in
      wineserver*|services.exe|winedevice.exe|plugplay.exe|svchost.exe|explorer.exe|rpcss.exe|conhost.exe|winedbg*) ;;
      *) echo "$pid" ;;
    esac
  done
}

# Every process of the check, the worker the bench starts included: Wine
# starts that one outside the check's process group, so they are found by a
# mark in their environment, which a Windows child inherits.
mark="BENCH_USER_WORK=$state"
check_pids() {
  local pid
  for pid in $(ps -eo pid=,comm= | awk '$2 ~ /\.exe$|^wine|^bash/ { print $1 }'); do
    grep -qzx "$mark" "/proc/$pid/environ" 2>/dev/null && echo "$pid"
  done
}

case $action in
  start)
    bench=$3 module=$4
    pids=$(check_pids)  # of a run that ended before its end
    [ -n "$pids" ] && kill -9 $pids
    rm -rf "$state" && mkdir -p "$state"
    status=0
    bash "$here/../scripts/wine-session.sh" own || status=$?
    case $status in
      0) touch "$state/ours" ;;
      3) ;;
      *) echo "FAILED: no Wine session in $WINEPREFIX"; exit 1 ;;
    esac
    server_pids >"$state/server"
    # Its own process group, so that the end can stop all of it, and no
    # descriptor of CTest's: the test ends while the check goes on.
    export "$mark"
    setsid nice -n 19 "$here/../scripts/wine-run.sh" "$bench" check "$module" --seconds 3600 --timeout 3600 \
      </dev/null >"$state/check.log" 2>&1 &
    echo $! >"$state/check"
    # The watchdog: CTest is this test's parent.
    setsid bash "$0" watch "$state" "$PPID" "$(started $PPID)" </dev/null >/dev/null 2>&1 &
    echo "1 passed, 0 failed"
    ;;
  watch)
    ctest=$3 since=$4 check=$(cat "$state/check")
    # Until the end has done its work, or the run has ended without it.
    while { kill -0 "$check" 2>/dev/null || [ -f "$state/ours" ]; } && [ "$(started "$ctest")" = "$since" ]; do
      sleep 2
    done
    [ "$(started "$ctest")" = "$since" ] || stop_work
    ;;
  end)
    check=$(cat "$state/check") failed=0
    if ! kill -0 "$check" 2>/dev/null; then
      echo "FAILED: the user's bench check ended during the tests:"; cat "$state/check.log"
      failed=1
    elif [ "$(server_pids)" != "$(cat "$state/server")" ]; then
      echo "FAILED: the user's Wine session was stopped or replaced (server $(cat "$state/server"), now $(server_pids))"
      failed=1
    elif grep -qE "^(fault|error|verdict|FAULTS)" "$state/check.log"; then
      echo "FAILED: the user's bench check did not go on as it should:"; cat "$state/check.log"
      failed=1
    fi
    stop_work
    echo "$((1 - failed)) passed, $failed failed"
    exit $failed
    ;;
esac
