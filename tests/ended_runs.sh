#!/usr/bin/env bash
# A bench run ended from outside leaves nothing behind: scripts/wine-run.sh
# ended by TERM (as `timeout` and a cancelled CI job send it) or by Ctrl-C
# (INT to the terminal's process group) ends the bench and its worker with
# it, and says nothing of a crash ("Segmentation fault") as it goes. The
# bench killed at the moment it starts its worker (before it returns from
# starting it) leaves no worker behind either.
#   ended_runs.sh ROOT BENCH MODULE
set -uo pipefail
root=$1 bench=$2 module=$3
out=$(mktemp)
trap 'rm -f "$out"' EXIT
failed=0 passed=0
fail() { echo "FAILED: $*"; failed=$((failed + 1)); }

# The run's processes, the worker too (Wine starts it in a process group of
# its own): found by a mark in their environment, which a child inherits.
marked() {
  local pid
  for pid in $(pgrep -x bench.exe); do
    grep -qzx "BENCH_ENDED_RUN=$1" "/proc/$pid/environ" 2>/dev/null && echo "$pid"
  done
}
# Waits until the run's worker is up (a check that would go on for an hour).
worker_up() {
  local until=$((SECONDS + 120))
  while [ $SECONDS -lt $until ]; do
    [ "$(marked "$1" | wc -l)" -ge 2 ] && return 0
    sleep 0.2
  done
  return 1
}
# Whether the run's processes are all gone within a minute.
all_gone() {
  local until=$((SECONDS + 60))
  while [ $SECONDS -lt $until ]; do
    [ -z "$(marked "$1")" ] && return 0
    sleep 0.2
  done
  return 1
}

# Kills the run's bench (the child of wine-run.sh, pid $2) the moment the
# first process of its worker shows, the fork that becomes it; fast enough
# to land while the bench is still starting it, which a shell's loop is not.
kill_at_worker_start() {
  perl -e '
    my ($mark, $bench) = @ARGV;
    my $until = time + 120;
    while (time < $until) {
      opendir(my $d, "/proc") or die;
      for my $pid (grep { /^\d+$/ && $_ != $bench } readdir $d) {
        open(my $e, "<", "/proc/$pid/environ") or next;
        local $/;
        my $env = <$e>;
        next unless defined $env && index("\0$env", "\0BENCH_ENDED_RUN=$mark\0") >= 0;
        open(my $c, "<", "/proc/$pid/comm") or next;
        next unless <$c> =~ /^bench\.exe/;
        kill "KILL", $bench;
        exit 0;
      }
    }
    exit 1;' "$1" "$2"
}

for how in TERM INT KILL; do
  mark="$how-$$"
  # In a process group of its own, as a terminal's foreground job, and
  # taking INT as one does (a shell's background job would ignore it).
  BENCH_ENDED_RUN=$mark perl -e '$SIG{INT} = "DEFAULT"; setpgrp(0, 0); exec @ARGV or die' \
    bash "$root/scripts/wine-run.sh" "$bench" check "$module" --seconds 3600 >"$out" 2>&1 &
  run=$!
  if [ $how = KILL ]; then
    supervisor=
    until=$((SECONDS + 60))
    while [ -z "$supervisor" ] && [ $SECONDS -lt $until ]; do
      supervisor=$(pgrep -P $run -x bench.exe)
      sleep 0.05
    done
    if [ -z "$supervisor" ] || ! kill_at_worker_start "$mark" "$supervisor"; then
      fail "KILL: the bench or its worker never came up: $(cat "$out")"
      kill -KILL -- -$run $(marked "$mark") 2>/dev/null
      wait $run
      continue
    fi
  elif ! worker_up "$mark"; then
    fail "$how: the check's worker never came up: $(cat "$out")"
    kill -KILL $(marked "$mark") 2>/dev/null
    continue
  fi
  case $how in
    TERM) kill -TERM $run ;;
    INT) kill -INT -- -$run ;;
  esac
  until=$((SECONDS + 60))
  while [ $SECONDS -lt $until ] && kill -0 $run 2>/dev/null; do sleep 0.2; done
  if kill -0 $run 2>/dev/null; then
    fail "$how: wine-run.sh did not end within a minute"
    kill -KILL -- -$run $(marked "$mark") 2>/dev/null
    wait $run
    continue
  fi
  wait $run
  status=$?
  if ! all_gone "$mark"; then
    fail "$how: the run's processes outlived it: $(for pid in $(marked "$mark"); do
      echo "$pid, state $(cut -d' ' -f3 "/proc/$pid/stat" 2>/dev/null): $(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null);"
    done)"
    kill -KILL $(marked "$mark") 2>/dev/null
  elif [ $how = KILL ]; then
    passed=$((passed + 1))  # killed: what it says and its status are the kill's
  elif grep -qi "segmentation fault\|core dumped" "$out"; then
    fail "$how: a crash was reported: $(cat "$out")"
  elif [ $status -eq 0 ]; then
    fail "$how: the ended run's exit status is 0"
  else
    passed=$((passed + 1))
  fi
done
echo "$passed passed, $failed failed"
[ $failed -eq 0 ]
