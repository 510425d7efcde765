#!/usr/bin/env bash
# The attack helicopter in a headless match on the sample yard with one
# enemy bot: the streak test harness earns and calls the helicopter in; the
# map's routes are read, the helicopter comes in on its entry route, and its
# cannon hits the bot (the bot's health, which the harness raises to 5000,
# drops in the simulation log's status lines after the call). A run in which
# the player is killed before the seventh kill is tried again, up to three runs.
set -u
. "${BASH_SOURCE[0]%/*}/../../scripts/run-test-common.sh"
exe=$1
install=$(cd "$2" && pwd)
rt_enter "$exe"
fail() { echo "$1"; echo "--- log:"; tail -80 tarnwick.log 2>/dev/null; exit 1; }

for attempt in 1 2 3; do
  rm -rf shots tarnwick.log
  env -u DISPLAY -u WAYLAND_DISPLAY HARNAK_PATH="$install" TARNWICK_SIM=50 TARNWICK_STREAKTEST="$dir/shots" \
    timeout 180 ./tarnwick --map mp_drillyard --bots 1 >out.txt 2>&1
  rc=$?
  [ "$rc" = 0 ] || fail "the run ended with status $rc"
  grep -qF "helicopter: 1 paths in, 1 loop, 1 crash, 1 leave points" tarnwick.log || fail "no routes line"
  if grep -Eq "helicopter: vehicle_(cobra_helicopter_fly|mi24p_hind_desert) in for (Allies|Axis) from Wrenfall \(-3000\.0, 0\.0, 1600\.0\)$" tarnwick.log;
  then
    # Status lines after the call: the bot's health below the harness's 5000.
    sed -n '/helicopter: vehicle_/,$p' tarnwick.log | grep -E "tarnwick::bots: bot .* hp [0-9]+ " |
      grep -Eq " hp ([1-9][0-9]{0,2}|[1-4][0-9]{3}) " || fail "the helicopter never hit the bot"
    echo "heli run: ok"
    exit 0
  fi
  grep -Eq "feed: .+\]  You$" tarnwick.log || fail "the helicopter did not come, and the player did not die"
  echo "run $attempt: the player was killed before the helicopter; again"
done
fail "the helicopter did not come in three runs"
