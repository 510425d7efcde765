#!/usr/bin/env bash
# One player on the sample map against one bot, driven by the drop-and-swap
# run: the bot, given a gun the player does not carry, is killed in front of
# the player once the match is old enough for the dead to drop their
# weapons; the run reports the ground when the player's hint names the drop,
# presses use (down and up on alternate frames) until the weapon in hand
# changes, and reports the result when the weapon given up lies on the
# ground. The program ends itself when the steps are done.
set -u
. "${BASH_SOURCE[0]%/*}/../../scripts/run-test-common.sh"
rt_begin "$@"

rt_run TARNWICK_SEED=1 TARNWICK_LOADOUT=ak47 TARNWICK_PICKUPTEST="$dir/shots" --map mp_drillyard --mode dm --bots 1
rt_no_class_menu
grep -qF "pickup test: gave up" tarnwick.log && fail "the steps did not end"
grep -qF "pickup test: done" tarnwick.log || fail "the steps did not end"
order=$(grep -oE "pickup test: (holding|dropped|now holding|done)|pickup: player [0-9] swapped" tarnwick.log |
  awk '!seen[$0]++' | tr '\n' '|')
want="pickup test: holding|pickup test: dropped|pickup: player 1 swapped|pickup test: now holding|pickup test: done|"
[ "$order" = "$want" ] || fail "the steps came as $order"
[ "$(grep -cF "pickup: player 1 swapped" tarnwick.log)" = 1 ] || fail "use swapped more than once"
grep -qE "pickup test: dropped .*, hint Some\(" tarnwick.log || fail "the hint did not name the drop"
before=$(sed -nE 's/.*pickup test: holding ([^,]*), killed .*/\1/p' tarnwick.log)
after=$(sed -nE 's/.*pickup test: now holding ([^ ]*) .*/\1/p' tarnwick.log)
swap=$(sed -nE 's/.*pickup: player 1 swapped (.*)/\1/p' tarnwick.log)
[ "$swap" = "$before for $after" ] || fail "the swap ($swap) was not the weapon in hand ($before) for the ground one ($after)"
[ "$before" != "$after" ] || fail "the weapon in hand did not change"
echo "pickup run: ok"
