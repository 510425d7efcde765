#!/usr/bin/env bash
# A headless match on the sample map: the map's vision file gives its film
# and glow, the night look is read, and the map's light grid is built into
# the irradiance volume that lights models.
set -u
. "${BASH_SOURCE[0]%/*}/../../scripts/run-test-common.sh"
exe=$1
install=$(cd "$2" && pwd)
rt_enter "$exe"
fail() { echo "$1"; echo "--- log:"; tail -60 tarnwick.log 2>/dev/null; exit 1; }

env -u DISPLAY -u WAYLAND_DISPLAY -u TARNWICK_NOVISION HARNAK_PATH="$install" TARNWICK_SIM=3 \
  bash "$rt_follow" ./tarnwick --map mp_drillyard >out.txt 2>&1
rc=$?
[ "$rc" = 0 ] || fail "the run ended with status $rc"
grep -qF "vision: film on, glow on, sun flare on" tarnwick.log || fail "no line 'vision: film on, glow on, sun flare on'"
grep -qF "light grid: 588 points, irradiance volume 218x19x112 (11.1 MB)" tarnwick.log ||
  fail "no line 'light grid: 588 points, irradiance volume 218x19x112 (11.1 MB)'"

# Without the vision files the map has no look; the grid stays.
rm -f tarnwick.log
env -u DISPLAY -u WAYLAND_DISPLAY HARNAK_PATH="$install" TARNWICK_SIM=3 TARNWICK_NOVISION= \
  bash "$rt_follow" ./tarnwick --map mp_drillyard >out.txt 2>&1
rc=$?
[ "$rc" = 0 ] || fail "the run with TARNWICK_NOVISION ended with status $rc"
if grep -qF "vision: film" tarnwick.log; then fail "a look was read with TARNWICK_NOVISION set"; fi
grep -qF "light grid: 588 points" tarnwick.log || fail "no light grid with TARNWICK_NOVISION set"
echo "vision run: ok"
