#!/usr/bin/env bash
# The body-camera style in a headless match on the sample map: started with
# --bodycam its look is applied on the first match frame with both cameras,
# and the flip switch turns it to the classic style and back, once each.
set -u
. "${BASH_SOURCE[0]%/*}/../../scripts/run-test-common.sh"
exe=$1
install=$(cd "$2" && pwd)
rt_enter "$exe"
fail() { echo "$1"; echo "--- log:"; tail -60 tarnwick.log 2>/dev/null; exit 1; }

env -u DISPLAY -u WAYLAND_DISPLAY HARNAK_PATH="$install" TARNWICK_SIM=16 TARNWICK_BODYCAM_FLIP=6 \
  timeout 150 ./tarnwick --map mp_drillyard --bots 0 --bodycam >out.txt 2>&1
rc=$?
[ "$rc" = 0 ] || fail "the run ended with status $rc"
lines=$(grep -oE "gunplay: [A-Za-z]+$" tarnwick.log | tr '\n' ' ')
[ "$lines" = "gunplay: Bodycam gunplay: Harnak gunplay: Bodycam " ] ||
  fail "the gunplay lines were '$lines', not Bodycam, Harnak, Bodycam"
echo "bodycam run: ok"
