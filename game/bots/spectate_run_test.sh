#!/usr/bin/env bash
# The spectator in a headless match of bots: TARNWICK_SPECTATE follows the
# first bot whose role is Rusher, and the interval series of
# TARNWICK_SPECTATE_SHOTS (32 pictures of the followed bot, none taken
# without a renderer) ends the program by itself with success.
set -u
. "${BASH_SOURCE[0]%/*}/../../scripts/run-test-common.sh"
exe=$1
install=$2
rt_enter "$exe"
fail() { echo "$1"; echo "--- log:"; tail -40 tarnwick.log 2>/dev/null; exit 1; }

env -u DISPLAY -u WAYLAND_DISPLAY HARNAK_PATH="$install" LOCALAPPDATA="$dir/data" TARNWICK_SPECTATE=rusher \
  TARNWICK_SPECTATE_SHOTS="$dir/shots" TARNWICK_SPECTATE_EVERY=0.2 timeout 150 ./tarnwick --map mp_drillyard --bots 4 \
  >out.txt 2>&1
rc=$?
[ "$rc" = 0 ] || fail "the spectator's run ended with status $rc"
grep -q "CRASH" tarnwick.log && fail "the run crashed"
echo "spectate run: ok"
