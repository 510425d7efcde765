#!/usr/bin/env bash
# The showcase ocean map in a headless match: the map's sea is hidden and
# the open sea spawned over it with the hull's distance map made; its
# lamps are listed for the lamp shadows, which place one over a bot; with
# TARNWICK_NOOCEAN the map keeps its own water.
set -u
. "${BASH_SOURCE[0]%/*}/../../scripts/run-test-common.sh"
rt_begin "$@"

rt_run -u TARNWICK_NOOCEAN TARNWICK_SIM=6 --map mp_saltmarsh --bots 1
grep -qE "ocean: [0-9]+ x [0-9]+ m at -?[0-9.]+ m, hull map made in [0-9]+ ms" tarnwick.log ||
  fail "no line 'ocean: ... hull map made'"
[ "$(grep -c "ocean: " tarnwick.log)" = 1 ] || fail "the ocean was spawned more than once"
grep -qE "lamp shadows: lamp at Wrenfall \[.*\] \((omni|spot), range [0-9.]+ m\)" tarnwick.log ||
  fail "no lamp shadow placed"
if grep -E "error|panic" tarnwick.log | grep -qiE "ocean|shadow"; then fail "an error of the ocean or the lamp shadows"; fi

rt_run TARNWICK_SIM=4 TARNWICK_NOOCEAN= --map mp_saltmarsh --bots 0
if grep -qF "ocean: " tarnwick.log; then fail "an ocean with TARNWICK_NOOCEAN set"; fi
echo "ocean run: ok"
