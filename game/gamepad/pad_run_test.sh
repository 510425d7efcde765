#!/usr/bin/env bash
# The pad test's virtual pad in a headless match on the sample map: it is
# announced like a real pad, becomes the active device when its stick is
# pushed, walks the player forward and fires with its right trigger, and the
# program ends itself when the steps are done. The steps run on the real-time
# clock and the simulation lines on the game clock, which falls behind on a
# loaded machine: the last wait keeps the match going until a line follows
# the firing.
set -u
. "${BASH_SOURCE[0]%/*}/../../scripts/run-test-common.sh"
rt_begin "$@"

rt_run TARNWICK_SIM=30 TARNWICK_PADTEST="$dir/shots" TARNWICK_PADSTEPS="ls:0;1,wait:3,ls:0;0,+rt,wait:1,-rt,bogus,wait:12" \
  --map mp_drillyard --bots 0
rt_no_class_menu
grep -qF "gamepad: Xbox Controller connected (vendor 045e, product none): Xbox buttons" tarnwick.log ||
  fail "the virtual pad was not announced"
grep -qF "pad test: ls:0;1" tarnwick.log || fail "the first step did not run"
grep -qF "pad test: unknown step bogus" tarnwick.log || fail "an unknown step was not reported"
grep -qF "pad test: done" tarnwick.log || fail "the steps did not end"
# The player's lines of the simulation log: at the start, after walking, after firing.
mapfile -t you < <(grep -E "^.*  You +" tarnwick.log | sed -E 's/.*pos \(([^)]*)\).*ammo ([0-9]+)\/.*/\1 \2/')
[ "${#you[@]}" -ge 2 ] || fail "no simulation lines of the player"
[ "${you[0]% *}" != "${you[1]% *}" ] || fail "the pad's stick did not walk the player (${you[0]})"
[ "${you[0]##* }" != "${you[-1]##* }" ] || fail "the pad's right trigger fired nothing (${you[-1]})"
echo "pad run: ok"
