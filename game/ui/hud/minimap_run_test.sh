#!/usr/bin/env bash
# The minimap's map picture in a match on the generated warren in a virtual
# display: in the screenshot tour's first picture the minimap's corner shows
# the warren's map (its olive floors) with the HUD, and not without it.
set -u
. "${BASH_SOURCE[0]%/*}/../../../scripts/run-test-common.sh"
exe=$1
install=$(cd "$2" && pwd)
check=$(cd "$(dirname "$3")" && pwd)/$(basename "$3")
rt_need_display
rt_enter "$exe"
fail() { echo "$1"; echo "--- log:"; tail -60 "${2:-tarnwick.log}" 2>/dev/null; exit 1; }
for run in on off; do
  mkdir -p "$run"
  cp tarnwick "$run/"
  extra=TARNWICK_HUD_RUN=1
  [ "$run" = off ] && extra=TARNWICK_PERF=nohud
  (cd "$run" && env "$extra" XDG_DATA_HOME="$dir/$run/data" HARNAK_PATH="$install" TARNWICK_SHOT="$dir/$run/shots" \
    TARNWICK_RES=640x360 "$with_display" bash "$rt_follow" ./tarnwick --map mp_warren --bots 0 >out.txt 2>&1)
  rc=$?
  [ "$rc" -eq 0 ] || fail "the $run run ended with status $rc" "$run/tarnwick.log"
  [ -f "$run/shots/shot0.png" ] || fail "no screenshot in the $run run" "$run/tarnwick.log"
done
grep -q "hud: mp_warren has no minimap" on/tarnwick.log && fail "the warren has no minimap" on/tarnwick.log
# The map's floor colour in the upper left part of the view, where the minimap stands.
on=$("$check" on/shots/shot0.png --near 128 140 92 24 0 0 0.35 0.55) || fail "unreadable screenshot"
off=$("$check" off/shots/shot0.png --near 128 140 92 24 0 0 0.35 0.55) || fail "unreadable screenshot"
awk -v a="$on" -v b="$off" 'BEGIN { exit !(a > 0.01 && a > 5 * b) }' ||
  fail "no map picture under the minimap (floor colour share $on with the HUD, $off without)" on/tarnwick.log
echo "minimap run: ok (floor colour share $on with the HUD, $off without)"
