#!/usr/bin/env bash
# A headless domination match on the generated warren without bots: the
# HUD log names the objective icons the HUD drew (the flags' waypoints in
# the view and their icons on the minimap), so the HUD update hands the
# mode's objective state to the draw.
set -u
. "${BASH_SOURCE[0]%/*}/../../../scripts/run-test-common.sh"
exe=$1
install=$(cd "$2" && pwd)
rt_enter "$exe"
fail() { echo "$1"; echo "--- log:"; tail -80 tarnwick.log 2>/dev/null; exit 1; }
env -u DISPLAY -u WAYLAND_DISPLAY HARNAK_PATH="$install" TARNWICK_SIM=8 TARNWICK_HUDLOG=1 \
  bash "$rt_follow" ./tarnwick --map mp_warren --mode dom --bots 0 >out.txt 2>&1
rc=$?
[ "$rc" = 0 ] || fail "the run ended with status $rc"
grep -q "hud: mp_warren has no minimap" tarnwick.log && fail "the warren has no minimap"
grep -Eq "hud: objective icon shown: waypoint_[a-z]+_[a-z]$" tarnwick.log ||
  fail "no flag waypoint was drawn in the view"
grep -Eq "hud: objective icon shown: compass_waypoint_[a-z]+_[a-z]$" tarnwick.log ||
  fail "no flag icon was drawn on the minimap"
echo "hud objectives run: ok"
