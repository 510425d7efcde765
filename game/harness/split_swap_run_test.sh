#!/usr/bin/env bash
# Two pads playing split screen on the sample map against one bot, both
# players given the developer class (the harness skips the install's class
# menus at the spawn: no class menu holds either player), driven by the
# split-screen hit-and-swap test: player 2's pad fires at the bot held in
# front of player 2 until player 2's view shows the hitmarker, the bot is
# killed by player 2 (player 2's view shows the kill marker) and drops its
# weapon, and player 2's pad presses West (walking player 2 to the gun while
# it lies beyond reach) until player 2 holds the weapon from the ground. The steps begin once the match is old enough for the dead to
# drop their weapons; the program ends itself when they are done. A fixed
# seed gives the bot a class with a gun the players do not carry.
set -u
. "${BASH_SOURCE[0]%/*}/../../scripts/run-test-common.sh"
rt_begin "$@"

rt_run TARNWICK_SEED=1 TARNWICK_HUDLOG=1 TARNWICK_LOADOUT=ak47 TARNWICK_SPLITSWAPTEST="$dir/shots" --map mp_drillyard --mode dm --bots 1 --splitscreen pad,pad
rt_no_class_menu
grep -qF "match: splitscreen, 2 players:" tarnwick.log || fail "no two-player match"
grep -qF "splitscreen: player 1 plays with Xbox Controller" tarnwick.log || fail "player 1 got no pad"
grep -qF "splitscreen: player 2 plays with Xbox Controller" tarnwick.log || fail "player 2 got no pad"
grep -qF "split swap test: gave up" tarnwick.log && fail "the steps did not end"
grep -qF "split swap test: done" tarnwick.log || fail "the steps did not end"
# The marks come in the order of the steps, and only in player 2's view.
order=$(grep -oE "split swap test: player 2 (fires|hit|killed|now holds)|hud: player [0-9] (hitmarker|kill marker) shown|pickup: player [0-9] swapped" tarnwick.log |
  awk '!seen[$0]++' | tr '\n' '|')
want="split swap test: player 2 fires|hud: player 2 hitmarker shown|split swap test: player 2 hit|hud: player 2 kill marker shown|split swap test: player 2 killed|pickup: player 2 swapped|split swap test: player 2 now holds|"
[ "$order" = "$want" ] || fail "the steps and marks came as $order"
grep -qE "hud: player [^2] (hitmarker|kill marker) shown" tarnwick.log && fail "another view showed player 2's marks"
grep -qE "pickup: player [^2] swapped" tarnwick.log && fail "player 2's West swapped another player's weapon"
before=$(sed -nE 's/.*split swap test: player 2 killed .*, holds ([^,]*), on the ground .*/\1/p' tarnwick.log)
after=$(sed -nE 's/.*split swap test: player 2 now holds (.*)/\1/p' tarnwick.log)
swap=$(sed -nE 's/.*pickup: player 2 swapped (.*)/\1/p' tarnwick.log)
[ "$swap" = "$before for $after" ] || fail "the swap ($swap) was not the weapon in hand for the ground one ($before, $after)"
echo "split swap run: ok"
