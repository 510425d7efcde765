#!/usr/bin/env bash
# The view-model test on the sample map under a virtual display: it writes
# its thirteen screenshots and ends by itself; the gun in hand shows (the
# lower right of the idle screenshot differs from the same frame with the
# view model hidden, while the upper left, the world behind, stays alike).
# The rifle's clips move the gun between the steps. The player's own body is
# built beside the gun in hand.
# The match has no bots, so nothing walks into the pictures or shoots.
# A third run holds the sample sniper rifle and checks its aimed scope picture.
# Aimed, the rifle is held by shaped arms: a sleeved forearm shows.
set -u
. "${BASH_SOURCE[0]%/*}/../../scripts/run-test-common.sh"
exe=$1
image_check=$2
install=$3
rt_enter "$exe"
fail() { echo "$1"; echo "--- output:"; tail -40 out.txt 2>/dev/null; exit 1; }
if ! command -v Xvfb >/dev/null && [ -z "${DISPLAY:-}" ]; then
  echo "view-model run: no display, skipped"
  exit 77
fi
# The software renderer draws a frame in a fraction of a second on a quiet
# machine and in seconds under a loaded one (a suite in parallel, builds);
# the 18 s of match time take at least 74 frames, so the limits are wide.
run() {  # folder, extra environment
  local folder=$1
  shift
  # A small fixed window keeps the software renderer quick on a busy machine.
  env TARNWICK_UIDUMP=1 HARNAK_PATH="$install" TARNWICK_VMTEST="$dir/$folder" TARNWICK_RES=640x360 "$@" "$with_display" "$rt_follow" \
    ./tarnwick --map mp_drillyard --bots 0 >out.txt 2>&1
}
run shots
rc=$?
[ "$rc" -eq 0 ] || fail "the view-model test ended with status $rc"
rt_no_class_menu
steps="0_idle 1_fire 2_ads 3_ads_fire 4_unads 5_reload 6_sprint_in 7_sprint 8_sprint_loop 9_sprint_out 10_walk 11_inspect_left 12_inspect_right"
for s in $steps; do
  f="$dir/shots/vm_$s.png"
  [ -f "$f" ] || fail "no $f"
  read -r w h colours < <("$image_check" "$f") || fail "unreadable $f"
  [ "$colours" -gt 16 ] || fail "$f looks blank: $colours colours in ${w}x$h"
done
grep -q "viewmodel: .* + .* camo 0 (" out.txt || fail "no view model was built"
grep -Eq "first_person: own body for You \(22 joints, 2 surfaces\)$" out.txt || fail "no own body was built"
# The rifle's clips play: aiming brings the gun to the middle, the reload
# lowers it (the pawn stands still; the lower half changes).
for s in 2_ads 5_reload; do
  d=$("$image_check" "$dir/shots/vm_0_idle.png" "$dir/shots/vm_$s.png" 0 0.5 1 1) || fail "no comparison"
  awk -v d="$d" 'BEGIN { exit !(d > 2) }' || fail "vm_$s looks like idle: the lower half differs by $d"
done
# Aimed, the gun is held by arms: a sleeved forearm reaches in from the
# lower left to the hand under the gun (the sleeve's green, lit, is nowhere
# in the view's upper half, the yard's walls and sky, nor in its floor; the
# arms' old blocks, skin all over, showed none of it).
sleeve() { "$image_check" "$1" --near 41 51 28 12 "$2" "$3" "$4" "$5"; }
arm=$(sleeve "$dir/shots/vm_2_ads.png" 0 0.7 0.45 1) || fail "no colour share"
sky=$(sleeve "$dir/shots/vm_2_ads.png" 0 0 1 0.5) || fail "no colour share"
awk -v a="$arm" -v s="$sky" 'BEGIN { exit !(a > 0.04 && s < 0.005) }' ||
  fail "the aimed gun is held by no sleeved arm: the lower left holds $arm of sleeve colour, the upper half $sky"
# An empty dummy list hides the view models and places no dummy (the
# animation test's switch would run its whole programme instead).
run hidden TARNWICK_DUMMY_AT=
rc=$?
[ "$rc" -eq 0 ] || fail "the hidden view-model run ended with status $rc"
rt_no_class_menu
gun=$("$image_check" "$dir/shots/vm_0_idle.png" "$dir/hidden/vm_0_idle.png" 0.5 0.5 1 1) || fail "no comparison"
world=$("$image_check" "$dir/shots/vm_0_idle.png" "$dir/hidden/vm_0_idle.png" 0 0 0.3 0.3) || fail "no comparison"
awk -v g="$gun" -v w="$world" 'BEGIN { exit !(g > 4 && g > 2 * w) }' ||
  fail "the gun does not show: lower right differs by $gun, upper left by $world"
# The sample sniper rifle in the classic scope style: aimed, its scope
# picture covers the view with black bars at the sides, where the idle shot
# shows the world.
run sniper TARNWICK_LOADOUT=sample_sniper TARNWICK_SCOPE=classic
rc=$?
[ "$rc" -eq 0 ] || fail "the sniper view-model run ended with status $rc"
rt_no_class_menu
grep -q "viewmodel: .* + sample_sniper camo 0 (" out.txt || fail "no sniper view model was built"
bars=$("$image_check" "$dir/sniper/vm_0_idle.png" "$dir/sniper/vm_2_ads.png" 0 0 0.1 1) || fail "no comparison"
awk -v b="$bars" 'BEGIN { exit !(b > 40) }' || fail "the aimed sniper shows no scope picture: its left edge differs by $bars"
echo "view-model run: ok (gun region $gun, world $world, scope bars $bars, aimed arm $arm)"
