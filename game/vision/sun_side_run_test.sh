#!/usr/bin/env bash
# The yard photographed under a virtual display from its first spawns (the
# start of team deathmatch, search and destroy and sabotage) facing
# north-east, the sun's side, level and looking a little up, and facing away
# from the sun. Each view shows the world with the spread of its colours: the
# sun's glare over the view (or a menu) leaves one washed-out hue.
set -u
. "${BASH_SOURCE[0]%/*}/../../scripts/run-test-common.sh"
exe=$1
image_check=$2
install=$(cd "$3" && pwd)
rt_need_display
rt_enter "$exe"
fail() { echo "$1"; echo "--- log:"; tail -60 "${2:-out.txt}" 2>/dev/null; exit 1; }
# Viewpoints (inches and degrees): the west start facing north-east, level
# and 15 degrees up; the east start facing north-east 15 degrees up; the west
# start facing south-west, away from the sun.
views="-384,64,8,45,0;-384,64,8,45,15;384,-64,8,45,15;-384,64,8,225,15"
names=("west start, north-east, level" "west start, north-east, 15 up" "east start, north-east, 15 up"
       "west start, south-west, 15 up")
summary=""
for mode in war sd sab; do
  rm -f tarnwick.log
  env TARNWICK_UIDUMP=1 HARNAK_PATH="$install" TARNWICK_SHOT="$dir/$mode" TARNWICK_SHOT_VIEWS="$views" \
    TARNWICK_RES=640x360 "$with_display" "$rt_follow" ./tarnwick --map mp_drillyard --mode "$mode" --bots 0 \
    >"out_$mode.txt" 2>&1
  rc=$?
  [ "$rc" -eq 0 ] || fail "the $mode run ended with status $rc" "out_$mode.txt"
  rt_no_class_menu
  for i in 0 1 2 3; do
    f="$dir/$mode/view$i.png"
    [ -f "$f" ] || fail "$mode: no picture of the ${names[$i]} view" "out_$mode.txt"
    read -r w h colours < <("$image_check" "$f") || fail "unreadable $f"
    # The world below the compass and beside the side panels.
    read -r r g b spread < <("$image_check" "$f" --spread 0.13 0.15 0.87 0.95) || fail "no spread of $f"
    awk -v c="$colours" -v s="$spread" 'BEGIN { exit !(c > 64 && s >= 9) }' ||
      fail "$mode: the ${names[$i]} view is washed out: luma spread $spread (mean colour $r $g $b), $colours colours" \
        "out_$mode.txt"
    summary="$summary $mode/view$i spread $spread;"
  done
done
echo "sun side run: ok ($summary )"
