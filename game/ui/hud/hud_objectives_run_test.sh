#!/usr/bin/env bash
# A headless domination match on the generated warren without bots: the
# HUD log names the objective icons the HUD drew (the flags' waypoints in
# the view and their icons on the minimap), so the HUD update hands the
# mode's objective state to the draw. Then search and destroy on the drill
# yard: the bomb sites' waypoints and minimap icons, the bomb's mark on the
# minimap, the sites' crates and the bomb in the world, and under the
# scores the round clock (the match itself has none).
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
env -u DISPLAY -u WAYLAND_DISPLAY HARNAK_PATH="$install" TARNWICK_SIM=4 TARNWICK_HUDLOG=1 TARNWICK_UIDUMP=1 \
  bash "$rt_follow" ./tarnwick --map mp_drillyard --mode sd --bots 0 >out.txt 2>&1
rc=$?
[ "$rc" = 0 ] || fail "the search-and-destroy run ended with status $rc"
for icon in waypoint_target_a waypoint_target_b compass_waypoint_red_a compass_waypoint_red_b compass_waypoint_yellow; do
  grep -qx ".*hud: objective icon shown: $icon" tarnwick.log || fail "no $icon was drawn"
done
grep -qE "model (com_bomb_objective|mil_tntbomb_mp) not found" tarnwick.log && fail "the bomb sites' or the bomb's model is missing"
# The round clock of 2:30 runs down while the match is shown.
shown=$(sed -n '/settle: match shown/,$p' tarnwick.log)
grep -qE "ui text: 2:[0-2][0-9]$" <<<"$shown" || fail "no round clock was drawn"
echo "hud objectives run: ok"
