#!/usr/bin/env bash
# The scripted laser test on the sample install under a virtual display, the
# local player holding the sample rifle (whose models have a muzzle tag) with
# the infrared laser: the script runs to its end by itself and writes its
# eight pictures; under the goggles the beams are drawn (the beam log counts
# a drawn beam), a shot's landing is measured against the dot, and the
# pictures taken under the goggles show the beam's pale pixels between the
# muzzle and the dot, which no class menu or hint covers.
set -u
. "${BASH_SOURCE[0]%/*}/../../../scripts/run-test-common.sh"
exe=$1
image_check=$2
install=$(cd "$3" && pwd)
rt_need_display
rt_enter "$exe"
rt_log_lines=40

env TARNWICK_UIDUMP=1 HARNAK_PATH="$install" TARNWICK_LOADOUT=sample_rifle TARNWICK_LASER=1 TARNWICK_LASERTEST="$dir/shots" \
  TARNWICK_RES=640x360 "$with_display" "$rt_follow" ./tarnwick --map mp_drillyard --bots 0 >out.txt 2>&1
rc=$?
[ "$rc" = 0 ] || fail "the laser test ended with status $rc"
rt_no_class_menu
for step in hip mid_burst laser_aim bot unit_close unit_close_pistol unit_world no_nv; do
  [ -f "shots/laser_$step.png" ] || fail "no picture laser_$step.png"
done
grep -q "ui: picked" tarnwick.log && fail "a class was picked at a class menu: the developer class did not stand"
drawn=$(grep -cE "laser: [1-9][0-9]* viewers, [1-9][0-9]* shining, [1-9][0-9]* drawn" tarnwick.log)
[ "$drawn" -gt 0 ] || fail "the beam log never counted a drawn beam"
grep -qE "laser test: a shot landed [0-9]+\.[0-9] units from the dot \([0-9.]+ units away\)" tarnwick.log ||
  fail "no shot's landing was measured against the dot"
# The beam under the goggles: pale grey (its blue well above the floor's),
# about a hundred pixels from the muzzle in the lower middle to the dot.
for step in hip mid_burst laser_aim; do
  share=$("$image_check" "shots/laser_$step.png" --near 107 110 104 6 0.45 0.45 0.62 0.7) ||
    fail "unreadable laser_$step.png"
  awk -v s="$share" 'BEGIN { exit !(s >= 0.004) }' ||
    fail "laser_$step.png shows no beam between the muzzle and the dot ($share of the region)"
done
echo "laser harness run: ok ($drawn beam log lines with a drawn beam)"
