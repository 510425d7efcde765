#!/usr/bin/env bash
# The death view photographed under a virtual display, on the sample yard and
# on the Saltmarsh with one enemy bot: the killcam script kills the player and
# photographs what the player sees dead before the replay and after it. Each
# picture shows the world: many colours (a shape pressed against the camera,
# or a menu over the view, leaves few) and little of it black.
set -u
. "${BASH_SOURCE[0]%/*}/../../../scripts/run-test-common.sh"
exe=$1
image_check=$2
install=$(cd "$3" && pwd)
rt_need_display
rt_enter "$exe"
fail() { echo "$1"; echo "--- log:"; tail -60 "${2:-out.txt}" 2>/dev/null; exit 1; }
summary=""
for map in mp_drillyard mp_saltmarsh; do
  env HARNAK_PATH="$install" TARNWICK_KILLCAMTEST="$dir/$map" TARNWICK_RES=640x360 "$with_display" "$rt_follow" \
    ./tarnwick --map "$map" --bots 1 >"out_$map.txt" 2>&1
  rc=$?
  [ "$rc" -eq 0 ] || fail "the $map run ended with status $rc" "out_$map.txt"
  for label in dead after; do
    grep -Eq "killcam test: $label picture at [0-9.]+ s$" "out_$map.txt" || fail "no $label picture on $map" "out_$map.txt"
  done
  grep -q "killcam test: done at" "out_$map.txt" || fail "the $map script did not end the run" "out_$map.txt"
  for f in "$dir/$map/killcam_0_dead.png" "$dir/$map"/killcam_*_after.png; do
    [ -f "$f" ] || fail "no picture $f" "out_$map.txt"
    read -r w h colours < <("$image_check" "$f") || fail "unreadable $f"
    black=$("$image_check" "$f" --near 0 0 0 12 0 0 1 1) || fail "no colour share of $f"
    awk -v c="$colours" -v b="$black" 'BEGIN { exit !(c > 64 && b < 0.6) }' ||
      fail "$map: $(basename "$f") shows no world: $colours colours, $b of it black" "out_$map.txt"
    summary="$summary $map/$(basename "$f" .png) colours $colours black $black;"
  done
done
echo "death view run: ok ($summary )"
