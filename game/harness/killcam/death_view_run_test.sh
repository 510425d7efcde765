#!/usr/bin/env bash
# The death view photographed under a virtual display, on the sample yard and
# on the Saltmarsh with one enemy bot: the killcam script kills the player and
# photographs what the player sees dead before the replay and after it; in
# hardcore, where no replay comes, as the player lies dead and again 4 s
# later. Each picture shows the world: many colours (a shape pressed against
# the camera, or a menu over the view, leaves few) and little of it black.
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
  for course in killcam hardcore; do
    run="${map}_$course"
    flags=()
    labels="dead after"
    if [ "$course" = hardcore ]; then
      flags=(--hardcore)
      labels="dead still"
    fi
    env HARNAK_PATH="$install" TARNWICK_KILLCAMTEST="$dir/$run" TARNWICK_RES=640x360 "$with_display" "$rt_follow" \
      ./tarnwick --map "$map" --bots 1 "${flags[@]}" >"out_$run.txt" 2>&1
    rc=$?
    [ "$rc" -eq 0 ] || fail "the $run run ended with status $rc" "out_$run.txt"
    for label in $labels; do
      grep -Eq "killcam test: $label picture at [0-9.]+ s$" "out_$run.txt" || fail "no $label picture on $run" "out_$run.txt"
    done
    if [ "$course" = hardcore ]; then
      grep -q "killcam test: no replay comes (the killcam is off)" "out_$run.txt" ||
        fail "$run: the script did not see the killcam off" "out_$run.txt"
    fi
    grep -q "killcam test: done at" "out_$run.txt" || fail "the $run script did not end the run" "out_$run.txt"
    pictures=("$dir/$run/killcam_0_dead.png" "$dir/$run"/killcam_*_after.png)
    [ "$course" = hardcore ] && pictures=("$dir/$run/killcam_0_dead.png" "$dir/$run/killcam_0_still.png")
    for f in "${pictures[@]}"; do
      [ -f "$f" ] || fail "no picture $f" "out_$run.txt"
      read -r w h colours < <("$image_check" "$f") || fail "unreadable $f"
      black=$("$image_check" "$f" --near 0 0 0 12 0 0 1 1) || fail "no colour share of $f"
      awk -v c="$colours" -v b="$black" 'BEGIN { exit !(c > 64 && b < 0.6) }' ||
        fail "$run: $(basename "$f") shows no world: $colours colours, $black of it black" "out_$run.txt"
      summary="$summary $run/$(basename "$f" .png) colours $colours black $black;"
    done
  done
done
echo "death view run: ok ($summary )"
