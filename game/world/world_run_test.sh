#!/usr/bin/env bash
# Loads the sample map from the command line: without a display every stage
# of the load is logged in order; under a virtual display with TARNWICK_SHOT
# set the program writes its four screenshots of the map (not one flat
# colour, each of another side of the map, no menu over them) and ends by
# itself.
set -u
. "${BASH_SOURCE[0]%/*}/../../scripts/run-test-common.sh"
exe=$1
image_check=$2
install=$3
rt_enter "$exe"
fail() { echo "$1"; echo "--- output:"; cat out.txt 2>/dev/null; exit 1; }

# 1. Headless: the stage lines, in order. The match keeps running, so the
# program is stopped once the last line is there.
env -u DISPLAY -u WAYLAND_DISPLAY HARNAK_PATH="$install" ./tarnwick --map mp_drillyard >out.txt 2>&1 &
pid=$!
rt_wait_for "$pid" out.txt "spawn points; map ready in"
at=0
for line in "mounted qzds in " "parsed mp_drillyard: .* assets, .* unresolved refs (" "load: zones ready (" \
            "load: lightmaps (" "load: probes (" "built render data in " "34 spawn points; map ready in "; do
  n=$(grep -n -- "$line" out.txt | head -1 | cut -d: -f1)
  [ -n "$n" ] || fail "missing stage line: $line"
  [ "$n" -gt "$at" ] || fail "stage line out of order: $line"
  at=$n
done

# 2. A map that is not there, from the command line: the fatal text and a failure status.
env -u DISPLAY -u WAYLAND_DISPLAY HARNAK_PATH="$install" bash "$rt_follow" ./tarnwick --map mp_nowhere >out.txt 2>&1
rc=$?
[ "$rc" -eq 1 ] || fail "a missing map should end with status 1, got $rc"
grep -q "loading mp_nowhere: " out.txt || fail "no 'loading mp_nowhere' message"

# 3. Screenshots under a virtual display.
if ! command -v Xvfb >/dev/null && [ -z "${DISPLAY:-}" ]; then
  echo "world run: stages ok; no display, screenshots skipped"
  exit 0
fi
# No bots: the shots are of the map, not of a player a bot has just killed.
HARNAK_PATH="$install" TARNWICK_SHOT="$dir/shots" TARNWICK_RES=640x360 "$with_display" "$rt_follow" ./tarnwick --map mp_drillyard \
  --bots 0 >out.txt 2>&1
rc=$?
[ "$rc" -eq 0 ] || fail "the screenshot run ended with status $rc"
for i in 0 1 2 3; do
  f="$dir/shots/shot$i.png"
  [ -f "$f" ] || fail "no $f"
  read -r w h colours < <("$image_check" "$f") || fail "unreadable $f"
  [ "$colours" -gt 16 ] || fail "$f looks blank: $colours colours in ${w}x$h"
done
# The tour turns the view four ways: each shot shows another side of the
# map, where a menu over the view would make them alike.
for i in 1 2 3; do
  d=$("$image_check" "$dir/shots/shot0.png" "$dir/shots/shot$i.png" 0 0 1 1) || fail "cannot compare shot0 and shot$i"
  awk -v d="$d" 'BEGIN { exit !(d > 8) }' || fail "shot$i looks like shot0 (mean difference $d): the tour did not show the map"
done
echo "world run: ok"
