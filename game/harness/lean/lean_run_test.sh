#!/usr/bin/env bash
# The lean test on the sample map, headless: it puts the pawn at a wall's
# edge near the spawn, aims with its own stand-in mouse, and the automatic
# lean leans the pawn out past the edge before the test ends by itself.
set -u
. "${BASH_SOURCE[0]%/*}/../../../scripts/run-test-common.sh"
rt_begin "$1" "$2"
fail() { echo "$1"; echo "--- output:"; cat out.txt 2>/dev/null; exit 1; }
env -u DISPLAY -u WAYLAND_DISPLAY HARNAK_PATH="$install" TARNWICK_LEANTEST="$dir/lean" \
  bash "$rt_follow" ./tarnwick --map mp_drillyard --bots 0 >out.txt 2>&1
rc=$?
[ "$rc" -eq 0 ] || fail "the lean test ended with status $rc"
rt_no_class_menu
grep -Eq "lean test: a wall's edge at Wrenfall " out.txt || fail "the lean test found no wall's edge"
lean=$(sed -nE 's/.*lean test: leaning (-?[0-9.]+)$/\1/p' out.txt | head -n 1)
[ -n "$lean" ] || fail "no leaning line"
awk -v l="$lean" 'BEGIN { exit !(l >= 0.1 || l <= -0.1) }' || fail "aiming at the edge did not lean (leaning $lean)"
grep -q "lean test: $dir/lean/hip_90.png" out.txt || fail "the lean test did not reach its last step"
echo "lean run: ok"
