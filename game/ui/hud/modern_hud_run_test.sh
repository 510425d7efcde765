#!/usr/bin/env bash
# The sprite-sheet HUD in a window: a player whose saved settings choose HUD
# Style "Modern" plays on the drill yard with practice targets and a time
# limit; the HUD photograph kills a target and, once its kill-feed line has
# faded in, photographs the view. The same run with the HUD switched off
# ("nohud") is the reference: each of the five panels' rectangles (the
# compass rail, the minimap frame, the ammunition panel, the score panel
# with its timer, the kill feed's plate) differs from it far more than a
# stretch of the view no panel covers.
set -u
. "${BASH_SOURCE[0]%/*}/../../../scripts/run-test-common.sh"
exe=$1
install=$(cd "$2" && pwd)
check=$(cd "$(dirname "$3")" && pwd)/$(basename "$3")
rt_need_display
rt_enter "$exe"
fail() { echo "$1"; echo "--- log:"; tail -60 "${2:-tarnwick.log}" 2>/dev/null; exit 1; }
# The settings as the Settings page saves them (read only: the run keeps no stats).
printf 'dvar cg_hudstyle modern\n' >"$dir/settings.txt"
for run in modern off; do
  mkdir -p "$run"
  rt_program "$exe" "$dir/$run"
  extra=TARNWICK_STATSFILE="$dir/settings.txt"
  [ "$run" = off ] && extra=TARNWICK_PERF=nohud
  (cd "$run" && env "$extra" TARNWICK_UIDUMP=1 XDG_DATA_HOME="$dir/$run/data" HARNAK_PATH="$install" TARNWICK_HUDSHOT="$dir/$run/shots" \
    TARNWICK_TARGETS=12,20 TARNWICK_TIMELIMIT=600 TARNWICK_RES=640x360 \
    "$with_display" bash "$rt_follow" ./tarnwick --map mp_drillyard --bots 0 >out.txt 2>&1)
  rc=$?
  [ "$rc" -eq 0 ] || fail "the $run run ended with status $rc" "$run/tarnwick.log"
  rt_no_class_menu "$run/tarnwick.log"
  grep -q "hud shot: killed" "$run/tarnwick.log" || fail "the $run run killed no target" "$run/tarnwick.log"
  grep -q "render: screenshot saved to .*hud.png" "$run/tarnwick.log" || fail "the $run run saved no photograph" "$run/tarnwick.log"
done
if rt_logged_faults hud modern/tarnwick.log; then
  fail "the HUD logged an error" modern/tarnwick.log
fi
# A panel shows when its rectangle differs clearly from the run without the HUD, and three times more than the open view.
differs() { awk -v d="$1" -v s="$2" 'BEGIN { exit !(d > 6 && d > 3 * s) }'; }
a=modern/shots/hud.png
b=off/shots/hud.png
open=$("$check" "$a" "$b" 0.62 0.12 0.8 0.3) || fail "unreadable photographs" modern/tarnwick.log
report="open view $open"
# Fractions of the 640 x 360 window: the HUD's 640 x 480 units at 0.75 pixels a unit.
while read -r name x0 y0 x1 y1; do
  d=$("$check" "$a" "$b" "$x0" "$y0" "$x1" "$y1")
  report="$report, $name $d"
  differs "$d" "$open" || fail "no $name: its rectangle is much the same without the HUD ($report)" modern/tarnwick.log
done <<'EOF'
compass-rail 0.42 0.012 0.58 0.06
minimap-frame 0.012 0.02 0.138 0.24
ammunition-panel 0.85 0.9 0.985 0.98
score-panel 0.012 0.262 0.138 0.365
timer-plate 0.012 0.382 0.12 0.44
kill-feed-plate 0.008 0.885 0.04 0.93
EOF
echo "modern hud run: ok ($report)"
