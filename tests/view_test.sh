#!/usr/bin/env bash
# `bench view` for real: a virtual X display, the live window under Wine,
# clicks and keys sent with xdotool, screenshots taken with ImageMagick's
# import. Each screenshot's gauge area must equal, pixel for pixel, what
# `bench draw` draws for the same state:
#   - the homing gauge shows "OFF", and after a click in the window "0.0";
#     the title names the gauge (MODULE!GAUGE), the new build's after a load;
#   - the file is overwritten with another build (here the oil pressure
#     module): the window picks it up and shows it;
#   - keys pick LubePressure and raise it by 60 PSI: the needle moves;
#     on Escape the window ends with status 0;
#   - a build written in two parts is loaded only once whole;
#   - the README's build command runs with the window open: the window
#     stays, and shows the next build written over the file;
#   - a build whose callback never returns: the window says so, stays, and
#     shows the build after it; on Escape it ends with status 1 (the module
#     faulted) and leaves no copy of a module in the Temp folder;
#   - `bench panel ... view` of the fixture panel shows what `bench panel
#     ... draw` draws, and a click on its homing gauge turns homing on there;
#     with a gauge that faults, the window shows it outlined as draw does,
#     the console says its fault once, and on Escape it ends with status 1;
#   - at --scale 4 the panel (1280 pixels wide) does not fit the 800 x 600
#     screen: it is shown at --scale 2, and the console says so; its
#     panel.cfg changed (a gauge line taken out), then its bitmap (the
#     example panel's, 640 x 240): each time the window shows the panel as
#     it now stands, drawn at the largest scale that fits; then a panel.cfg
#     of a window 1000 pixels wide, with no bitmap: cut at the screen's
#     edge, and the console says how much;
#   - on a 1280 x 1024 screen, with the session booted with no display
#     first (as any run without WINE_DISPLAY leaves it): the session is
#     booted again on the display, and at --scale 20 the window is fitted
#     to 1280 x 1024, not to Wine's 1024 x 768 for no display, and says
#     so; a click in its part below 768 reaches the gauge. With the window
#     open, a start for another display leaves the session alone and says
#     why; one for the same display or for none says nothing.
# PART says which run side by side: "module" (the first three), "builds"
# (the next three), "panel" (the panel's window), "panel_fit" or "screen"
# (the last two). The Wine session has to know the display, so each part
# runs in a Wine prefix of its own (or one no other part uses at the same
# time), with a session it starts and stops.
#   view_test.sh PART ROOT BENCH HOMING_MODULE OIL_MODULE HANGING_MODULE PREFIX PANEL_CFG GAUGES_DIR
set -uo pipefail
part=$1
shift
case $part in module | builds | panel | panel_fit | screen) ;;
  *) echo "view_test.sh: PART is module, builds, panel, panel_fit or screen, not \"$part\"" >&2; exit 2 ;;
esac
root=$1 bench=$2 homing=$3 oil=$4 hanging=$5 panel=$7 gauges=$8
export WINEPREFIX=$6
source "$root/scripts/wine-env.sh"
work=$(mktemp -d)
failed=0 passed=0
fail() { echo "FAILED: $*"; failed=$((failed + 1)); }
ok() { passed=$((passed + 1)); }
# Tries COMMAND every half second until it succeeds, for up to SECONDS on a
# quiet machine and as many times longer as the machine is loaded over
# (other work slows a Wine start and a window's redraw alike).
within() {  # within SECONDS COMMAND...
  local most=$1 factor now start=$SECONDS
  shift
  factor=$(load_factor)
  until "$@"; do
    now=$(load_factor)
    [ "$now" -gt "$factor" ] && factor=$now
    [ $((SECONDS - start)) -ge $((most * factor)) ] && return 1
    sleep 0.5
  done
}

