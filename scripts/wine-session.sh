#!/usr/bin/env bash
# Starts (or stops) one Wine session for many Win32 programs: a persistent
# wineserver with Wine's own services already up. Without it every program
# would boot the session again, and the services it starts would hold the
# program's output pipes open after it ends. Starting is a no-op when the
# session is up, and callers that start at the same moment wait for the one
# that boots it: otherwise a program could run before the services are up
# and start them itself, with its own output pipes. A session belongs to
# one prefix ($WINEPREFIX): stopping it leaves every other prefix's alone.
#
#   wine-session.sh start   start one if none is up (and make the prefix
#                           if it is new); exit status 0 when it is up
#   wine-session.sh own     the same, but exit status 0 only when this call
#                           started it, 3 when it was up already, so the
#                           caller may stop it later and leaves alone a
#                           session someone else uses (an open `bench view`
#                           window, say)
#   wine-session.sh stop    stop the session, whoever started it
#   wine-session.sh make    only make the prefix, if it is new
# Any other exit status: Wine would not start, and the message says why.
#
# Wine reads the screen's size once, as the session boots, from the display
# it boots on (1024 x 768 with none), and gives every program of the
# session that size, its windows held within it. So a caller with a
# display (DISPLAY, from WINE_DISPLAY) gets a session booted on that
# display: one that is up for another display, or for none, is stopped and
# booted again when no program is at work in it; one that is at work is
# left alone, and the caller is told.
here=${0%/*}; [ "$here" = "$0" ] && here=.
source "$here/wine-env.sh"
# A boot whose processes have used no processor time for this long is
# stuck; one that goes on using it is waited for, however slow the machine.
stall_seconds=${WINE_BOOT_STALL:-120}
attempts=${WINE_BOOT_ATTEMPTS:-3}
# A session's start in a made prefix, on a quiet machine, at most.
start_seconds=${WINE_BOOT_MOST:-180}

# The server and Wine's services outlive this script: they must not keep
# any of its descriptors, or a reader of a pipe the caller holds (a
# process substitution, a pipe to tee) would never see the end.
close_inherited() {
  local fd
  for fd in $(ls /proc/$BASHPID/fd); do
    [ "$fd" -gt 2 ] && eval "exec $fd>&-"
  done
  return 0
}

# The processes of this prefix's session: Wine's own programs (natively,
# or under QEMU where the kernel runs no 32-bit code), which Wine names
# after their .exe or wine*, that carry this WINEPREFIX in their
# environment, the server and the services included. Read with the
# shell's own reads: a program started for each process at each look
# would itself load a busy machine.
in_list() {  # in_list FILE WORD: FILE (NUL-separated) holds WORD
  local entries entry
  mapfile -d '' entries 2>/dev/null <"$1" || return 1
  for entry in "${entries[@]}"; do [ "$entry" = "$2" ] && return 0; done
  return 1
}
session_pids() {
  local dir comm args
  for dir in /proc/[0-9]*; do
    { read -r comm <"$dir/comm"; } 2>/dev/null || continue
    case $comm in *.exe | wine*) ;; *) continue ;; esac
    # Wine's or QEMU's program (Wine may show a Windows program by its
    # Windows path), not a script named wine*.
    { mapfile -d '' -n 1 args <"$dir/cmdline"; } 2>/dev/null || continue
    case ${args[0]-} in */wine* | */qemu-i386* | [A-Za-z]:\\*) ;; *) continue ;; esac
    in_list "$dir/environ" "WINEPREFIX=$WINEPREFIX" && echo "${dir#/proc/}"
  done
}

