#!/usr/bin/env bash
# The spectator in a headless match of bots: TARNWICK_SPECTATE follows the
# first bot whose role is Rusher, and the interval series of
# TARNWICK_SPECTATE_SHOTS (32 pictures of the followed bot, none taken
# without a renderer) ends the program by itself with success.
set -u
. "${BASH_SOURCE[0]%/*}/../../scripts/run-test-common.sh"
rt_begin "$@"
rt_log_lines=40

rt_run LOCALAPPDATA="$dir/data" TARNWICK_SPECTATE=rusher TARNWICK_SPECTATE_SHOTS="$dir/shots" \
  TARNWICK_SPECTATE_EVERY=0.2 --map mp_drillyard --bots 4
grep -q "CRASH" tarnwick.log && fail "the run crashed"
echo "spectate run: ok"
