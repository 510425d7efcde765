#!/usr/bin/env bash
# The airstrike called in through the laptop screen, in a virtual display
# (the screen needs a renderer): the streak test harness on the warren earns
# the airstrike, the laptop comes up with its screen built, and the
# harness's simulated click on the laptop's map (its cursor at the centre)
# calls the strike in at the map's middle. The bot may kill the player
# before the strike is called (a death resets the count): such a run is
# tried again, up to three runs.
set -u
. "${BASH_SOURCE[0]%/*}/../../../scripts/run-test-common.sh"
rt_need_display
rt_begin "$@"
rt_log_lines=80

for attempt in 1 2 3; do
  rm -rf shots tarnwick.log
  HARNAK_PATH="$install" TARNWICK_SIM=18 TARNWICK_STREAKTEST="$dir/shots" TARNWICK_STREAKTEST_CLICK=1 TARNWICK_HUDLOG=1 \
    "$with_display" "$rt_follow" ./tarnwick --map mp_warren --bots 1 >out.txt 2>&1
  rc=$?
  [ "$rc" = 0 ] || fail "the run ended with status $rc"
  grep -qF "laptop screen: built" tarnwick.log || fail "the laptop screen was never built"
  if grep -Eq "airstrike: called at Wrenfall \[-?[0-9]+\.0, -?[0-9]+\.0, -?[0-9]+\.0\], starting in 0\.0 s$" tarnwick.log;
  then
    # The laptop took the pick: the flat map never came up.
    grep -q "hud: airstrike map shown" tarnwick.log && fail "the flat airstrike map showed while the laptop was up"
    [ -f shots/airstrike_laptop_held.png ] || fail "no picture of the held laptop"
    echo "laptop run: ok"
    exit 0
  fi
  grep -Eq "feed: .+\]  You$" tarnwick.log || fail "the airstrike was not called through the laptop, and the player did not die"
  echo "run $attempt: the player was killed before the airstrike; again"
done
fail "the airstrike was not called in three runs"
