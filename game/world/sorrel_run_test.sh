#!/usr/bin/env bash
# Loads the sample Sorrel map from the command line without a display: the
# map comes through the Sorrel path ("converted Sorrel ...") and every stage
# line of the load follows in order; the warm-up reads Sorrel's gun tables
# and gun sounds beside it.
set -u
. "${BASH_SOURCE[0]%/*}/../../scripts/run-test-common.sh"
exe=$1
harnak=$2
sorrel=$3
rt_enter "$exe"
fail() { echo "$1"; echo "--- output:"; cat out.txt 2>/dev/null; exit 1; }

# The per-user folder is the run's own: ordinary play records the match there.
env -u DISPLAY -u WAYLAND_DISPLAY -u LOCALAPPDATA XDG_DATA_HOME="$dir/data" HARNAK_PATH="$harnak" SORREL_PATH="$sorrel" \
  ./tarnwick --map sorrel_mp_gantry \
  >out.txt 2>&1 &
pid=$!
rt_until "$pid" 'grep -q "spawn points; map ready in" out.txt 2>/dev/null && grep -q "gun sound aliases in" out.txt'
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
at=0
for line in "mounted qzds in " "converted Sorrel mp_gantry: [0-9]* assets (" "load: zones ready (" \
            "load: lightmaps (" "load: probes (" "built render data in " "6 spawn points; map ready in "; do
  n=$(grep -n -- "$line" out.txt | head -1 | cut -d: -f1)
  [ -n "$n" ] || fail "missing stage line: $line"
  [ "$n" -gt "$at" ] || fail "stage line out of order: $line"
  at=$n
done
grep -q "sorrel guns: 2 guns, 1 attachments, 1 camos" out.txt || fail "missing the Sorrel gun tables' line"
grep -q "sorrel guns: 2 gun sound aliases in " out.txt || fail "missing the Sorrel gun sounds' line"
echo "sorrel run: ok"
