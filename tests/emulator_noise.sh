#!/usr/bin/env bash
# What the emulator writes as a Wine process dies ("qemu: uncaught target
# signal 11 ...") never reaches what scripts/wine-run.sh passes on, into a
# file as in CI: neither from a helper that dies while the program runs nor
# from one that dies just after it has ended. The program's own lines on
# both streams, the last without its newline, and its exit status come
# through as they were. The relay that leaves the lines out is also fed
# directly, in pieces, as a busy machine may read them.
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

passed=0 failed=0
verdict() {  # verdict PASSED WHAT
  if [ "$1" = yes ]; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "FAILED: $2"; fi
}

# The relay itself, fed as a busy machine may feed it: a line in two pieces
# with a pause between, a line of ours that QEMU's ends, a line not yet
# ended when the relay is stopped, and a relay held from running while the
# program wrote its last words and ended, the pipe still held open by a
# service, and a relay held from running each time it has read. Each: what
# goes in, what must come out.
source "$root/scripts/wine-env.sh"
death='qemu: uncaught target signal 11 (Segmentation fault) - core dumped'
relay_case() {  # relay_case [--held-reads] [--all] WANT PIECE... (a pause between pieces)
  # STOP: the relay is sent TERM; HELD: it is stopped (SIGSTOP); ENDED: the
  # program has ended and the relay runs again: it must end by itself.
  # --held-reads: the relay is held from running for 0.2 s after every read
  # it makes, with what it read (as a busy machine may hold it), for at
  # most 10 s.
  local all= want piece pid held=
  [ "$1" = --held-reads ] && { held=1; shift; }
  [ "$1" = --all ] && { all=--all; shift; }
  want=$1
  shift
  mkfifo "$work/fifo"
  rm -f "$work/ended"
  if [ -n "$held" ]; then
    timeout -s KILL 10 strace -f -qq -o /dev/null -e trace=read -e inject=read:delay_exit=200000 \
      bash -c 'source "$1/scripts/wine-env.sh"; relay_output "$2" $3' - "$root" "$work/ended" "$all" \
      <"$work/fifo" >"$work/got" &
  else
    relay_output "$work/ended" $all <"$work/fifo" >"$work/got" &
  fi
  pid=$!
  exec 3>"$work/fifo"
  for piece in "$@"; do
    case $piece in
      STOP) kill -TERM $pid; break ;;
      HELD) kill -STOP $pid ;;
      ENDED)
        : >"$work/ended"
        kill -CONT $pid
        for _ in $(seq 100); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
        kill -0 $pid 2>/dev/null && { verdict no "the relay did not end within 10 s of the program"; kill $pid; } ;;
      *) printf '%b' "$piece" >&3 ;;
    esac
    sleep 0.3
  done
  exec 3>&-
  wait $pid
  rm "$work/fifo"
  verdict "$([ "$(cat -A "$work/got")" = "$(printf '%b' "$want" | cat -A)" ] && echo yes)" \
    "the relay ($all), given $(printf '%q ' "$@"), passed on \"$(cat -A "$work/got")\", not \"$(printf '%b' "$want" | cat -A)\""
}
relay_case 'ours\n' "${death:0:20}" "${death:20}\nours\n"
relay_case 'ours\r\nmore\n' 'ours\r\n' 'mo' "re\n$death\n"
relay_case 'ours, then more\n' 'ours, ' "$death\n" 'then more\n'
relay_case 'our last line, no newline' 'our last line, no newline' STOP
relay_case 'wine said\n' 'wine client error:800: write: Bad file descriptor\n' 'wine said\n'
relay_case 'first\nlast words\r\nno newline' 'first\n' HELD 'last ' 'words\r\n' 'no newline' ENDED
relay_case --all "first\n$death\n" 'first\n' HELD "$death\n" ENDED
relay_case --held-reads 'ours\r\nmore\n' 'ours\r' '\nmore\n'
relay_case --held-reads --all 'ours\r\nmore\n' 'ours\r' '\nmore\n'

# A program whose helpers die from signal 11, run by wine-run.sh into files,
# its two relays held from running (as a busy machine may) from before the
# program writes until 2 s after it has ended. The program writes nothing
# until the file go is there, so that it cannot end before it is found,
# however fast the machine runs it.
"$root/scripts/wine-run.sh" "$helper" "$mark" "Z:$work/go" >"$work/out" 2>"$work/err" &
runner=$!
relays= program=
for _ in $(seq $((1200 * $(load_factor)))); do  # a minute at most, quiet: the relays reading, the program's output open
  relays= program=
  for child in $(pgrep -P $runner); do
    case $(readlink "/proc/$child/fd/0") in */out | */err) relays+=" $child"; continue ;; esac
    case $(readlink "/proc/$child/fd/2") in */err) program=$child ;; esac
  done
  [ -n "$program" ] && [ "$(wc -w <<<"$relays")" = 2 ] && break
  sleep 0.05
done
if [ -n "$program" ]; then
  kill -STOP $relays
  touch "$work/go"
  while kill -0 "$program" 2>/dev/null; do sleep 0.1; done
  sleep 2
  kill -CONT $relays
else
  touch "$work/go"
  verdict no "wine-run.sh's relays and program not found in a minute: $(ps -o pid,args --ppid $runner)"
fi
wait $runner
status=$?
helpers_gone
# The same without wine-run.sh: under QEMU its two lines are there.
(wine "$helper" "$mark" >"$work/raw.out" 2>"$work/raw.err")
helpers_gone
said=$(grep -o 'qemu: uncaught target signal 11 (' "$work/raw.err" | wc -l)  # the second may end our last line
emulated=0
[ "$(bash "$root/scripts/emulator.sh" kind)" = emulated ] && emulated=2

printf 'our output 1\nour output 2, after the helper died\n' >"$work/want.out"
printf 'our error 1\nnote: a line of ours that names qemu: uncaught target signal 11 stays\nour last error, no newline' \
  >"$work/want.err"
verdict "$([ "$said" = $emulated ] && echo yes)" "the helpers died from signal 11 with $emulated lines of the emulator's, not $said:
$(cat "$work/raw.err")"
verdict "$([ "$status" = 3 ] && echo yes)" "wine-run.sh gave the program's exit status 3, not $status"
verdict "$(tr -d '\r' <"$work/out" | cmp -s - "$work/want.out" && echo yes)" "standard output as the program wrote it:
$(cat -A "$work/out")"
verdict "$(tr -d '\r' <"$work/err" | cmp -s - "$work/want.err" && echo yes)" "standard error as the program wrote it, and no more:
$(cat -A "$work/err")"
echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
