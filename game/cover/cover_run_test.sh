#!/usr/bin/env bash
# The scripted cover run on the sample map, headless: a low cover spot with
# an end is found near the spawn, the player takes cover there, slides,
# peeks, fires blind, leaves and dashes, and the program ends by itself
# (on a map without bots, which could shoot the player or block the dash).
set -u
. "${BASH_SOURCE[0]%/*}/../../scripts/run-test-common.sh"
exe=$1
install=$2
rt_enter "$exe"
fail() { echo "$1"; echo "--- output:"; tail -60 out.txt 2>/dev/null; exit 1; }

env -u DISPLAY -u WAYLAND_DISPLAY HARNAK_PATH="$install" TARNWICK_COVER=1 TARNWICK_COVER_TEST="$dir/shots" \
  bash "$rt_follow" ./tarnwick --map mp_drillyard --bots 0 >out.txt 2>&1
rc=$?
[ "$rc" -eq 0 ] || fail "the cover run ended with status $rc"
rt_no_class_menu
grep -Eq "cover test: [1-9][0-9]* cover points near the spawn" out.txt || fail "no cover points near the spawn"
grep -Eq "cover test: low cover with an end: TARNWICK_SPAWN=-?[0-9]+\.[0-9],-?[0-9]+\.[0-9],-?[0-9]+,0 \(end -?1\)" out.txt ||
  fail "no low cover with an end"
grep -q "cover test: using CoverPoint { pos: Vec3(" out.txt || fail "no cover point chosen"
grep -Eq "cover test: (nowhere to run to|running to CoverPoint)" out.txt || fail "no dash stage"
grep -Eq "cover test: in cover on arrival: (true|false)" out.txt || fail "the run did not reach its last stage"
[ -d shots ] || fail "no screenshot folder"
exit 0
