#!/usr/bin/env bash
# The third-person animation test in a headless match on the sample map: the
# actor is placed and driven through the programme, every step's summary is
# logged, feet.csv gets a row a frame, and the program quits by itself.
set -u
. "${BASH_SOURCE[0]%/*}/../../../scripts/run-test-common.sh"
exe=$1
install=$(cd "$2" && pwd)
rt_enter "$exe"
fail() { echo "$1"; echo "--- log:"; tail -60 tarnwick.log 2>/dev/null; exit 1; }

env -u DISPLAY -u WAYLAND_DISPLAY HARNAK_PATH="$install" TARNWICK_TPANIM="$dir/out" \
  bash "$rt_follow" ./tarnwick --map mp_drillyard --bots 0 >out.txt 2>&1
rc=$?
[ "$rc" = 0 ] || fail "the run ended with status $rc"
rt_no_class_menu
grep -qE "tpanim: [0-9]+ m of room$" tarnwick.log || fail "no spot was searched"
grep -qE "tpanim: actor at \[-?[0-9.]+, -?[0-9.]+, -?[0-9.]+\], heading -?[0-9]+$" tarnwick.log || fail "no actor line"
grep -q "tpanim: done" tarnwick.log || fail "the programme did not end"
steps=$(grep -cE "tpanim [a-z ]{14} slide p50 +[0-9.]+ u/s  pops p90 +[0-9]+ max +[0-9]+ deg/s, [0-9]+ over 1500 \([0-9]+ frames\)$" tarnwick.log)
[ "$steps" = 13 ] || fail "$steps step summaries, not 13"
[ -f out/feet.csv ] || fail "no feet.csv"
rows=$(grep -cE "^-?[0-9]+\.[0-9]{3},[a-z ]*(,-?[0-9.]+,-?[0-9]+)*,[0-9]+,[0-9.]+(,-?[0-9]+\.[0-9]){6},-?[0-9]\.[0-9]{2}$" out/feet.csv)
[ "$rows" -ge 1000 ] || fail "only $rows well-formed rows in feet.csv"
echo "tpanim run: ok"
