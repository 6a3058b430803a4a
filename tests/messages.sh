#!/usr/bin/env bash
# What a user meets on a wrong command line: each case, the exit status, the
# stream the words must be on (help on standard output, errors on standard
# error and nothing on standard output; errline: standard error holds that
# one line and nothing else), and the words.
# PART (1 to 4) takes every fourth case, so the four parts run side by side.
#   messages.sh PART ROOT BENCH HOMING OIL WIDE_FACE NO_PICTURE FLOOR
# (WIDE_FACE: a 64 x 40 face under a 20 x 20 click area; NO_PICTURE: a
# gauge with no background bitmap; FLOOR: a needle at the whole units below
# LubePressure, which check finds ready)
set -uo pipefail
part=$1
shift
root=$1 bench=$2 homing=$3 oil=$4 wide=$5 no_picture=$6 floor=$7
run="$root/scripts/wine-run.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
head -c 3000 "$homing" >"$work/cut.gau"
: >"$work/empty.gau"
mkdir "$work/folder.gau"
printf 'click 62 62\ndraw\n' >"$work/corner.txt"
printf 'click 31 63\ndraw\n' >"$work/below.txt"
printf 'click 100 100\ndraw\n' >"$work/no_area.txt"
printf 'set 300 5\ndraw\n' >"$work/token.txt"
# The cases run one at a time (each is a Wine process start or two, most of
# its time): the four parts run side by side, and emulated Wine gets no
# more done with more processes at once. They are judged once all have run.
cases=0 seen=0
check() {  # check STATUS STREAM WORDS -- COMMAND...
  seen=$((seen + 1))
  [ $((seen % 4)) -eq $((part % 4)) ] || return 0
  local n=$((cases += 1))
  printf '%s\n' "$1" "$2" "$3" >"$work/$n.want"
  shift 4
  echo "$*" >"$work/$n.command"
  "$@" </dev/null >"$work/$n.out" 2>"$work/$n.err"
  echo $? >"$work/$n.status"
}
judge() {
  local n want stream words status file passed=0 failed=0
  for n in $(seq $cases); do
    { read -r want; read -r stream; read -r words; } <"$work/$n.want"
    status=$(cat "$work/$n.status")
    sed -i 's/\r$//' "$work/$n.out" "$work/$n.err"  # Windows line ends
    file="$work/$n.${stream%line}"
    if [ "$status" -ne "$want" ] || ! grep -qE -- "$words" "$file" ||
       { [ "$stream" != out ] && [ -s "$work/$n.out" ]; } ||
       { [ "$stream" = errline ] && [ "$(wc -l <"$file")" -ne 1 ]; }; then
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
check 2 errline "^error: no command \"dupm\" \(dump, draw, scenario, view, check, panel\); see --help\$" -- "$run" "$bench" dupm "$homing"
check 2 errline "^error: --scale takes a whole number from 1 to 32, not \"0\"; see --help\$" -- "$run" "$bench" draw "$homing" "$work/a.png" --scale 0
check 2 err "^error: the picture's name must end in .png or .bmp, not \"Latitude=0\"" -- "$run" "$bench" draw "$homing" Latitude=0
# An output folder that is not there is named before the module is loaded
# (nothing on standard output: no click was made); a scenario makes its own.
check 2 err "^error: no folder $work/absent/ for $work/absent/home.png" -- "$run" "$bench" draw "$homing" "$work/absent/home.png" click=31,31
check 2 err "^error: no folder $work/absent/ for $work/absent/flight/" -- "$run" "$bench" scenario "$homing" "$root/scenarios/homing_flight.txt" "$work/absent/flight/"
check 2 err "^error: $work/cut.gau is a file, not a folder for the frames" -- "$run" "$bench" scenario "$homing" "$root/scenarios/homing_flight.txt" "$work/cut.gau"
check 0 out "^frames and sheet.png written to $work/flight" -- "$run" "$bench" scenario "$homing" "$root/scenarios/homing_flight.txt" "$work/flight"
check 2 err "a click takes two whole pixels, as click=31,31" -- "$run" "$bench" dump "$homing" click=31,31,5
# A name the bench does not know: one line; a slip of one or two letters
# (six letters or more) named with the name it likely means, else the names.
check 2 errline "^error: argument 1, \"Lattitude=5\": no host variable \"Lattitude\" \(did you mean Latitude\?\); see --help\$" \
  -- "$run" "$bench" dump "$homing" Lattitude=5
check 2 errline "^error: argument 2, \"heaidngg=5\": no host variable \"heaidngg\" \(did you mean Heading\?\); see --help\$" \
  -- "$run" "$bench" draw "$homing" "$work/v.png" Latitude=0 heaidngg=5
check 2 errline "^error: argument 1, \"Lattitudeee=5\": no host variable \"Lattitudeee\" \(by name: Auxiliary, Latitude, Longitude, Heading, LubePressure; or a token number from 1 to 255\); see --help\$" \
  -- "$run" "$bench" dump "$homing" Lattitudeee=5
check 2 errline "^error: argument 1, \"Hedin=5\": no host variable \"Hedin\" \(by name: " -- "$run" "$bench" dump "$homing" Hedin=5
check 2 errline "^error: argument 1, \"Headin=5\": no host variable \"Headin\" \(did you mean Heading\?\)" -- "$run" "$bench" dump "$homing" Headin=5
# A --gauges folder that is not there, or is a file.
check 2 errline "^error: --gauges $work/nodir: no such folder; see --help\$" \
  -- "$run" "$bench" panel "$root/tests/fixtures/panel/panel.cfg" --gauges "$work/nodir" draw "$work/p.bmp"
check 2 errline "^error: --gauges $work/cut.gau is a file, not a folder; see --help\$" \
  -- "$run" "$bench" panel "$root/tests/fixtures/panel/panel.cfg" --gauges "$work/cut.gau" check
check 2 err "\"five\" is not a number" -- "$run" "$bench" dump "$homing" Heading=five
# Tokens run from 1 to 255, in every command that takes variables.
check 0 out "no faults" -- "$run" "$bench" dump "$homing" latitude=0 HEADING=90 1=1 255=1
out_of_range="is out of range: tokens run from 1 to 255\$"
check 2 err "^error: argument 1, \"256=1\": token 256 $out_of_range" -- "$run" "$bench" dump "$homing" 256=1
check 2 err "^error: argument 1, \"0=1\": token 0 $out_of_range" -- "$run" "$bench" dump "$homing" 0=1
check 2 err "^error: argument 2, \"300=5\": token 300 $out_of_range" -- "$run" "$bench" view "$homing" Heading=1 300=5
check 2 err "token.txt:1: token 300 $out_of_range" -- "$run" "$bench" scenario "$homing" "$work/token.txt" "$work/t"
# An option without its value or with a wrong one, a missing or extra
# argument: what is wrong, on one line alone.
check 2 errline "^error: --json needs a file name; see --help\$" -- "$run" "$bench" check "$homing" --json
check 2 errline "^error: --seconds needs a number of seconds from 0.1 to 3600; see --help\$" -- "$run" "$bench" check "$homing" --seconds
check 2 errline "^error: --seconds needs a number of seconds from 0.1 to 3600; see --help\$" \
  -- "$run" "$bench" check "$homing" --seconds --json "$work/c.json"
check 2 errline "^error: --smooth is for bench panel's draw and view; see --help\$" -- "$run" "$bench" draw "$homing" "$work/s.png" --smooth
# --handoff is the bench's own, between a panel's check and its modules':
# another command refuses it, and check refuses a file it did not write.
check 2 errline "^error: --handoff is for bench check, as a panel's check runs it; see --help\$" \
  -- "$run" "$bench" dump "$homing" --handoff "$work/h.state"
echo "PASS file       a 32-bit DLL" >"$work/not_a_record.state"
check 2 errline "^error: --handoff [^ ]*not_a_record.state is not a record a panel's check wrote\$" \
  -- "$run" "$bench" check "$homing" --handoff "$work/not_a_record.state"
# check's --help lists its rows, each with what it is said of and checks.
check 0 out "^  inputs +each gauge +every variable it reads" -- "$run" "$bench" check --help
check 2 errline "^error: --seconds takes a number of seconds from 0.1 to 3600, not \"0.09\"; see --help\$" -- "$run" "$bench" check "$homing" --seconds 0.09
# A --json file that cannot be written is found before the check runs.
check 2 err "^error: cannot write the --json file [^ ]*/no_folder/c.json: No such file or directory\$" \
  -- "$run" "$bench" check "$homing" --json "$work/no_folder/c.json"
check 2 errline "^error: --timeout needs a whole number from 1 to 3600; see --help\$" -- "$run" "$bench" dump "$homing" --timeout
check 2 errline "^error: --scale needs a whole number from 1 to 32; see --help\$" -- "$run" "$bench" draw "$homing" "$work/a.png" --scale
check 2 errline "^error: check takes one module; extra argument \"B\"; see --help\$" -- "$run" "$bench" check "$homing" B
check 2 errline "^error: check takes one module; the module is missing; see --help\$" -- "$run" "$bench" check
check 2 errline "^error: draw takes a module and a picture file; the picture file is missing; see --help\$" \
  -- "$run" "$bench" draw "$homing"
check 2 errline "^error: scenario takes a module, a scenario file and a folder for the frames; the folder for the frames is missing; see --help\$" \
  -- "$run" "$bench" scenario "$homing" "$work/corner.txt"
# A file that cannot be a module, said the same by every command.
check 2 err "^error: [^ ]*empty.gau is empty \(0 bytes\)\$" -- "$run" "$bench" dump "$work/empty.gau"
check 2 err "^error: [^ ]*empty.gau is empty \(0 bytes\)\$" -- "$run" "$bench" check "$work/empty.gau"
check 2 err "^error: [^ ]*folder.gau is a folder, not a module file\$" -- "$run" "$bench" dump "$work/folder.gau"
check 2 err "^error: [^ ]*folder.gau is a folder, not a module file\$" -- "$run" "$bench" check "$work/folder.gau"
# One rule for a click in dump, draw and scenario: on the gauge's picture
# it is taken, area or none; off it, the command line is wrong. Each
# picture's last pixel and the first beyond it, across and down.
outside="outside the gauge's 63 x 63 pixels \(x from 0 to 62, y from 0 to 62\)\$"
check 0 out "^click at 62, 62: handler called\$" -- "$run" "$bench" dump "$homing" click=62,62
check 2 err "^error: argument 1, \"click=63,31\": $outside" -- "$run" "$bench" dump "$homing" click=63,31
check 2 err "^error: argument 1, \"click=31,63\": $outside" -- "$run" "$bench" dump "$homing" click=31,63
check 2 err "^error: argument 1, \"click=-1,0\": $outside" -- "$run" "$bench" dump "$homing" click=-1,0
check 2 err "^error: argument 2, \"click=31,63\": $outside" \
  -- "$run" "$bench" draw "$homing" "$work/b.png" Heading=1 click=31,63
check 0 out "^click at 62, 62: handler called\$" -- "$run" "$bench" draw "$homing" "$work/c.png" click=62,62
check 0 out "no faults" -- "$run" "$bench" scenario "$homing" "$work/corner.txt" "$work/corner"
check 2 err "below.txt:1: click at 31, 63 is $outside" -- "$run" "$bench" scenario "$homing" "$work/below.txt" "$work/below"
check 0 out "^click at 100, 100: no area\$" -- "$run" "$bench" dump "$oil" click=100,100
check 0 out "no faults" -- "$run" "$bench" scenario "$oil" "$work/no_area.txt" "$work/no_area"
check 2 err "outside the gauge's 101 x 101 pixels \(x from 0 to 100, y from 0 to 100\)\$" \
  -- "$run" "$bench" dump "$oil" click=101,0
check 0 out "^click at 63, 39: no area\$" -- "$run" "$bench" dump "$wide" click=63,39
check 2 err "\"click=64,0\": outside the gauge's 64 x 40 pixels \(x from 0 to 63, y from 0 to 39\)\$" \
  -- "$run" "$bench" dump "$wide" click=64,0
check 2 err "\"click=0,40\": outside the gauge's 64 x 40 pixels" -- "$run" "$bench" dump "$wide" click=0,40
# A gauge with no picture to measure takes a click anywhere.
check 0 out "^click at 500, 500: no area\$" -- "$run" "$bench" dump "$no_picture" click=500,500
# A host that unmasks "invalid" (bit 0 of the control word clear) holds no
# signalling NaN, so check never hands a gauge that pair, and dump takes
# neither order of it; with invalid masked (fpu=0x0000 is the bench's own
# state, as check's replays write it), or the NaN replaced, it runs.
unheld="LubePressure is a signalling NaN while fpu=0x0372 unmasks the invalid-operation exception: no host hands a gauge that pair \(its own x87 would trap on the value first\), and check never tries it; mask invalid \(fpu=0x0373\) or give LubePressure=nan\$"
check 2 err "^error: argument 2, \"fpu=0x0372\": $unheld" -- "$run" "$bench" dump "$floor" LubePressure=snan fpu=0x0372
check 2 err "^error: argument 2, \"148=-snan\": $unheld" -- "$run" "$bench" dump "$floor" fpu=0x0372 148=-snan
check 2 err "^error: argument 2, \"fpu=0x0C72\": LubePressure is a signalling NaN while fpu=0x0C72 " \
  -- "$run" "$bench" draw "$floor" "$work/f.png" LubePressure=snan fpu=0x0C72
check 0 out "needle: returned nan" -- "$run" "$bench" dump "$floor" LubePressure=snan fpu=0x0373
check 0 out "needle: returned nan" -- "$run" "$bench" dump "$floor" fpu=0x0000 LubePressure=snan  # the bench's own
check 0 out "needle: returned -3\$" -- "$run" "$bench" dump "$floor" LubePressure=snan LubePressure=-2.5 fpu=0x0372
check 0 out "no faults" -- "$run" "$bench" dump "$floor" fpu=0x0372 LubePressure=nan
check 2 err "cut.gau is cut short: section .text ends at byte [0-9]+, the file at 3000" -- "$run" "$bench" dump "$work/cut.gau"
check 2 errline "^usage: wine-session.sh start \| own \| stop \| make \(see the top of [^ ]*wine-session.sh\)\$" \
  -- bash "$root/scripts/wine-session.sh"
check 2 errline "^usage: wine-session.sh start \| own \| stop \| make " -- bash "$root/scripts/wine-session.sh" begin
check 2 err "CASES must be a whole number from 1 up, not \"abc\"" -- bash "$root/scripts/fuzz.sh" abc
check 2 err "CASES must be a whole number from 1 up, not \"-5\"" -- bash "$root/scripts/fuzz.sh" -5
check 2 err "DISPLAY is :99, but the session takes its display from WINE_DISPLAY: run with WINE_DISPLAY=:99" \
  -- env -u WINE_DISPLAY DISPLAY=:99 "$run" "$bench" view "$homing"
panel="$root/tests/fixtures/panel/panel.cfg"
check 2 err "^error: cannot open [^ ]*no_such.cfg" -- "$run" "$bench" panel "$root/tests/fixtures/panel/no_such.cfg" draw "$work/p.bmp"
check 2 err "has no \[Window03\] \(its windows: \[Window00\]\)" -- "$run" "$bench" panel "$panel" --window 3 draw "$work/p.bmp"
check 2 err "^error: --window takes the NN of \[WindowNN\], a whole number from 0, not \"x\"" -- "$run" "$bench" panel "$panel" --window x view
check 2 err "^error: no panel sub-command \"paint\" \(draw, view, check\)" -- "$run" "$bench" panel "$panel" paint
check 2 err "^error: the picture's name must end in .png or .bmp, not \"Latitude=0\"" -- "$run" "$bench" panel "$panel" draw Latitude=0
check 2 err "has no gauge named \"nope\"; its gauges: vaneo2" -- "$run" "$bench" dump "$homing!nope"
judge
