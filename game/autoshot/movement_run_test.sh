#!/usr/bin/env bash
# The movement harnesses on the sample map, headless: the movement test's
# ten phases, the ledge test over the sample map's case file, a short walk
# test and the lean test each end the program by themselves with success
# and log what the pawn did.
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
run() { env -u DISPLAY -u WAYLAND_DISPLAY HARNAK_PATH="$install" "$@" timeout 90 ./tarnwick --map mp_drillyard --bots 0 >out.txt 2>&1; }

# The movement test starts at the south allied spawn (of two the match may
# pick): from the north one, its strafes under load can end in line with
# something solid, and the sprint runs into it.
run TARNWICK_MOVETEST=1 TARNWICK_SPAWN=-384,-64,0,0
rc=$?
[ "$rc" -eq 0 ] || fail "the movement test ended with status $rc"
for phase in "settle" "strafe left" "diagonal" "run forward" "sprint" "backpedal" "strafe" "crouch walk" \
  "prone crawl" "jump"; do
  grep -Eq "movetest $phase +speed +[0-9.]+ u/s  peak +-?[0-9.]+ u  eye +[0-9.]+ u  sprint_left [0-9.]+s pos Vec3\(" \
    out.txt || fail "no movetest line for $phase"
done
# Sprinting is faster than running, running faster than a crouched walk,
# and the jump leaves the ground.
speed() { grep -E "movetest $1 +speed" out.txt | sed -E 's/.* speed +([0-9.]+) u\/s.*/\1/'; }
peak() { grep -E "movetest $1 +speed" out.txt | sed -E 's/.* peak +(-?[0-9.]+) u .*/\1/'; }
awk -v r="$(speed "run forward")" -v c="$(speed "crouch walk")" -v s="$(speed "sprint")" \
  'BEGIN { exit !(r > 100 && c > 0 && c < r && s > r) }' || fail "the phases' speeds are not those of running, sprinting and crouching"
awk -v j="$(peak "jump")" 'BEGIN { exit !(j > 20) }' || fail "the jump phase did not leave the ground"

run TARNWICK_LIPTEST=cases.txt
rc=$?
[ "$rc" -eq 0 ] || fail "the ledge test ended with status $rc"
grep -Eq "liptest: [0-9]+ of [0-9]+ crossed \([0-9]+ cases skipped, mantle hint in [0-9]+\); failed cases \[[0-9, ]*\]" \
  out.txt || fail "no ledge test summary"
grep -Eq "liptest: [1-9][0-9]* of " out.txt || fail "the ledge test crossed nothing"

run TARNWICK_WALK=3 TARNWICK_WALK_KEYS="KeyW, Space"
rc=$?
[ "$rc" -eq 0 ] || fail "the walk test ended with status $rc"
grep -Eq "walk 0\.0: at \(-?[0-9.]+, -?[0-9.]+, -?[0-9.]+\) speed [0-9]+ up -?[0-9]+ ground (true|false) normal \[" out.txt ||
  fail "no walk line at the start"
grep -Eq "walk 2\.[0-9]: at .* speed [1-9][0-9]* " out.txt || fail "the walk test did not walk"
grep -Eq "walk [0-9.]+: .* ground false " out.txt || fail "the walk test's jumps never left the ground"
# The lean test finds a wall's edge near the spawn, traces the given shot
# into the east wall (880 in away), names its screenshots and ends.
run TARNWICK_LEANTEST="$dir/lean" TARNWICK_SHOTTRACE="-400,0,60,0,0"
rc=$?
[ "$rc" -eq 0 ] || fail "the lean test ended with status $rc"
grep -Eq "shot trace: 880\.0 units: .* at Wrenfall \(480, 0, 60\)" out.txt || fail "no shot trace into the east wall"
grep -q "lean test: $dir/lean/hip_90.png" out.txt || fail "the lean test did not reach its last step"
run TARNWICK_LEANTEST="$dir/lean"
grep -Eq "lean test: a wall's edge at Wrenfall \(-?[0-9]+, -?[0-9]+, -?[0-9]+\), yaw [0-9]+" out.txt ||
  fail "the lean test found no wall's edge"
echo "movement run: ok"
