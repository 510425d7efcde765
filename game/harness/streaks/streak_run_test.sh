#!/usr/bin/env bash
# The streak test harness in a headless match on the generated warren with
# one enemy bot: the harness credits the player's kills, calls the UAV in,
# and the airstrike earned on the fifth kill is aimed and queued (its log
# line) and its jets come in with the shared zone's model, none of the
# strike's effects missing from the sample install; the marks are logged and the first makes the screenshot folder;
# the phone of the UAV call is photographed (TARNWICK_MOCAPSHOT makes its folder).
# The harness holds the player's health while it drives the script, so the
# bot cannot end the streak before the call-ins (a death resets the count).
set -u
. "${BASH_SOURCE[0]%/*}/../../../scripts/run-test-common.sh"
exe=$1
install=$(cd "$2" && pwd)
rt_enter "$exe"
fail() { echo "$1"; echo "--- log:"; tail -80 tarnwick.log 2>/dev/null; exit 1; }

# The simulation log ends the match after 30 s and lists the kill feed.
env -u DISPLAY -u WAYLAND_DISPLAY HARNAK_PATH="$install" TARNWICK_SIM=30 TARNWICK_STREAKTEST="$dir/shots" \
  TARNWICK_MOCAPSHOT="$dir/mocap" bash "$rt_follow" ./tarnwick --map mp_warren --bots 1 >out.txt 2>&1
rc=$?
[ "$rc" = 0 ] || fail "the run ended with status $rc"
rt_no_class_menu
grep -qF "streak test: the HUD is up at " tarnwick.log || fail "no line 'streak test: the HUD is up at '"
# A mark logs the test time of the frame that takes it: its scheduled time,
# or up to a frame later (frames are at most 0.25 s long).
for mark in "uav_earned 5.6" "uav_called 7.4" "airstrike_earned 11.6" "airstrike_after 23.7"; do
  set -- $mark
  at=$(sed -nE "s/.*streak test: $1 at ([0-9]+\.[0-9]) s$/\1/p" tarnwick.log | head -n 1)
  [ -n "$at" ] || fail "no line 'streak test: $1 at ... s'"
  awk -v at="$at" -v want="$2" 'BEGIN { exit !(at >= want - 0.01 && at <= want + 0.31) }' ||
    fail "the mark $1 came at $at s, not at $2 s or a frame later"
done
[ -d "$dir/shots" ] || fail "the first mark did not make the screenshot folder"
[ -d "$dir/mocap" ] || fail "the phone of the UAV call was never photographed"
if ! grep -Eq "airstrike: called at Wrenfall \[-?[0-9]+\.0, -?[0-9]+\.0, -?[0-9]+\.0\], starting in 0\.0 s$" tarnwick.log; then
  grep -Eq "feed: .+\]  You$" tarnwick.log && fail "the airstrike was not queued: the player was killed while the harness held its health"
  fail "the airstrike was not queued"
fi
grep -Eq "airstrike: jet 1 in \(vehicle_mig29_desert\)$" tarnwick.log || fail "the strike's first jet had no model"
for e in fire/jet_afterburner smoke/jet_contrail explosions/clusterbomb; do
  ! grep -qF "effect $e not found" tarnwick.log || fail "the airstrike's effect $e is missing"
done
echo "streak run: ok"
