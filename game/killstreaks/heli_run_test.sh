#!/usr/bin/env bash
# The attack helicopter in a headless match on the sample yard with one
# enemy bot, through the streak test harness's whole default script: the
# map's routes are read, the helicopter comes in on its entry route, its
# cannon hits the bot (the bot's health, which the harness raises to 5000,
# drops in the simulation log's status lines after the call), the harness's
# two rocket hits shoot it down and it crashes along the yard's crash route
# and explodes. Its effects are in the sample install: the effects log's
# dumps show the cannon's flash loaded as it first plays (the others are
# prepared under the load screen), and none of its effects is missing. The
# harness holds the player's health high, so the bot cannot end the streak
# before the call: one run decides.
set -u
. "${BASH_SOURCE[0]%/*}/../../scripts/run-test-common.sh"
rt_begin "$@"
rt_log_lines=80

effects="muzzleflashes/cobra_20mm_flash_mp smoke/smoke_trail_white_heli smoke/smoke_trail_black_heli
  fire/fire_smoke_trail_L explosions/aerial_explosion explosions/aerial_explosion_large
  explosions/helicopter_explosion_cobra"

rm -rf shots
# The script ends the program at its test time 59.6 s, before the
# simulation log's 66 s.
rt_run TARNWICK_SIM=66 TARNWICK_STREAKTEST="$dir/shots" TARNWICK_FXDUMP=/ --map mp_drillyard --bots 1
rt_no_class_menu
grep -qF "helicopter: 1 paths in, 1 loop, 1 crash, 1 leave points" tarnwick.log || fail "no routes line"
if ! grep -Eq "helicopter: vehicle_(cobra_helicopter_fly|mi24p_hind_desert) in for (Allies|Axis) from Wrenfall \(-3000\.0, 0\.0, 1600\.0\)$" tarnwick.log; then
  grep -Eq "feed: .+\]  You$" tarnwick.log && fail "the helicopter did not come: the player was killed, which the harness should prevent"
  fail "the helicopter did not come"
fi
# Status lines after the call: the bot's health below the harness's 5000.
sed -n '/helicopter: vehicle_/,$p' tarnwick.log | grep -E "tarnwick::bots: bot .* hp [0-9]+ " |
  grep -Eq " hp ([1-9][0-9]{0,2}|[1-4][0-9]{3}) " || fail "the helicopter never hit the bot"
grep -qF "fxdump muzzleflashes/cobra_20mm_flash_mp[0]" tarnwick.log || fail "the cannon's flash never played"
grep -Eq "streak test: heli_firing at [0-9]+\.[0-9] s$" tarnwick.log || fail "no mark when the cannon first fired"
grep -Eq "helicopter: shot down by .+$" tarnwick.log || fail "the rocket hits did not shoot the helicopter down"
grep -qF "helicopter: exploded" tarnwick.log || fail "the crash did not end in the explosion"
for e in $effects; do
  ! grep -qF "effect $e not found" tarnwick.log || fail "the helicopter's effect $e is missing"
done
echo "heli run: ok"
