#!/usr/bin/env bash
# Live lighting on the sample map: a quick bake gives the map half-float
# lightmap pages, then a headless match with TARNWICK_MAPLIGHTING=live (and
# the plain render-scale stretch on) traces the map on the worker, solves
# for the map's sun and installs the answer; the log shows each step.
set -u
. "${BASH_SOURCE[0]%/*}/../../scripts/run-test-common.sh"
exe=$1
install=$(cd "$2" && pwd)
rt_enter "$exe"
mkdir user
fail() { echo "$1"; echo "--- log:"; tail -60 tarnwick.log 2>/dev/null; echo "--- out:"; tail -30 out.txt 2>/dev/null; exit 1; }
run() { env -u DISPLAY -u WAYLAND_DISPLAY HARNAK_PATH="$install" LOCALAPPDATA="$dir/user" TARNWICK_MAPLAYOUT_DIR="$dir/layouts" "$@"; }

run TARNWICK_BAKE=mp_drillyard TARNWICK_BAKE_SAMPLES=16 TARNWICK_BAKE_BOUNCES=1 bash "$rt_follow" ./tarnwick >out.txt 2>&1
rc=$?
[ "$rc" -eq 0 ] || fail "the bake should end with status 0, got $rc"

run TARNWICK_MAPLIGHTING=live TARNWICK_UPSCALER=stretch TARNWICK_SIM=12 bash "$rt_follow" ./tarnwick --map mp_drillyard >out.txt 2>&1
rc=$?
[ "$rc" -eq 0 ] || fail "the run ended with status $rc"
at=0
for line in "rebaked lighting of mp_drillyard: 1 of 1 pages" \
            "gi mp_drillyard: loaded in " "gi: 1 atlases, [0-9]+ texels" "gi: texel rays in [0-9.]+s, [0-9]+ clusters" \
            "gi: traced in [0-9.]+s: [0-9]+ clusters \([0-9]+ traced\), [0-9.]+ MB of rays" "gi: [0-9]+ lamps bounce" \
            "live lighting: mp_drillyard traced in [0-9.]+s \([0-9]+ clusters, mean sky [0-9.]+\)" \
            "live lighting: solving for sun \[-?[0-9.]+, -?[0-9.]+, -?[0-9.]+\] x1.00, sky x1.20" \
            "gi: solved in [0-9.]+ ms \(sky x1.2, albedo x1.7, 4 bounces\)"; do
  n=$(grep -nE -- "$line" tarnwick.log | head -1 | cut -d: -f1)
  [ -n "$n" ] || fail "missing line: $line"
  [ "$n" -gt "$at" ] || fail "line out of order: $line"
  at=$n
done
! grep -q "live lighting: .* couldn't be traced" tarnwick.log || fail "the trace failed"
! grep -q "values weren't finite" tarnwick.log || fail "the solve gave values that are not finite"
echo "gi live run: ok"
