#!/usr/bin/env bash
# The movement harnesses on the sample map, headless: the ledge test over the
# sample map's case file, a short walk test and the lean test each end the
# program by themselves with success and log what the pawn did. (The
# movement test's phases need open ground: movetest_open_run_test.sh.)
set -u
. "${BASH_SOURCE[0]%/*}/../../scripts/run-test-common.sh"
exe=$1
install=$2
cases=$3
rt_scratch
rt_program "$exe"
cp "$cases" "$dir/cases.txt"
cd "$dir"
fail() { echo "$1"; echo "--- output:"; cat out.txt 2>/dev/null; exit 1; }
run() { env -u DISPLAY -u WAYLAND_DISPLAY HARNAK_PATH="$install" "$@" bash "$rt_follow" ./tarnwick --map mp_drillyard --bots 0 >out.txt 2>&1; }

run TARNWICK_LIPTEST=cases.txt
rc=$?
[ "$rc" -eq 0 ] || fail "the ledge test ended with status $rc"
rt_no_class_menu
grep -Eq "liptest: [0-9]+ of [0-9]+ crossed \([0-9]+ cases skipped, mantle hint in [0-9]+\); failed cases \[[0-9, ]*\]" \
  out.txt || fail "no ledge test summary"
grep -Eq "liptest: [1-9][0-9]* of " out.txt || fail "the ledge test crossed nothing"

run TARNWICK_WALK=3 TARNWICK_WALK_KEYS="KeyW, Space"
rc=$?
[ "$rc" -eq 0 ] || fail "the walk test ended with status $rc"
rt_no_class_menu
# The first walk line is the walk's first frame: at 0.0 s, or later when that
# frame came late on a busy machine.
grep -E "walk [0-9.]+: " out.txt | head -1 |
  grep -Eq "walk [0-9]+\.[0-9]: at \(-?[0-9.]+, -?[0-9.]+, -?[0-9.]+\) speed [0-9]+ up -?[0-9]+ ground (true|false) normal \[" ||
  fail "no walk line at the start"
grep -Eq "walk 2\.[0-9]: at .* speed [1-9][0-9]* " out.txt || fail "the walk test did not walk"
grep -Eq "walk [0-9.]+: .* ground false " out.txt || fail "the walk test's jumps never left the ground"
# The lean test finds a wall's edge near the spawn, traces the given shot
# into the east wall (880 in away), names its screenshots and ends.
run TARNWICK_LEANTEST="$dir/lean" TARNWICK_SHOTTRACE="-400,0,60,0,0"
rc=$?
[ "$rc" -eq 0 ] || fail "the lean test ended with status $rc"
rt_no_class_menu
grep -Eq "shot trace: 880\.0 units: .* at Wrenfall \(480, 0, 60\)" out.txt || fail "no shot trace into the east wall"
grep -q "lean test: $dir/lean/hip_90.png" out.txt || fail "the lean test did not reach its last step"
run TARNWICK_LEANTEST="$dir/lean"
grep -Eq "lean test: a wall's edge at Wrenfall \(-?[0-9]+, -?[0-9]+, -?[0-9]+\), yaw [0-9]+" out.txt ||
  fail "the lean test found no wall's edge"
echo "movement run: ok"
