#!/usr/bin/env bash
# Joining a search and destroy round late under a virtual display: the pad
# test keeps the class menu open until the player's side spawns nobody more
# this round (with two teammates or more alive), then picks a class, so the
# player waits for the next round watching a living teammate. (When the
# first round ends too soon, the next one spawns the player with the menu
# open: he then picks, stands, is killed and waits the same way.) The view
# is that teammate's (his own body, whose insides the eye stands in, left
# out of it): photographed past any killcam, it is not the black of those
# insides. Fire (the pad's right trigger) hands the view to another
# teammate, photographed again. The bots play at the lowest skill, so
# rounds last. A round can still end before the pad test is through (the
# view then stops following anybody): the match is started again for that,
# at most three times, never for a view that fails.
set -u
. "${BASH_SOURCE[0]%/*}/../../scripts/run-test-common.sh"
rt_need_display
exe=$1
image_check=$2
install=$(cd "$3" && pwd) || exit 1
rt_enter "$exe"
steps="until:late,down,wait:0.3,down,wait:0.3,a,until:watching,wait:1,shot:first,rt,until:next,wait:1,shot:second"
for attempt in 1 2 3; do
  rm -rf shots tarnwick.log
  HARNAK_PATH="$install" TARNWICK_RES=640x360 TARNWICK_PADTEST="$dir/shots" TARNWICK_PADSTEPS="$steps" \
    "$with_display" bash "$rt_follow" ./tarnwick --map mp_drillyard --mode sd --bots 6 --skill 0 >out.txt 2>&1
  rc=$?
  [ "$rc" = 0 ] || fail "the run ended with status $rc"
  grep -q "pad test: until:.* did not come" tarnwick.log || break
  echo "attempt $attempt: $(grep -m1 "did not come" tarnwick.log | sed 's/.*pad test: //')"
  [ "$attempt" = 3 ] && fail "no round let a late joiner watch and switch in three matches"
done
first=$(grep -m1 "pad test: until:watching came: watching " tarnwick.log | sed 's/.*watching came: watching //')
second=$(grep -m1 "pad test: until:next came: watching " tarnwick.log | sed 's/.*next came: watching //')
[ -n "$first" ] || fail "the late joiner's view followed nobody"
[ -n "$second" ] || fail "Fire did not hand the view to another teammate"
# The middle of the view, clear of the HUD and its notices: a view from
# inside a body is black there.
for shot in first second; do
  [ -f "shots/$shot.png" ] || fail "no $shot.png"
  black=$("$image_check" "shots/$shot.png" --near 0 0 0 12 0.2 0.15 0.8 0.7) || fail "unreadable $shot.png"
  awk -v b="$black" 'BEGIN { exit !(b < 0.5) }' || fail "the view watching ${!shot} is black ($black of its middle)"
done
how=$(grep -m1 "pad test: until:late came" tarnwick.log | sed 's/.*until:late came//')
echo "late join run: ok (watching $first, then $second${how:+; $how})"
