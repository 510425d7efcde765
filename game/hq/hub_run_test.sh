#!/usr/bin/env bash
# The headquarters hub on the sample map, headless, twice with one profile:
# the hub starts from TARNWICK_HQ at the given spawn, the hub's driver walks
# the sample's obstacle course, the timed run's notice is logged and its time
# lands in the profile's best times; the second start reads them back and
# keeps both. The hub's figures, helicopter, road traffic, workers and
# recruit are placed from the sample map's entities. A custom camo saved in
# the profile and worn by a class weapon is read at each start and survives
# the stats file being rewritten. The staged scenes of three campaign zones
# come in as their reads finish. A third run stands the driver at the
# sample's rifle range: it aims at the bullseye and its training fire,
# pressed through the player's input, hits it.
set -u
. "${BASH_SOURCE[0]%/*}/../../scripts/run-test-common.sh"
exe=$1
install=$(cd "$2" && pwd)
rt_enter "$exe"
fail() { echo "$1"; echo "--- log:"; grep -E "headquarters|hqrun|ui: |custom camo" tarnwick.log 2>/dev/null | tail -60; exit 1; }

mkdir -p data
camo="2,4,c44024.181816.60683a.baa074,5,90,1,Marsh"
printf 'dvar tarnwick_ccamo_2 %s\ndvar tarnwick_unlocks all\n201 25\n209 302\n' "$camo" > data/stats.txt
stat() { sed -nE "s/^$1 (-?[0-9]+)$/\1/p" data/stats.txt; }

for run in 1 2; do
  env -u DISPLAY -u WAYLAND_DISPLAY HARNAK_PATH="$install" TARNWICK_PROFILEDIR="$dir/data" TARNWICK_SIM=22 \
    TARNWICK_HQ="-150, 0, 8, 0" TARNWICK_HQRUN=obstacle bash "$rt_follow" ./tarnwick >out.txt 2>&1
  rc=$?
  [ "$rc" = 0 ] || fail "run $run ended with status $rc"
  grep -qF "headquarters: in mp_drillyard" tarnwick.log || fail "run $run: the hub did not start on the sample map"
  grep -qF "headquarters: 1 pop-up targets, 0 doors and clips moved" tarnwick.log || fail "run $run: no training base"
  for line in "headquarters: 3 figures" "headquarters: the Black Hawk flies its route" \
    "headquarters: 8 road vehicles on 1 roads" "headquarters: 2 people at work" \
    "headquarters: 1 recruits on the obstacle course"; do
    grep -qF "$line" tarnwick.log || fail "run $run: no \"$line\" in the log"
  done
  # The staged scenes of the three campaign zones, read while the hub runs.
  for scene in "gallowmoor here [0-9.]+ s after the start, 4 people" "duskwell here [0-9.]+ s after the start, 2 people" \
    "thornbury here [0-9.]+ s after the start, 2 people"; do
    grep -qE "headquarters: $scene \([0-9]+ ms to set out\)$" tarnwick.log || fail "run $run: no \"$scene\" in the log"
  done
  notice=$(grep -oE 'headquarters: "Obstacle course [0-9]+:[0-9]{2}\.[0-9][^"]*"' tarnwick.log | head -n 1)
  [ -n "$notice" ] || fail "run $run: no obstacle course result in the log"
  if grep -qF "custom camo slot" tarnwick.log; then fail "run $run: the saved custom camo did not read"; fi
  [ -n "$(stat 7810)" ] && [ "$(stat 7810)" -gt 0 ] || fail "run $run: no best time in the stats file"
  grep -qxF "dvar tarnwick_ccamo_2 $camo" data/stats.txt || fail "run $run: the custom camo was lost from the stats file"
  [ "$(stat 209)" = 302 ] || fail "run $run: the class weapon's camo is $(stat 209), not 302"
  echo "run $run: $notice"
done
[ -n "$(stat 7811)" ] && [ "$(stat 7811)" -gt 0 ] || fail "the second run did not keep the first run's time"

env -u DISPLAY -u WAYLAND_DISPLAY HARNAK_PATH="$install" TARNWICK_PROFILEDIR="$dir/range" TARNWICK_SIM=14 \
  TARNWICK_HQ=1 TARNWICK_HQRUN=range bash "$rt_follow" ./tarnwick >out.txt 2>&1
rc=$?
[ "$rc" = 0 ] || fail "the range run ended with status $rc"
range=$(grep -oE 'hqrun: armed true at 3300 -1100 0 standing 1 aim true idle range [0-9]+ hits [0-9]+ shots' tarnwick.log |
  tail -n 1)
[ -n "$range" ] || fail "the range run: the driver did not stand in the stall aiming at the bullseye"
hits=$(echo "$range" | sed -E 's/.* range ([0-9]+) hits.*/\1/')
[ "$hits" -gt 0 ] || fail "the range run: the training fire hit nothing ($range)"
echo "range run: $range"
echo "hub run: ok (best times $(stat 7810) ms and $(stat 7811) ms)"
