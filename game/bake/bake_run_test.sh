#!/usr/bin/env bash
# Bakes the sample map's lighting headless, checks the written files and the
# log, has a second start load the bake, and checks that a missing map fails
# with one line and status 1. Then the showcase rebake of the sample's
# showcase island makes its seven time-of-day keyframes, which a start of the
# island reads (and a start without one of them does without).
set -u
. "${BASH_SOURCE[0]%/*}/../../scripts/run-test-common.sh"
exe=$1
install=$2
rt_enter "$exe"
mkdir user
fail() { echo "$1"; echo "--- output:"; cat out.txt 2>/dev/null; exit 1; }
run() { env -u DISPLAY -u WAYLAND_DISPLAY HARNAK_PATH="$install" LOCALAPPDATA="$dir/user" TARNWICK_MAPLAYOUT_DIR="$dir/layouts" "$@"; }

# A start of the sample map with rebaked lighting, stopped once the map is
# ready; it fails the test when the program ended or stalled before that.
# The last start's output is removed first: the start is launched in the
# background and its redirection may truncate out.txt only after the first
# look at it, which would find the last start's "map ready" line and stop
# this one before it had written a line.
start_rebaked() {
  start_map mp_drillyard TARNWICK_MAPLIGHTING=rebaked
}
start_map() {
  local map=$1
  shift
  rm -f out.txt
  # The program itself in the background (not the run function's subshell),
  # so that the kill below ends it.
  env -u DISPLAY -u WAYLAND_DISPLAY HARNAK_PATH="$install" LOCALAPPDATA="$dir/user" TARNWICK_MAPLAYOUT_DIR="$dir/layouts" \
    "$@" bash "$rt_follow" ./tarnwick --map "$map" --bots 0 >out.txt 2>&1 &
  local pid=$!
  rt_until "$pid" 'grep -q "spawn points; map ready in" out.txt 2>/dev/null'
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  grep -q "spawn points; map ready in" out.txt 2>/dev/null || fail "the start of $map ended before its map was ready"
}

# 1. The bake.
run TARNWICK_BAKE=mp_drillyard TARNWICK_BAKE_SAMPLES=16 TARNWICK_BAKE_BOUNCES=1 TARNWICK_BAKE_PREVIEW=1 \
  TARNWICK_BAKE_RAY="0, 0, 10" bash "$rt_follow" ./tarnwick >out.txt 2>&1
rc=$?
[ "$rc" -eq 0 ] || fail "the bake should end with status 0, got $rc"
folder="$dir/user/tarnwick/bake/mp_drillyard/v2"
[ -s "$folder/light.bin" ] || fail "no light.bin in $folder"
[ ! -e "$folder/light.bin.tmp" ] || fail "light.bin.tmp left behind"
[ -s "$folder/preview0.png" ] || fail "no preview image"
for key in '"map": "mp_drillyard",' '"version": 2,' '"samples": 16,' '"bounces": 1,' '"sky": "Middle",' '"threads": '; do
  grep -qF -- "$key" "$folder/bake.json" || fail "bake.json lacks $key"
done
at=0
for line in "INFO bake mp_drillyard: loaded in " "INFO bake scene: .* world and .* model triangles" "INFO bake: scene and BVH in " \
            "INFO ray: open sky above (0, 0, 10)" \
            "INFO bake: .* atlases at 2.00x, .* texels" "INFO bake: direct light in " "INFO bake: bounce 1 in " \
            "INFO bake: sky brightness fitted to Harnak's x" "INFO bake: final gather and denoise in " \
            "INFO bake mp_drillyard: done in .*, written to $folder"; do
  n=$(grep -n -- "$line" out.txt | head -1 | cut -d: -f1)
  [ -n "$n" ] || fail "missing bake line: $line"
  [ "$n" -gt "$at" ] || fail "bake line out of order: $line"
  at=$n
done
# The game's own log (time-stamped lines) stays off the console in a bake.
! grep -qE '^[0-9]{4}-[0-9]{2}-[0-9]{2}T' out.txt || fail "the game's log reached the bake's output"

# 2. A second start with rebaked lighting reads the bake.
start_rebaked
grep -q "rebaked lighting of mp_drillyard: 1 of 1 pages" out.txt || fail "the second start did not load the bake"

# 3. A lamp added to the map's layout makes the per-user bake stale (the
# sample map is the training level: outside a campaign mission its layout
# is the hub's, "hq_" and its name).
mkdir -p layouts
echo "@light 0 0 100 0 0 0 1 1" > layouts/hq_mp_drillyard.txt
start_rebaked
grep -q "rebaked lighting: no bake of mp_drillyard" out.txt || fail "a stale bake was not refused"

# 4. A map that is not there: one failure line, status 1.
run TARNWICK_BAKE=mp_nowhere bash "$rt_follow" ./tarnwick >out.txt 2>&1
rc=$?
[ "$rc" -eq 1 ] || fail "a failed bake should end with status 1, got $rc"
[ "$(grep -c '^bake mp_nowhere failed: ' out.txt)" -eq 1 ] || fail "expected exactly one failure line"

# 5. The showcase rebake: the seven keyframes, each with its sun.
run TARNWICK_BAKE=mp_saltmarsh TARNWICK_BAKE_SAMPLES=16 TARNWICK_BAKE_BOUNCES=1 bash "$rt_follow" ./tarnwick --showcase >out.txt 2>&1
rc=$?
[ "$rc" -eq 0 ] || fail "the showcase rebake should end with status 0, got $rc"
for key in h06 h08 h12 h16 h18 h19_5 h21; do
  [ -s "$dir/user/tarnwick/bake/mp_saltmarsh/v2-tod-$key/light.bin" ] || fail "no $key keyframe bake"
  grep -q "^INFO bake: keyframe $key (" out.txt || fail "no sun line of the $key keyframe"
done
grep -q "^INFO bake mp_saltmarsh: 7 time-of-day keyframes in " out.txt || fail "the showcase rebake did not report its keyframes"
[ ! -e "$dir/user/tarnwick/bake/mp_saltmarsh/v2" ] || fail "the showcase rebake wrote the map's own-hour bake"

# 6. The island's start reads the seven and blends the two around its hour.
start_map mp_saltmarsh
grep -q "showcase lighting: keyframes read in " out.txt || fail "the start did not read the keyframes"
grep -qE "showcase lighting: 7 keyframes of mp_saltmarsh, starting at [0-9.]+h \(h[0-9_]+ towards h[0-9_]+, [0-9.]+\)" out.txt ||
  fail "the start is not lit by the keyframes"
# Without one of them the map keeps its own lighting and says which is missing.
rm -r "$dir/user/tarnwick/bake/mp_saltmarsh/v2-tod-h12"
start_map mp_saltmarsh
grep -qF "showcase lighting: no h12 bake of mp_saltmarsh (rebake --showcase mp_saltmarsh makes them)" out.txt ||
  fail "a missing keyframe was not reported"
grep -q "showcase lighting: 7 keyframes of" out.txt && fail "a map without all seven keyframes was lit by them"
echo ok
