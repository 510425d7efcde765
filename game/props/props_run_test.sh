#!/usr/bin/env bash
# The clutter test in a headless match on the sample map: the map's props are
# batched, its two loose objects spawn (one breakable), the test's shots and
# blast knock the can away, and the program ends by itself with its report.
set -u
. "${BASH_SOURCE[0]%/*}/../../scripts/run-test-common.sh"
exe=$1
install=$(cd "$2" && pwd)
rt_enter "$exe"
fail() { echo "$1"; echo "--- log:"; tail -80 tarnwick.log 2>/dev/null; exit 1; }

env -u DISPLAY -u WAYLAND_DISPLAY -u LOCALAPPDATA XDG_DATA_HOME="$dir/data" HARNAK_PATH="$install" \
  TARNWICK_CLUTTERTEST="$dir/shots" bash "$rt_follow" ./tarnwick --map mp_drillyard --bots 0 >out.txt 2>&1
rc=$?
[ "$rc" = 0 ] || fail "the run ended with status $rc"
rt_no_class_menu
grep -Eq "props: 3 map props \([0-9]+ batches\)$" tarnwick.log || fail "no line 'props: 3 map props (... batches)'"
grep -qF "clutter: 2 pieces (1 breakable)" tarnwick.log || fail "no line 'clutter: 2 pieces (1 breakable)'"
grep -Eq "clutter test: shot [0-9]+ pieces$" tarnwick.log || fail "no line 'clutter test: shot ... pieces'"
grep -qF "clutter test: blast at " tarnwick.log || fail "no line 'clutter test: blast at'"
grep -Eq "clutter test: clutter sample_can moved [0-9]+\.[0-9]{2} m, height " tarnwick.log ||
  fail "the can did not move"
grep -Eq "clutter test: ground 0,0: Some" tarnwick.log || fail "no ground under the player"
[ -d "$dir/shots" ] || fail "the screenshot folder was not made"
echo "props run: ok"