# The display the session was booted on: "PID DISPLAY", the server's pid
# first, so that a note left by a session that has ended (killed from
# outside, say) is never taken for a new one's.
display_note=$WINEPREFIX.session-display
server_pid() {
  local pid comm
  for pid in $(session_pids); do
    { read -r comm <"/proc/$pid/comm"; } 2>/dev/null || continue
    case $comm in wineserver*) echo "$pid"; return ;; esac
  done
}
note_display() { echo "$(server_pid) ${DISPLAY:-}" >"$display_note"; }
booted_on() {  # where the session up was booted, in words
  local pid= display=
  { read -r pid display <"$display_note"; } 2>/dev/null
  if [ -z "$pid" ] || [ "$pid" != "$(server_pid)" ]; then
    echo "outside these scripts"
  elif [ -z "$display" ]; then
    echo "with no display"
  else
    echo "on display $display"
  fi
}
# A program at work in the session: any process of it but the server,
# Wine's own services and what a program that has ended may leave for a
# moment (its console, a debugger).
session_at_work() {
  local pid comm
  for pid in $(session_pids); do
    { read -r comm <"/proc/$pid/comm"; } 2>/dev/null || continue
    case $comm in
      wineserver* | services.exe | plugplay.exe | svchost.exe | winedevice.exe | rpcss.exe | explorer.exe | \
        conhost.exe | winedbg*) ;;
      *) return 0 ;;
    esac
  done
  return 1
}

# What the session is doing: each process's processor time so far (clock
# ticks), the server's included. It stays the same only while none of them
# runs, starts or ends.
session_state() {
  local pid stat fields
  for pid in $(session_pids); do
    { read -r stat <"/proc/$pid/stat"; } 2>/dev/null || continue
    read -ra fields <<<"${stat##*) }"  # after the command name, which may hold spaces
    echo -n "$pid:$((fields[11] + fields[12])) "
  done
}

# Ends the session: the server is asked to stop, and what no longer
# answers is killed.
end_session() {
  timeout 10 wineserver -k >/dev/null 2>&1 9>&-
  local pids
  pids=$(session_pids)
  [ -n "$pids" ] && kill -9 $pids 2>/dev/null
  timeout 10 wineserver -w >/dev/null 2>&1 9>&-
  return 0
}

# Whether a child is still running: one that has ended stays until it is
# waited for, and kill -0 counts it.
running() {
  local stat
  { read -r stat <"/proc/$1/stat"; } 2>/dev/null || return 1
  stat=${stat##*) }
  [ "${stat:0:1}" != Z ]
}

# Runs a Wine command to its end, within MOST seconds on a quiet machine
# (as many times more as the machine is loaded over: a busy machine slows
# a boot, a hung one never ends): 0 when it ended well, 1 when it failed,
# stopped making progress or ran out of time (and was ended).
#   watched MOST COMMAND...
watched() {
  local most=$1 factor=1 now
  shift
  "$@" </dev/null >/dev/null 2>&1 9>&- &
  local pid=$! state last= started=$SECONDS busy=$SECONDS
  while running $pid; do
    # Two seconds between looks at the session, or until the command ends.
    for _ in $(seq 20); do running $pid && sleep 0.1; done
    state=$(session_state)
    [ "$state" != "$last" ] && last=$state busy=$SECONDS
    now=$(load_factor)
    [ "$now" -gt "$factor" ] && factor=$now
    if [ $((SECONDS - busy)) -ge "$stall_seconds" ] || [ $((SECONDS - started)) -ge $((most * factor)) ]; then
      if [ $((SECONDS - busy)) -ge "$stall_seconds" ]; then
        echo "wine-session: Wine in $WINEPREFIX has made no progress for $((SECONDS - busy)) s" >&2
      else
        echo "wine-session: Wine in $WINEPREFIX is still not up after $((SECONDS - started)) s" >&2
      fi
      kill -9 $pid 2>/dev/null
      wait $pid 2>/dev/null
      return 1
    fi
  done
  wait $pid
}

# A new prefix is made once, so no run meets a first-run dialog. "Courier
# New" is not in Wine: the metric-compatible Liberation Mono stands in.
# A prefix counts as made only once its making has finished: the mark
# .made is written last. One whose making was cut short (a busy machine, an
# interrupt) lacks some of Windows' registrations, such as the part that
# writes PNG files. Ours (.making, and no .made) is made again from
# nothing; one without either mark, made before these marks or by someone
# else, is not deleted but brought up to date in place (wineboot -u does
# every registration again).
make_prefix() {
  [ -f "$WINEPREFIX/.made" ] && return 0
  local how=-i
  if [ -f "$WINEPREFIX/.making" ]; then
    echo "wine-session: the making of the Wine prefix $WINEPREFIX was cut short; making it again" >&2
    end_session
    rm -rf "$WINEPREFIX"
  elif [ -e "$WINEPREFIX" ]; then
    echo "wine-session: completing the Wine prefix $WINEPREFIX (it has no mark of a finished making)" >&2
    how=-u
  else
    echo "wine-session: making the Wine prefix $WINEPREFIX" >&2
  fi
  # A making that stops making progress (Wine under emulation now and then
  # hangs as it boots, on a busy machine more often) is tried again, as a
  # start is.
  local attempt
  for attempt in $(seq $attempts); do
    mkdir -p "$WINEPREFIX" && touch "$WINEPREFIX/.making" || return 1
    watched 1200 env WINEDLLOVERRIDES="mscoree,mshtml=" wineboot $how &&
      watched 1200 wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v 'Courier New' /d 'Liberation Mono' /f &&
      break
    end_session
    if [ $how = -i ]; then rm -rf "$WINEPREFIX"; else rm -f "$WINEPREFIX/.making"; fi
    if [ "$attempt" -eq "$attempts" ]; then
      echo "wine-session: could not make the Wine prefix $WINEPREFIX ($attempts tries)" >&2
      return 1
    fi
    echo "wine-session: making the Wine prefix $WINEPREFIX again (attempt $((attempt + 1)) of $attempts)" >&2
  done
  # Its services now and then stay on after the boot: a minute, then ended.
  timeout 60 wineserver -w 9>&- || end_session
  touch "$WINEPREFIX/.made" && rm -f "$WINEPREFIX/.making"
}

case "${1-}" in
  make)
    close_inherited
    mkdir -p "$(dirname "$WINEPREFIX")"
    exec 9>>"$WINEPREFIX.session-lock"
    flock 9
    make_prefix
    ;;
  start|own)
    close_inherited
    mkdir -p "$(dirname "$WINEPREFIX")"
    # The lock (fd 9) is this script's alone: nothing it starts keeps it.
    exec 9>>"$WINEPREFIX.session-lock"
    flock 9
    make_prefix || exit 1
    # A server already up: nothing to do, unless it was booted on another
    # display than the caller's.
    if ! wineserver -p </dev/null >/dev/null 2>&1 9>&-; then
      booted=$(booted_on)
      if [ -z "${DISPLAY:-}" ] || [ "$booted" = "on display $DISPLAY" ]; then
        [ "$1" = own ] && exit 3
        exit 0
      fi
      if session_at_work; then
        cat >&2 <<EOF
