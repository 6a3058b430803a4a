#!/usr/bin/env bash
# `bench panel ... draw` against the pieces it is made of. Each gauge of
# the fixture panel is drawn alone by `bench draw` (three_gauges.dll's by
# --gauge), and panel_expected puts them on the background at the
# rectangles written below, scaled, and compares pixel for pixel:
#   - the fixture panel as it stands;
#   - the same window in units of half a pixel (size_mm twice the bitmap,
#     every number doubled): the same picture;
#   - the fixture panel with --smooth: each gauge scaled by area (the oil
#     gauge shrunk from 101 to 80 pixels, middle enlarged by half, the
#     others at their own size), as panel_expected --smooth puts it together;
#   - the fixture panel after clicks at window pixels, each gauge's last
#     pixel and the pixels just outside its edges: each gauge that has a
#     handler is toggled once (homing on, the needles hidden), as its own
#     draw after one click shows it; the report names the gauge pixel
#     each click reached;
#   - a window whose third line names the first line's gauge again, drawn
#     as the same window whose third line names the second line's gauge
#     again at the first one's size (both outlined "twice").
#   panel_draw.sh ROOT BENCH GAUGES_DIR PANEL_EXPECTED
set -uo pipefail
root=$1 bench=$2 gauges=$3 expected=$4
run="$root/scripts/wine-run.sh"
fixture="$root/tests/fixtures/panel"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0 passed=0
fail() { echo "FAILED: $*"; failed=$((failed + 1)); }
ok() { passed=$((passed + 1)); }

# The runs go two at a time (each is mostly a Wine process start): emulated
# Wine gets no more done with more at once, beside the other tests.
bench() {  # bench NAME ARGUMENTS...
  local name=$1
  shift
  while [ "$(jobs -rp | wc -l)" -ge 2 ]; do wait -n; done
  {
    "$run" "$bench" "$@" >"$work/$name.log" 2>&1
    echo $? >"$work/$name.status"
  } &
}
names=()
tg="$gauges/three_gauges.dll"
bench vaneo2 draw "$gauges/vaneo2.gau" "$work/vaneo2.bmp"
bench vaneo2_on draw "$gauges/vaneo2.gau" "$work/vaneo2_on.bmp" click=62,62
bench oil draw "$gauges/Sumpmeter1.dll" "$work/oil.bmp"
names+=(vaneo2 vaneo2_on oil)
for g in left middle right; do
  bench $g draw "$tg!$g" "$work/$g.bmp"
  bench ${g}_on draw "$tg!$g" "$work/${g}_on.bmp" click=0,0
  names+=($g ${g}_on)
done
bench window panel "$fixture/panel.cfg" --gauges "$gauges" draw "$work/window.bmp"
bench smooth panel "$fixture/panel.cfg" --gauges "$gauges" --smooth draw "$work/smooth.bmp"
cp "$fixture/panel.bmp" "$work/"
cat >"$work/doubled.cfg" <<'CFG'
[Window00]
file=panel.bmp
size_mm=640,256
gauge00=vaneo2!vaneo2, 16, 16, 126, 126
gauge01=Sumpmeter1!Vexo.Sumpmeter1, 160, 16, 160
gauge02=three_gauges!left, 336, 16, 96, 96
gauge03=three_gauges!middle, 448, 16, 192, 120
gauge04=three_gauges!right, 336, 128, 80, 112
CFG
bench doubled panel "$work/doubled.cfg" --gauges "$gauges" draw "$work/doubled.bmp"
# A line naming the first line's gauge again is outlined "twice" at that
# gauge's size, as a line naming a later line's gauge again at that size.
for again in "vaneo2!vaneo2, 200, 40" "three_gauges!left, 200, 40, 63, 63"; do
  name=twice_first; [ "${again#vaneo2}" = "$again" ] && name=twice_later
  printf '[Window00]\nfile=panel.bmp\ngauge00=vaneo2!vaneo2, 8, 8\ngauge01=three_gauges!left, 80, 8\ngauge02=%s\n' \
    "$again" >"$work/$name.cfg"
  bench $name panel "$work/$name.cfg" --gauges "$gauges" draw "$work/$name.bmp"
