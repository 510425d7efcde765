#!/usr/bin/env bash
# A match on the sample map in a virtual display with TARNWICK_PERF: the
# renderer's per-view draw counts reach the log (the draws line, the opaque
# split and, with the third report, one line per view), the mesh census
# after 15 seconds, the device memory the renderer holds by kind, whose
# total (its own byte count, not the process's memory) stays under 1.5 GiB,
# and the cameras' output passes: the world camera leaves its picture to the
# gun camera, which writes the window.
set -u
. "${BASH_SOURCE[0]%/*}/../../scripts/run-test-common.sh"
exe=$1
install=$(cd "$2" && pwd)
here=$(cd "$(dirname "$0")/../.." && pwd)
rt_enter "$exe"
fail() { echo "$1"; echo "--- log:"; cat tarnwick.log 2>/dev/null; exit 1; }
run() {
  HARNAK_PATH="$install" TARNWICK_PERF="" ./tarnwick --map mp_drillyard >out.txt 2>&1 &
  local pid=$!
  # The census comes after 15 s of game time, however long that takes here.
  rt_wait_for "$pid" tarnwick.log "perf: view 0 " "perf: blended meshes by owner: " "perf: gpu memory by kind "
  return 0
}
export -f run
rt_export_waits
export install
bash "$here/scripts/with-display.sh" bash -c run
status=$?
[ "$status" = 77 ] && { echo "no virtual display"; exit 77; }
sets='[0-9]+/[0-9]+/[0-9]+'
for line in \
  "perf: draws \(multidraw sets/bins/unbatchable per view\), [1-9][0-9]* views: opaque \[$sets( $sets)*\], alpha \[[0-9/ ]*\], shadow \[[0-9/ ]*\], prepass \[[0-9/ ]*\], prepass alpha \[[0-9/ ]*\], transparent \[[0-9 ]+\]" \
  "perf: opaque sets split by [1-9][0-9]* pipelines, [1-9][0-9]* material bind groups, [1-9][0-9]* slabs, [1-9][0-9]* lightmap slabs" \
  "perf: meshes under [^:]+: [1-9][0-9]* \([0-9]+ skinned, [0-9]+ blended and visible\)" \
  "perf: blended meshes by owner: " \
  "perf: view 0 [0-9]+x[0-9]+ format [A-Za-z0-9]+ camera order Some\(-?[0-9]+\) shadow false layers \(camera 0, shadow map None, local\)" \
  "perf: gpu memory by kind \(MiB\): ([a-z ]+ [0-9]+\.[0-9], )*[a-z ]+ [0-9]+\.[0-9]; total [0-9]+\.[0-9] in [1-9][0-9]* allocations, peak [0-9]+\.[0-9]" \
  "perf: new upscaling pipeline for view [0-9]+ at [0-9]+\.[0-9] s: camera order 0, hdr true, target Window, size Some\([0-9]+x[0-9]+\), output Skip" \
  "perf: new upscaling pipeline for view [0-9]+ at [0-9]+\.[0-9] s: camera order 1, hdr true, target Window, size Some\([0-9]+x[0-9]+\), output Write"; do
  grep -Eq -- "$line" tarnwick.log || fail "missing report line: $line"
done
# Every report's total and peak within the budget; the match's cameras,
# their effects and the shadow maps all hold memory.
totals=$(grep -Eo "perf: gpu memory by kind .*" tarnwick.log | sed -E 's/.*; total ([0-9.]+) in [0-9]+ allocations, peak ([0-9.]+)$/\1 \2/')
[ -n "$totals" ] || fail "no gpu memory totals"
echo "$totals" | awk '$1 >= 1536 || $2 >= 1536 { bad = 1 } END { exit bad }' || fail "gpu memory over 1536 MiB: $(echo "$totals" | tail -1)"
for kind in targets "shadow maps" meshes window; do
  grep -Eq "perf: gpu memory by kind .*[:,] $kind [0-9]" tarnwick.log || fail "no $kind in the gpu memory line"
done
echo "perf window run: ok"