wine-session: the Wine session in $WINEPREFIX was booted $booted, and a program
  is at work in it: a window on $DISPLAY gets the screen size Wine read then. Once
  its programs have ended, the next run boots the session on $DISPLAY (or stop it:
  WINEPREFIX=$WINEPREFIX bash $0 stop).
EOF
        [ "$1" = own ] && exit 3
        exit 0
      fi
      echo "wine-session: the Wine session in $WINEPREFIX was booted $booted; booting it on $DISPLAY" >&2
      end_session
      timeout -s KILL 60 wineserver -p </dev/null >/dev/null 2>&1 9>&- || true
    fi
    for attempt in $(seq $attempts); do
      # A boot in a made prefix takes seconds, a minute on a busy machine:
      # one still not up after three (and as many times more as the
      # machine is loaded over) has hung (a wineboot.exe that waits for
      # ever while Wine's services tick now and then), and is started
      # again.
      watched "$start_seconds" wine cmd /c exit && note_display && exit 0
      end_session
      [ "$attempt" -lt $attempts ] && echo "wine-session: starting Wine again (attempt $((attempt + 1)) of $attempts)" >&2
      timeout -s KILL 60 wineserver -p </dev/null >/dev/null 2>&1 9>&- || true
    done
    end_session
    cat >&2 <<EOF
wine-session: Wine would not start in $WINEPREFIX ($attempts boots failed or stopped
  making progress). Stop whatever Wine left running there with
    WINEPREFIX=$WINEPREFIX wineserver -k
  and try again; if it still will not start, delete $WINEPREFIX (it is
  made afresh on the next run).
EOF
    exit 1
    ;;
  stop)
    # Until it has ended: a start right after must not take a server on
    # its way out for one that is up.
    end_session
    ;;
  *)
    echo "usage: wine-session.sh start | own | stop | make (see the top of $0)" >&2
    exit 2
    ;;
esac
