#!/usr/bin/env bash
# A user's work in the project's own Wine prefix goes on while the tests
# run: a `bench check` started there before the first test is still at work
# after the last, in the same Wine session, cut off by nothing the tests did.
#   user_work.sh start STATE_DIR BENCH MODULE   before every other test
#   user_work.sh end STATE_DIR                  after every other test
# The check runs in the prefix a user gets (WINEPREFIX unset), at the lowest
# priority, with time enough to outlast any run. The end stops the check,
# and the session too if this test started it: a user's session is theirs.
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
action=$1 state=$2
unset WINEPREFIX
source "$here/../scripts/wine-env.sh"

server_pid() {  # the process id of this prefix's wineserver, if one runs
  local pid
  for pid in $(pgrep -x 'wineserver|wineserver64|wineserver32'); do
    grep -qzx "WINEPREFIX=$WINEPREFIX" "/proc/$pid/environ" 2>/dev/null && echo "$pid" && return
  done
}

case $action in
  start)
    bench=$3 module=$4
    rm -rf "$state" && mkdir -p "$state"
    status=0
    bash "$here/../scripts/wine-session.sh" own || status=$?
    case $status in
      0) touch "$state/ours" ;;
      3) ;;
      *) echo "FAILED: no Wine session in $WINEPREFIX"; exit 1 ;;
    esac
    server_pid >"$state/server"
    # Its own process group, so that the end can stop all of it, and no
    # descriptor of CTest's: the test ends while the check goes on.
    setsid nice -n 19 "$here/../scripts/wine-run.sh" "$bench" check "$module" --seconds 3600 --timeout 3600 \
      </dev/null >"$state/check.log" 2>&1 &
    echo $! >"$state/check"
    echo "1 passed, 0 failed"
    ;;
  end)
    check=$(cat "$state/check") failed=0
    if ! kill -0 "$check" 2>/dev/null; then
      echo "FAILED: the user's bench check ended during the tests:"; cat "$state/check.log"
      failed=1
    elif [ "$(server_pid)" != "$(cat "$state/server")" ]; then
      echo "FAILED: the user's Wine session was stopped or replaced (server $(cat "$state/server"), now $(server_pid))"
      failed=1
    elif ! grep -qE "^(PASS|WARN) fpu" "$state/check.log" || grep -qE "^(fault|error|verdict):" "$state/check.log"; then
      echo "FAILED: the user's bench check is not in its inputs row as it should be:"; cat "$state/check.log"
      failed=1
    fi
    kill -- -"$check" 2>/dev/null
    [ -f "$state/ours" ] && bash "$here/../scripts/wine-session.sh" stop
    echo "$((1 - failed)) passed, $failed failed"
    exit $failed
    ;;
esac
