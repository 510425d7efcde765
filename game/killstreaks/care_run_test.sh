#!/usr/bin/env bash
# The care package in a headless match on the sample yard: the streak test
# harness's care-package script earns it, calls it in and throws the marker;
# the courier (the shared zone's helicopter of the thrower's side) is sent to the marker, the crate (the model that
# the sample yard, the training level, holds for every map) falls, lands and is opened by
# the player, who gets a streak or ammunition. The harness holds every
# pawn's health while it drives the script, so the enemy bot cannot end the
# streak; it waits for the crate to settle and stands the player on the
# ground beside it, within reach. The player starts in the middle of the
# yard, so the harness's moves keep it on the ground.
set -u
. "${BASH_SOURCE[0]%/*}/../../scripts/run-test-common.sh"
exe=$1
install=$(cd "$2" && pwd)
rt_enter "$exe"
fail() { echo "$1"; echo "--- log:"; tail -80 tarnwick.log 2>/dev/null; exit 1; }

env -u DISPLAY -u WAYLAND_DISPLAY HARNAK_PATH="$install" TARNWICK_SIM=50 TARNWICK_STREAKTEST="$dir/shots" \
  TARNWICK_STREAKTEST_SORREL=1 TARNWICK_STREAKS="uav,care_package,sentry_gun" TARNWICK_SPAWN=-100,0,0,0 \
  bash "$rt_follow" ./tarnwick --map mp_drillyard --bots 1 >out.txt 2>&1
rc=$?
[ "$rc" = 0 ] || fail "the run ended with status $rc"
rt_no_class_menu
! grep -qE "kill streaks: (no props from|com_plasticcase_beige_big not in) " tarnwick.log || fail "the crate's model was missing"
if ! grep -Eq "care package: (vehicle_cobra_helicopter_fly \(Allies|vehicle_mi24p_hind_desert \(Axis)\) to Wrenfall \[-?[0-9]+\.0, -?[0-9]+\.0, -?[0-9]+\.0\], (Ammo|Streak\((Uav|Sentry)\))$" tarnwick.log;
then
  grep -Eq "feed: .+\]  You$" tarnwick.log && fail "no courier came: the player was killed while the harness held its health"
  fail "no courier came"
fi
grep -Eq "care package: landed at Wrenfall \[" tarnwick.log || fail "the crate never landed"
! grep -qF "streak test: no spot beside the crate" tarnwick.log || fail "the harness found no spot beside the crate"
grep -Eq "care package: You opened [0-9]+v[0-9]+'s (Ammo|UAV|Sentry Gun)$" tarnwick.log || fail "the crate was not opened"
echo "care run: ok"
