#!/usr/bin/env bash
# A headless match on the sample map with the local player's class (the
# sample rifle, whose models have a muzzle tag) carrying the infrared laser:
# the laser unit is read from the sample install's campaign fastfile and
# mounted on the gun in hand and on the gun of the player's body.
set -u
. "${BASH_SOURCE[0]%/*}/../../scripts/run-test-common.sh"
exe=$1
install=$(cd "$2" && pwd)
rt_enter "$exe"
fail() { echo "$1"; echo "--- output:"; tail -60 out.txt 2>/dev/null; exit 1; }
env -u DISPLAY -u WAYLAND_DISPLAY HARNAK_PATH="$install" TARNWICK_LOADOUT=sample_rifle TARNWICK_LASER=1 ./tarnwick --map mp_drillyard --bots 0 \
  >out.txt 2>&1 &
pid=$!
rt_until "$pid" '[ "$(grep -c "laser: unit on " out.txt)" -ge 2 ]'
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
grep -q "laser: the laser unit read from brannock.ff (emitter 5.0 in behind the muzzle)" out.txt ||
  fail "the laser unit was not read from brannock.ff"
grep -q "laser: no laser unit" out.txt && fail "the laser unit read failed"
grep -Eq "laser: unit on [0-9v]+ \(first person, (left|right) side" out.txt || fail "no laser unit on the gun in hand"
grep -Eq "laser: unit on [0-9v]+ \(world, left side\)" out.txt || fail "no laser unit on the body's gun"
echo "laser unit run: ok"