# A virtual display of SIZE: its name in the file NAME_FILE once it is up.
virtual_display() {  # virtual_display SIZE NAME_FILE &
  exec Xvfb -displayfd 3 -screen 0 "${1}x24" -nolisten tcp 3>"$2" >/dev/null 2>&1
}
screen=800x600
[ "$part" = screen ] && screen=1280x1024
virtual_display $screen "$work/display" &
xvfb=$!
within 10 test -s "$work/display"
export WINE_DISPLAY=":$(cat "$work/display")"
cleanup() {
  [ -n "${wid:-}" ] && DISPLAY=$WINE_DISPLAY xdotool key --window "$wid" Escape >/dev/null 2>&1
  sleep 1
  wineserver -k >/dev/null 2>&1
  wineserver -w >/dev/null 2>&1
  kill "$xvfb" ${other_xvfb:-} 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
wineserver -k >/dev/null 2>&1
wineserver -w >/dev/null 2>&1
source "$root/scripts/wine-env.sh"   # DISPLAY from WINE_DISPLAY now
if [ "$part" = screen ]; then
  WINE_DISPLAY= bash "$root/scripts/wine-session.sh" start  # with no display
else
  bash "$root/scripts/wine-session.sh" start
fi

# What the window must show, drawn by the bench at the same scale.
draw() {  # draw OUT MODULE VARIABLES...
  local out=$1 module=$2
  shift 2
  "$root/scripts/wine-run.sh" "$bench" draw "$module" "$work/$out.png" --scale 4 "$@" >"$work/draw.log" 2>&1 ||
    fail "bench draw $out: $(cat "$work/draw.log")"
}
if [ "$part" = module ] || [ "$part" = builds ]; then
  draw homing_off "$homing" Latitude=0 Longitude=0 Heading=0
fi
if [ "$part" = module ]; then
  draw homing_on "$homing" Latitude=0 Longitude=0 Heading=0 click=30,30
  draw oil_0 "$oil" LubePressure=0
  draw oil_60 "$oil" LubePressure=9830.4
fi
panel_draw() {  # panel_draw OUT ARGUMENTS...
  local out=$1
  shift
  "$root/scripts/wine-run.sh" "$bench" panel "$panel" --gauges "$gauges" draw "$work/$out.png" "$@" >"$work/draw.log" 2>&1 ||
    fail "bench panel draw $out: $(cat "$work/draw.log")"
}
if [ "$part" = panel ]; then
  panel_draw panel_off
  panel_draw panel_on click=40,40
  # The panel with a gauge whose callback faults: drawn outlined in red,
  # each of its faults said on a line (draw ends 1 for them).
  "$root/scripts/wine-run.sh" "$bench" panel "$(dirname "$panel")/faulting.cfg" --gauges "$gauges" \
    draw "$work/faulting.png" >"$work/draw.log" 2>&1
  [ $? -eq 1 ] && grep -q '^FAULTS FOUND' "$work/draw.log" ||
    fail "bench panel draw of faulting.cfg: $(cat "$work/draw.log")"
  grep '^fault: ' "$work/draw.log" | tr -d '\r' >"$work/faults_drawn"
  grep -qE '^fault: fault_null_write!broken \(gauge01, line 6\): the callback of element 2 \(Needle\): ' \
    "$work/faults_drawn" || fail "bench panel draw of faulting.cfg does not say the callback's fault: $(cat "$work/draw.log")"
fi
if [ "$part" = panel_fit ]; then
  panel_draw panel_off_2 --scale 2
  # The fixture panel copied, to be changed under the window: without gauge00,
  # then on the example panel's bitmap.
  mkdir "$work/live" "$work/fewer" "$work/other"
  cp "$(dirname "$panel")/panel.bmp" "$work/live/"
  cp "$panel" "$work/live/panel.cfg"
  grep -v '^gauge00=' "$panel" >"$work/fewer/panel.cfg"
  cp "$(dirname "$panel")/panel.bmp" "$work/fewer/"
  cp "$work/fewer/panel.cfg" "$work/other/"
  cp "$root/examples/panel/panel.bmp" "$work/other/"
  "$root/scripts/wine-run.sh" "$bench" panel "$work/fewer/panel.cfg" --gauges "$gauges" draw "$work/fewer_2.png" \
    --scale 2 >"$work/draw.log" 2>&1 || fail "bench panel draw fewer_2: $(cat "$work/draw.log")"
  "$root/scripts/wine-run.sh" "$bench" panel "$work/other/panel.cfg" --gauges "$gauges" draw "$work/other_1.png" \
    >"$work/draw.log" 2>&1 || fail "bench panel draw other_1: $(cat "$work/draw.log")"
fi

# Pixels that differ between the window's gauge area and a drawing.
differ() {  # differ EXPECTED
  local size
  size=$(identify -format '%wx%h' "$work/$1.png")
  import -window "$wid" "$work/shot.png" 2>/dev/null || return 1
  convert "$work/shot.png" -crop "$size+0+0" +repage "$work/shot_gauge.png" 2>/dev/null || return 1
  compare -metric AE "$work/shot_gauge.png" "$work/$1.png" null: 2>&1 | cut -d' ' -f1
}
# Waits (30 s, quiet) until the window shows EXPECTED.
shown() { d=$(differ "$1"); [ "$d" = 0 ]; }
shows() {  # shows EXPECTED WHAT
  d=
  within 30 shown "$1" && { ok; return 0; }
  cp "$work/shot.png" "/tmp/view_test_$1.png" 2>/dev/null
  fail "$2: the window differs from the drawing in ${d:-all} pixels (screenshot in /tmp/view_test_$1.png)"
  return 1
}

# A build written over the file, as a linker does: the new file appears whole.
build_over() { cp "$1" "$work/new.tmp" && mv "$work/new.tmp" "$work/gauge.gau"; }
found_window() {
  wid=$(xdotool search --name "$1" 2>/dev/null | head -n 1)
  [ -n "$wid" ]
}
# What a window that did not open left to go on: the run's output, its
# errors, and each process of the session with its state and processor time.
not_open() {  # not_open LOG_NAME
  local ended="is still running"
  kill -0 "$view" 2>/dev/null || ended="has ended"
  echo "the run $ended; output: [$(cat "$work/$1.log")] errors: [$(cat "$work/$1.err")] processes:"
  ps -eo pid=,stat=,etimes=,time=,args= | grep -E '[.]exe|wineserver' | cut -c1-150
}
# Waits for the window of the run $view, within 2 minutes (quiet); a run
# that has ended will open none, and is not waited for.
window_or_ended() { found_window "$1" || ! kill -0 "$view" 2>/dev/null; }
find_window() {  # find_window [TITLE_PATTERN]
  within 120 window_or_ended "${1:-^bench view}" && [ -n "$wid" ]
}
# Closes the window with Escape, as a user does: the run's exit status.
close_window() {
  xdotool key --window "$wid" Escape >/dev/null 2>&1
  wid=
  wait "$view"
}

# The desktop (explorer.exe), which Wine starts for the session's first
# window, killed as it starts, as the emulator now and then kills a Wine
# process: the worker that asked for it is left with no display driver,
# and a fresh one opens the window. Only a desktop caught in its first
# seconds is killed (one caught later may be showing windows already);
# it lives for a second or two, and a busy machine may not let this see
# it at all. Watched until the window has opened.
kill_new_desktop() {
  source "$root/tests/wine_processes.sh"
  local pid age
  while :; do
    for pid in $(wine_pids); do
      [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = explorer.exe ] || continue
      age=$(awk -v hz="$(getconf CLK_TCK)" -v up="$(cut -d' ' -f1 /proc/uptime)" \
        '{ sub(/.*\) /, ""); split($0, f, " "); print int(up - f[20] / hz) }' "/proc/$pid/stat")
      if [ "$age" -lt 3 ]; then kill -KILL "$pid" && echo killed; else echo "missed ($age s old)"; fi
      return
    done
    sleep 0.05
  done
}
if [ "$part" = module ] || [ "$part" = builds ]; then
  find "$WINEPREFIX/drive_c" -name 'bench-view-*' -delete 2>/dev/null  # earlier runs' are not this one's
  cp "$homing" "$work/gauge.gau"
  if [ "$part" = module ]; then
    kill_new_desktop >"$work/desktop" &
    desktop_killer=$!
  fi
  "$root/scripts/wine-run.sh" "$bench" view "$work/gauge.gau" --scale 4 --timeout 2 Latitude=0 Longitude=0 \
    Heading=0 >"$work/view.log" 2>"$work/view.err" &
  view=$!
  if ! find_window; then
    fail "the window did not open: $(not_open view)"
    echo "$passed passed, $failed failed"; exit 1
  fi
  ok
  if [ "$part" = module ]; then
    kill $desktop_killer 2>/dev/null
    wait $desktop_killer 2>/dev/null
    if [ "$(cat "$work/desktop")" = killed ]; then
      echo "the desktop was killed as it started; the window opened all the same"
    else
      echo "note: the desktop was not caught as it started: a fresh worker was not needed ($(cat "$work/desktop"))"
    fi
  fi
fi

if [ "$part" = module ]; then
  [ "$(compare -metric AE "$work/homing_off.png" "$work/homing_on.png" null: 2>&1 | cut -d' ' -f1)" != 0 ] &&
    ok || fail "the drawings of OFF and 0.0 differ"
  shows homing_off "homing off, the readout \"OFF\""
  # The title names the gauge shown, as panel.cfg names it.
  xdotool getwindowname "$wid" | grep -q '^bench view - gauge.gau!vaneo2 - \[Latitude=0\] ' && ok ||
    fail "the title names gauge.gau!vaneo2 ($(xdotool getwindowname "$wid"))"
  xdotool mousemove --window "$wid" 120 120 click 1
  shows homing_on "after a click, homing on at home: \"0.0\" and the dot ahead"

  # A new build over the file: the window loads it and goes on.
  build_over "$oil"
  shows oil_0 "the rebuilt module (the oil pressure gauge) at 0 PSI"
  grep -q "loaded" "$work/view.log" && ok || fail "the window said nothing of the new load"
  xdotool getwindowname "$wid" | grep -q '^bench view - gauge.gau!Vexo.Sumpmeter1 - ' && ok ||
    fail "the title names the new build's gauge, gauge.gau!Vexo.Sumpmeter1 ($(xdotool getwindowname "$wid"))"

  # Keys: Tab until LubePressure is picked, then six Page Ups of 10 PSI.
  for _ in 1 2 3 4 5 6; do
    xdotool getwindowname "$wid" | grep -q '\[LubePressure=' && break
    xdotool key --window "$wid" Tab 2>/dev/null
    sleep 0.3
  done
  for _ in 1 2 3 4 5 6; do xdotool key --window "$wid" Prior 2>/dev/null; sleep 0.1; done
  shows oil_60 "six Page Ups: the needle at 60 PSI"
  xdotool getwindowname "$wid" | grep -q 'LubePressure=9830.4' && ok ||
    fail "the title shows LubePressure=9830.4 ($(xdotool getwindowname "$wid"))"
  close_window
  status=$?
  [ $status -eq 0 ] && ok || fail "view ended with status $status, not 0, with no fault"
fi

if [ "$part" = builds ]; then
  shows homing_off "homing off, the readout \"OFF\""
  # A build written slowly, a part first and the rest two seconds later
  # (longer than a file must stay unchanged to be loaded, shorter than a
  # file cut short is waited for): the window waits for the whole file and
  # never shows the part as a fault.
  head -c 3000 "$homing" >"$work/gauge.gau"
  sleep 2
  cat "$homing" >"$work/gauge.gau"
  shows homing_off "a build written in two parts, once whole"
  if grep -qE "cut short|not a Windows|not a gauge" "$work/view.log"; then
    fail "the window loaded a half-written build: $(grep -E "cut short|not a Windows|not a gauge" "$work/view.log")"
  else
    ok
  fi

  # The README's build command, with the window open, leaves it alone.
  bash "$root/scripts/build.sh" >"$work/build.log" 2>&1 || fail "scripts/build.sh: $(tail -n 1 "$work/build.log")"
  xdotool getwindowname "$wid" >/dev/null 2>&1 && ok || fail "the window ended during scripts/build.sh"
  build_over "$homing"
  shows homing_off "after scripts/build.sh, the next build written over the file"

  # A callback that never returns (--timeout 2): said, and the window waits.
  build_over "$hanging"
  within 60 grep -q "did not return within 2000 ms" "$work/view.log"
  grep -q "did not return within 2000 ms" "$work/view.log" && ok ||
    fail "the hanging callback was not named with --timeout 2: $(cat "$work/view.log")"
  find_window && ok || fail "no window after the hanging callback"
  build_over "$homing"
  shows homing_off "after the hang, the next build"

  close_window
  status=$?
  [ $status -eq 1 ] && ok || fail "view ended with status $status, not 1, after the module faulted"
  left=$(find "$WINEPREFIX/drive_c" -name 'bench-view-*' 2>/dev/null)
  [ -z "$left" ] && ok || fail "copies of the module left behind: $left"
fi

if [ "$part" = panel ]; then
  # The panel's window: the fixture panel, then homing on after a click on
  # the homing gauge (at 8, 8 on the panel).
  "$root/scripts/wine-run.sh" "$bench" panel "$panel" --gauges "$gauges" view >"$work/panel.log" 2>"$work/panel.err" &
  view=$!
  if find_window "^bench panel"; then
    ok
    shows panel_off "the panel's window, homing off"
    xdotool mousemove --window "$wid" 40 40 click 1
    shows panel_on "after a click on the homing gauge, homing on"
    close_window
    status=$?
    [ $status -eq 0 ] && ok || fail "panel view ended with status $status, not 0: $(cat "$work/panel.log")"
  else
    fail "the panel's window did not open: $(not_open panel)"
  fi
  # A gauge that faults in the live window: outlined in red as draw
  # outlines it, each of its faults said once on the console, the first
  # too, as draw says them, and the run ends 1 for them.
  "$root/scripts/wine-run.sh" "$bench" panel "$(dirname "$panel")/faulting.cfg" --gauges "$gauges" view \
    >"$work/faulting.log" 2>"$work/faulting.err" &
  view=$!
  if find_window "^bench panel"; then
    ok
    shows faulting "the panel's window with a gauge that faults"
    grep '^fault: ' "$work/faulting.log" | tr -d '\r' >"$work/faults_shown"
    cmp -s "$work/faults_drawn" "$work/faults_shown" && ok ||
      fail "the console does not say the faults draw says, each once: [$(cat "$work/faults_shown")], not [$(cat "$work/faults_drawn")]"
    close_window
    status=$?
    [ $status -eq 1 ] && ok || fail "panel view ended with status $status, not 1, after a gauge faulted"
  else
    fail "the panel's window with a faulting gauge did not open: $(not_open faulting)"
  fi
fi

if [ "$part" = panel_fit ]; then
  # Too large for the screen at --scale 4, then changed under the window.
  "$root/scripts/wine-run.sh" "$bench" panel "$work/live/panel.cfg" --gauges "$gauges" view --scale 4 \
    >"$work/live.log" 2>"$work/live.err" &
  view=$!
  if find_window "^bench panel"; then
    ok
    shows panel_off_2 "the panel at --scale 4 on an 800 x 600 screen: shown at --scale 2"
    grep -q "^panel: at --scale 4 the frame would be 1280 x 512 pixels, more than the screen's 800 x [0-9]* holds: shown at --scale 2" \
      "$work/live.log" && ok || fail "the console does not say the panel is shown at --scale 2: $(cat "$work/live.log")"
    cp "$work/fewer/panel.cfg" "$work/live/new.tmp" && mv "$work/live/new.tmp" "$work/live/panel.cfg"
    shows fewer_2 "the panel.cfg changed: gauge00 gone"
    cp "$work/other/panel.bmp" "$work/live/new.tmp" && mv "$work/live/new.tmp" "$work/live/panel.bmp"
    shows other_1 "the bitmap changed: the example panel's, 640 x 240, at --scale 1"
    printf '[Window00]\nsize_mm=1000,100\n' >"$work/live/new.tmp" && mv "$work/live/new.tmp" "$work/live/panel.cfg"
    within 30 grep -q "pixels are cut" "$work/live.log"
    grep -qE "^panel: the frame is 1000 x 100 pixels, more than the screen's 800 x [0-9]+ holds: its right [0-9]+ and bottom 0 pixels are cut" \
      "$work/live.log" && ok || fail "the console does not say what of a 1000-pixel panel is cut: $(cat "$work/live.log")"
    grep -q "read again" "$work/live.log" && ok || fail "the console does not say the panel was read again"
    close_window
  else
    fail "the panel's window at --scale 4 did not open: $(not_open live)"
  fi
fi

if [ "$part" = screen ]; then
  source "$root/tests/wine_processes.sh"
  "$root/scripts/wine-run.sh" "$bench" view "$homing" --scale 20 Latitude=0 Longitude=0 Heading=0 \
    >"$work/screen.log" 2>"$work/screen.err" &
  view=$!
  if find_window; then
    ok
    grep -qx "wine-session: the Wine session in $WINEPREFIX was booted with no display; booting it on $WINE_DISPLAY" \
      "$work/screen.err" && ok || fail "the session booted with no display was not booted again: $(cat "$work/screen.err")"
    said=$(grep '^view: at --scale' "$work/screen.log" | tr -d '\r')
    re="^view: at --scale 20 the frame would be 1260 x 1260 pixels, more than the screen's 1280 x 1024 holds: shown at --scale ([0-9]+)$"
    scale=0
    [[ $said =~ $re ]] && scale=${BASH_REMATCH[1]} && ok ||
      fail "the console does not say the frame is shown smaller on the 1280 x 1024 screen: $(cat "$work/screen.log")"
    # The window at the top left, its client area as X shows it: as wide as
    # the frame, and the window (its bottom edge as wide as its left one)
    # within the screen's 1024 rows, with no room for a scale more.
    eval "$(xdotool getwindowgeometry --shell "$wid")"
    bottom=$((Y + HEIGHT + X))
    [ "$WIDTH" -eq $((63 * scale)) ] && [ "$bottom" -le 1024 ] && [ $((bottom + 63)) -gt 1024 ] && ok ||
      fail "the window is not fitted to 1280 x 1024 at --scale $scale: ${WIDTH} x ${HEIGHT} at $X,$Y"
    # A click at the gauge's row 58, below row 768 of the screen: homing on.
    if [ "$scale" -gt 0 ]; then
      "$root/scripts/wine-run.sh" "$bench" draw "$homing" "$work/screen_on.png" --scale "$scale" Latitude=0 \
        Longitude=0 Heading=0 click=31,58 >"$work/draw.log" 2>&1 || fail "bench draw screen_on: $(cat "$work/draw.log")"
      xdotool mousemove --window "$wid" $((31 * scale)) $((58 * scale)) click 1
      shows screen_on "after a click below row 768, homing on"
    fi

    # Another display while the window is open: the session stays as it is.
    virtual_display 800x600 "$work/other" &
    other_xvfb=$!
    within 10 test -s "$work/other"
    server=$(server_pids)
    WINE_DISPLAY=":$(cat "$work/other")" bash "$root/scripts/wine-session.sh" start 2>"$work/other.err" ||
      fail "wine-session.sh start for another display failed: $(cat "$work/other.err")"
    [ -n "$server" ] && [ "$(server_pids)" = "$server" ] && xdotool getwindowname "$wid" >/dev/null 2>&1 && ok ||
      fail "a start for another display ended the session at work"
    grep -qx "wine-session: the Wine session in $WINEPREFIX was booted on display $WINE_DISPLAY, and a program" \
      "$work/other.err" && ok || fail "a start for another display did not say why it kept the session: $(cat "$work/other.err")"
    # The same display, or none: nothing to do.
    bash "$root/scripts/wine-session.sh" start 2>"$work/same.err" && [ ! -s "$work/same.err" ] &&
      WINE_DISPLAY= bash "$root/scripts/wine-session.sh" start 2>"$work/none.err" && [ ! -s "$work/none.err" ] &&
      [ "$(server_pids)" = "$server" ] && ok ||
      fail "a start for the same display or none did more than nothing: $(cat "$work/same.err" "$work/none.err")"
    close_window
    status=$?
    [ $status -eq 0 ] && ok || fail "view ended with status $status, not 0: $(cat "$work/screen.log")"
  else
    fail "the window on the 1280 x 1024 screen did not open: $(not_open screen)"
  fi
fi

echo "$passed passed, $failed failed"
[ $failed -eq 0 ]
