#!/usr/bin/env bash
# The airstrike called in through the laptop screen, in a virtual display
# (the screen needs a renderer): the streak test harness on the warren earns
# the airstrike, the laptop comes up with its screen built, and the
# harness's simulated click on the laptop's map (its cursor at the centre)
# calls the strike in at the map's middle. The harness holds the player's
# health while it drives the script, so the bot cannot end the streak before
# the call (a death resets the count).
set -u
. "${BASH_SOURCE[0]%/*}/../../../scripts/run-test-common.sh"
rt_need_display
rt_begin "$@"
rt_log_lines=80

TARNWICK_UIDUMP=1 HARNAK_PATH="$install" TARNWICK_SIM=18 TARNWICK_STREAKTEST="$dir/shots" TARNWICK_STREAKTEST_CLICK=1 TARNWICK_HUDLOG=1 \
  "$with_display" "$rt_follow" ./tarnwick --map mp_warren --bots 1 >out.txt 2>&1
rc=$?
[ "$rc" = 0 ] || fail "the run ended with status $rc"
rt_no_class_menu
grep -qF "laptop screen: built" tarnwick.log || fail "the laptop screen was never built"
if ! grep -Eq "airstrike: called at Wrenfall \[-?[0-9]+\.0, -?[0-9]+\.0, -?[0-9]+\.0\], starting in 0\.0 s$" tarnwick.log; then
  grep -Eq "feed: .+\]  You$" tarnwick.log &&
    fail "the airstrike was not called through the laptop: the player was killed while the harness held its health"
  fail "the airstrike was not called through the laptop"
fi
# The laptop took the pick: the flat map never came up.
grep -q "hud: airstrike map shown" tarnwick.log && fail "the flat airstrike map showed while the laptop was up"
[ -f shots/airstrike_laptop_held.png ] || fail "no picture of the held laptop"
echo "laptop run: ok"
