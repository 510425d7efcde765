#!/usr/bin/env bash
# The sentry gun in a headless match on the sample yard: the streak test
# harness's care-package and sentry script earns it, carries and plants it,
# walks the player through it (its tripod the training level's, the sample
# yard's own, its gun from the shared zone), holds a practice dummy in front of it, which the gun
# targets and fires at, and then wrecks it with the dummy's rocket hit; none
# of the crate's and the gun's effects is missing from the sample install.
# The player starts north of the yard's hedge facing east, so the gun is
# planted with open ground in its arc (from the spawn beside the hedge it
# faces the hedge, which it cannot see through). The harness waits for the
# crate to settle, opens it from beside it and plants the gun from where its
# script began, so neither hangs on where the tumbling crate came down.
set -u
. "${BASH_SOURCE[0]%/*}/../../scripts/run-test-common.sh"
rt_begin "$@"
rt_log_lines=80

check() {
  grep -Eq "sentry: planted \(tripod and gun\) at Wrenfall \[-?[0-9]+\.0, -?[0-9]+\.0, -?[0-9]+\.0\]$" tarnwick.log ||
    { echo "the sentry gun was not planted"; return 1; }
  grep -Eq "sentry: targets dummy 12 m$" tarnwick.log || { echo "the sentry gun never targeted the dummy"; return 1; }
  grep -Eq "streak test: sentry_firing at [0-9]+\.[0-9] s$" tarnwick.log ||
    { echo "the sentry gun never fired at its target"; return 1; }
  grep -Eq "streak test: walked through the sentry: -?[0-9]+ units past it \(started 90 before\)$" tarnwick.log ||
    { echo "no walk past the sentry"; return 1; }
  grep -Eq "sentry: destroyed by .+$" tarnwick.log || { echo "the gun was not wrecked"; return 1; }
  local e
  for e in muzzleflashes/saw_flash_wv explosions/small_vehicle_explosion smoke/damaged_vehicle_smoke \
    smoke/thin_light_smoke_m smoke/thin_light_smoke_l; do
    ! grep -qF "effect $e not found" tarnwick.log || { echo "the effect $e is missing"; return 1; }
  done
  ! grep -qE "kill streaks: (no props from|com_tripod not in) " tarnwick.log ||
    { echo "the tripod's model was missing"; return 1; }
}

rt_run TARNWICK_SIM=50 TARNWICK_STREAKTEST="$dir/shots" TARNWICK_STREAKTEST_SORREL=1 \
  TARNWICK_STREAKS="uav,care_package,sentry_gun" TARNWICK_DUMMY_AT=12 TARNWICK_SPAWN=-100,300,0,0 --map mp_drillyard --bots 0
rt_no_class_menu
why=$(check) || fail "$why"
echo "sentry run: ok"
