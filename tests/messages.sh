#!/usr/bin/env bash
# What a user meets on a wrong command line: each case, the exit status, the
# stream the words must be on (help on standard output, errors on standard
# error and nothing on standard output), and the words.
#   messages.sh ROOT BENCH HOMING_MODULE
set -uo pipefail
root=$1 bench=$2 homing=$3
run="$root/scripts/wine-run.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
head -c 3000 "$homing" >"$work/cut.gau"
# The cases run side by side (each is a Wine process start or two, most of
# its time), and are judged once all have ended.
cases=0
check() {  # check STATUS STREAM WORDS -- COMMAND...
  local n=$((cases += 1))
  printf '%s\n' "$1" "$2" "$3" >"$work/$n.want"
  shift 4
  echo "$*" >"$work/$n.command"
  { "$@" >"$work/$n.out" 2>"$work/$n.err"; echo $? >"$work/$n.status"; } &
}
judge() {
  local n want stream words status passed=0 failed=0
  for n in $(seq $cases); do
    { read -r want; read -r stream; read -r words; } <"$work/$n.want"
    status=$(cat "$work/$n.status")
    if [ "$status" -ne "$want" ] || ! grep -qE -- "$words" "$work/$n.$stream" ||
       { [ "$stream" = err ] && [ -s "$work/$n.out" ]; }; then
      echo "FAILED: $(cat "$work/$n.command") gave status $status (not $want); standard $stream should hold \"$words\":"
      sed 's/^/  out: /' "$work/$n.out"; sed 's/^/  err: /' "$work/$n.err"
      failed=$((failed + 1))
    else
      passed=$((passed + 1))
    fi
  done
  echo "$passed passed, $failed failed"
  [ $failed -eq 0 ]
}
check 0 out "^usage: bench dump" -- "$run" "$bench" --help
check 0 out "LubePressure \(148\): 16384 per 100 PSI" -- "$run" "$bench" --help
check 2 err "^usage: bench dump" -- "$run" "$bench"
check 2 err "^error: no command \"dupm\"" -- "$run" "$bench" dupm "$homing"
check 2 err "^error: --scale takes a whole number from 1 to 32, not \"0\"" -- "$run" "$bench" draw "$homing" "$work/a.png" --scale 0
check 2 err "^error: the picture's name must end in .png or .bmp, not \"Latitude=0\"" -- "$run" "$bench" draw "$homing" Latitude=0
# An output folder that is not there is named before the module is loaded
# (nothing on standard output: no click was made); a scenario makes its own.
check 2 err "^error: no folder $work/absent/ for $work/absent/home.png" -- "$run" "$bench" draw "$homing" "$work/absent/home.png" click=31,31
check 2 err "^error: no folder $work/absent/ for $work/absent/flight/" -- "$run" "$bench" scenario "$homing" "$root/scenarios/homing_flight.txt" "$work/absent/flight/"
check 2 err "^error: $work/cut.gau is a file, not a folder for the frames" -- "$run" "$bench" scenario "$homing" "$root/scenarios/homing_flight.txt" "$work/cut.gau"
check 0 out "^frames and sheet.png written to $work/flight" -- "$run" "$bench" scenario "$homing" "$root/scenarios/homing_flight.txt" "$work/flight"
check 2 err "a click takes two whole pixels, as click=31,31" -- "$run" "$bench" dump "$homing" click=31,31,5
check 2 err "Latitude \(71\): metres north" -- "$run" "$bench" dump "$homing" Altitude=1000
check 2 err "\"five\" is not a number" -- "$run" "$bench" dump "$homing" Heading=five
check 0 out "no faults" -- "$run" "$bench" dump "$homing" latitude=0 HEADING=90 255=1
check 2 err "^error: argument 1, \"256=1\": no host variable of that name" -- "$run" "$bench" dump "$homing" 256=1
check 2 err "cut.gau is cut short: section .text ends at byte [0-9]+, the file at 3000" -- "$run" "$bench" dump "$work/cut.gau"
check 2 err "CASES must be a whole number from 1 up, not \"abc\"" -- bash "$root/scripts/fuzz.sh" abc
check 2 err "CASES must be a whole number from 1 up, not \"-5\"" -- bash "$root/scripts/fuzz.sh" -5
check 2 err "DISPLAY is :99, but the session takes its display from WINE_DISPLAY: run with WINE_DISPLAY=:99" \
  -- env -u WINE_DISPLAY DISPLAY=:99 "$run" "$bench" view "$homing"
wait
judge
