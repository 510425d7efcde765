#!/usr/bin/env bash
# The streak test harness in a headless match on the generated warren with
# one enemy bot: the harness credits the player's kills, calls the UAV in,
# and the airstrike earned on the fifth kill is aimed and queued (its log
# line); the marks are logged and the first makes the screenshot folder.
# The bot may kill the player before the strike is called (a death resets
# the count): such a run is tried again, up to three runs.
set -u
exe=$1
install=$(cd "$2" && pwd)
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cp "$exe" "$dir/tarnwick"
cd "$dir"
fail() { echo "$1"; echo "--- log:"; tail -80 tarnwick.log 2>/dev/null; exit 1; }

for attempt in 1 2 3; do
  rm -rf shots tarnwick.log
  # The simulation log ends the match after 30 s and lists the kill feed.
  env -u DISPLAY -u WAYLAND_DISPLAY HARNAK_PATH="$install" TARNWICK_SIM=30 TARNWICK_STREAKTEST="$dir/shots" \
    timeout 150 ./tarnwick --map mp_warren --bots 1 >out.txt 2>&1
  rc=$?
  [ "$rc" = 0 ] || fail "the run ended with status $rc"
  for line in "streak test: the HUD is up at " "streak test: uav_earned at 5.6 s" "streak test: uav_called at 7.4 s" \
    "streak test: airstrike_earned at 11.6 s" "streak test: airstrike_after at 23.7 s"; do
    grep -qF "$line" tarnwick.log || fail "no line '$line'"
  done
  [ -d "$dir/shots" ] || fail "the first mark did not make the screenshot folder"
  if grep -Eq "airstrike: called at Wrenfall \[-?[0-9]+\.0, -?[0-9]+\.0, -?[0-9]+\.0\], starting in 0\.0 s$" tarnwick.log;
  then
    echo "streak run: ok"
    exit 0
  fi
  grep -Eq "feed: .+\]  You$" tarnwick.log || fail "the airstrike was not queued, and the player did not die"
  echo "run $attempt: the player was killed before the airstrike; again"
done
fail "the airstrike was not queued in three runs"
