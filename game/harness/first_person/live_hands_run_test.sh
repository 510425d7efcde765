#!/usr/bin/env bash
# The live-hands A/B run on the sample map, headless, with both scene
# switches: the stairs search (the yard has none), then the nearest wall is
# faced, both phases run and the program ends by itself.
set -u
. "${BASH_SOURCE[0]%/*}/../../../scripts/run-test-common.sh"
exe=$1
install=$2
rt_enter "$exe"
fail() { echo "$1"; echo "--- output:"; tail -60 out.txt 2>/dev/null; exit 1; }

env -u DISPLAY -u WAYLAND_DISPLAY HARNAK_PATH="$install" TARNWICK_LIVEHANDS_AB="$dir/shots/ab" \
  TARNWICK_LIVEHANDS_STAIRS=1 TARNWICK_LIVEHANDS_WALL=1 bash "$rt_follow" ./tarnwick --map mp_drillyard --bots 0 >out.txt 2>&1
rc=$?
[ "$rc" -eq 0 ] || fail "the live-hands run ended with status $rc"
rt_no_class_menu
grep -q "live hands test: no stairs near the spawn" out.txt || fail "no stairs search"
grep -Eq "live hands test: facing a wall 20 units off, yaw [0-9]+$" out.txt || fail "no wall faced"
[ -d shots/ab ] || fail "no screenshot folder"
exit 0
