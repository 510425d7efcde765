#!/usr/bin/env bash
# The body-camera style in a headless match on the sample map: started with
# --bodycam its look is applied on the first match frame with both cameras,
# and the flip switch turns it to the classic style and back, once each.
set -u
. "${BASH_SOURCE[0]%/*}/../../scripts/run-test-common.sh"
rt_begin "$@"

rt_run TARNWICK_SIM=16 TARNWICK_BODYCAM_FLIP=6 --map mp_drillyard --bots 0 --bodycam
lines=$(grep -oE "gunplay: [A-Za-z]+$" tarnwick.log | tr '\n' ' ')
[ "$lines" = "gunplay: Bodycam gunplay: Harnak gunplay: Bodycam " ] ||
  fail "the gunplay lines were '$lines', not Bodycam, Harnak, Bodycam"
echo "bodycam run: ok"
