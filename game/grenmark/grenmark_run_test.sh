#!/usr/bin/env bash
# A headless match on the sample map with the sample Grenmark install: the
# local player's class carries the Grenmark carbine, and Grenmark's gun
# content (its models, materials and overlay) loads in the background.
set -u
. "${BASH_SOURCE[0]%/*}/../../scripts/run-test-common.sh"
exe=$1
harnak=$2
grenmark=$3
rt_enter "$exe"
fail() { echo "$1"; echo "--- output:"; cat out.txt 2>/dev/null; exit 1; }

env -u DISPLAY -u WAYLAND_DISPLAY HARNAK_PATH="$harnak" GRENMARK_PATH="$grenmark" \
  TARNWICK_LOADOUT=peskar_sample_carbine ./tarnwick --map mp_drillyard --bots 0 >out.txt 2>&1 &
pid=$!
rt_until "$pid" 'grep -q "grenmark: gun content loaded in" out.txt 2>/dev/null && grep -q "class Debug: " out.txt'
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
grep -q "grenmark: 1 guns, 1 attachments, 2 camos" out.txt || fail "missing the Grenmark tables' line"
grep -q "grenmark: gun content loaded in " out.txt || fail "missing the Grenmark gun content's line"
grep -q "class Debug: \[peskar_sample_carbine " out.txt || fail "the local player's class lacks the Grenmark carbine"
if grep -q "grenmark: gun content unavailable\|grenmark: loading gun content panicked" out.txt; then
  fail "the Grenmark gun content failed"
fi
echo "grenmark run: ok"
