#!/usr/bin/env bash
# The map look files in headless matches on the sample map: the first run
# starts from the map's built-in look (three values), sets two values from
# TARNWICK_LOOKEDIT_SET (one a per-map key written with "{m}") and saves the
# look in the per-user folder; the second run loads that file on its map.
set -u
. "${BASH_SOURCE[0]%/*}/../../scripts/run-test-common.sh"
rt_begin "$@"

file="$dir/data/tarnwick/maplooks/mp_drillyard.txt"
rt_run LOCALAPPDATA="$dir/data" TARNWICK_SIM=8 TARNWICK_LOOKEDIT_SET="sky.cover.{m} = 0.25;tod.hour = 7.5;bad" \
  TARNWICK_LOOKEDIT_SAVE= --map mp_drillyard --bots 0
grep -qF "map look: 3 values from mp_drillyard.txt" tarnwick.log || fail "the built-in look was not loaded"
grep -qF "map look: Saved $file" tarnwick.log || fail "no line 'map look: Saved $file'"
[ -f "$file" ] || fail "no look file $file"
head -1 "$file" | grep -qxF "# mp_drillyard's normal look, from the Map Look Editor (F9)." || fail "the file's header: $(head -1 "$file")"
grep -qxF "sky.cover.mp_drillyard = 0.25" "$file" || fail "the set cloud cover is not in the file"
grep -qxF "tod.hour = 7.5" "$file" || fail "the set hour is not in the file"
grep -qxF "sky.physical.mp_drillyard = 1" "$file" || fail "the built-in values are not in the file"

rt_run LOCALAPPDATA="$dir/data" TARNWICK_SIM=6 --map mp_drillyard --bots 0
grep -qF "map look: 4 values from mp_drillyard.txt" tarnwick.log || fail "the saved look was not loaded"
echo "look file run: ok"