done
# Per gauge: its last pixel, then just right of it, just below it, just
# left of its first pixel and just above it.
clicks=(70,70 71,70 70,71 7,8 8,7
        159,87 160,87 159,88 79,8 80,7
        215,55 216,55 215,56 167,8 168,7
        319,67 320,67 319,68 223,8 224,7
        207,119 208,119 207,120 167,64 168,63)
bench clicked panel "$fixture/panel.cfg" --gauges "$gauges" draw "$work/clicked.bmp" "${clicks[@]/#/click=}"
names+=(window smooth doubled clicked)
wait
for n in "${names[@]}"; do
  [ "$(cat "$work/$n.status")" = 0 ] && ok || { fail "bench for $n ended with $(cat "$work/$n.status")"; cat "$work/$n.log"; }
done
for n in twice_first twice_later; do
  [ "$(cat "$work/$n.status")" = 1 ] && ok || { fail "bench for $n ended with $(cat "$work/$n.status"), not 1"; cat "$work/$n.log"; }
done
cmp -s "$work/twice_first.bmp" "$work/twice_later.bmp" && ok ||
  fail "a line naming the first line's gauge again is outlined otherwise than one naming a later line's"
grep -q "twice_first.cfg:5: gauge02 names vaneo2!vaneo2 again, as gauge00 on line 3 does: " "$work/twice_first.log" && ok ||
  fail "the report of twice_first does not name line 3: $(cat "$work/twice_first.log")"
for g in vaneo2 left middle right; do
  cmp -s "$work/$g.bmp" "$work/${g}_on.bmp" && fail "a click on $g alone changes nothing to see" || ok
done

# The fixture's rectangles in window pixels: vaneo2 and left at their own
# size, Sumpmeter1 by its width with its aspect, middle and right as written.
compare() {  # compare PICTURE SUFFIX [--smooth]
  "$run" "$expected" ${3:-} "$work/$1.bmp" "$fixture/panel.bmp" "$work/vaneo2$2.bmp" 8 8 63 63 "$work/oil.bmp" 80 8 80 80 \
    "$work/left$2.bmp" 168 8 48 48 "$work/middle$2.bmp" 224 8 96 60 "$work/right$2.bmp" 168 64 40 56 \
    >"$work/$1.compare" 2>&1 && ok || { fail "$1: $(grep -v '^[0-9]* passed' "$work/$1.compare")"; }
}
compare window ""
compare smooth "" --smooth
cmp -s "$work/window.bmp" "$work/smooth.bmp" && fail "--smooth draws what nearest neighbour draws" || ok
compare doubled ""
compare clicked _on

# Where each click went, in the gauge's own pixels.
tr -d '\r' <"$work/clicked.log" >"$work/clicked.txt"
want=("click at 70, 70: vaneo2!vaneo2 (gauge00, line 8) at 62, 62: handler called"
      "click at 159, 87: Sumpmeter1!Vexo.Sumpmeter1 (gauge01, line 9) at 100, 100: no area"
      "click at 215, 55: three_gauges!left (gauge02, line 10) at 47, 47: handler called"
      "click at 319, 67: three_gauges!middle (gauge03, line 11) at 63, 39: handler called"
      "click at 207, 119: three_gauges!right (gauge04, line 12) at 39, 55: handler called")
for line in "${want[@]}"; do
  grep -qxF "$line" "$work/clicked.txt" && ok || fail "the report lacks \"$line\""
done
[ "$(grep -c ': no gauge$' "$work/clicked.txt")" = 20 ] && ok ||
  fail "$(grep -c ': no gauge$' "$work/clicked.txt") clicks outside the gauges, not 20: $(cat "$work/clicked.txt")"

echo "$passed passed, $failed failed"
[ $failed -eq 0 ]
