#!/usr/bin/env bash
# Local split screen in headless matches on the sample map, driven by the
# split-screen test: `--splitscreen kbm,pad` starts two local players, the
# test's made-up pad is handed to player 2 and walks and turns that player
# while player 1 stands; with three players (TARNWICK_SPLITSCREEN) the second
# pad fires and aims for player 3; late in the first run player 2 opens and
# closes a pause menu of that player's own with the pad. Each run ends itself
# after 15 seconds.
set -u
. "${BASH_SOURCE[0]%/*}/../../scripts/run-test-common.sh"
rt_begin "$@"

run() { rt_run TARNWICK_SPLITTEST="$dir/shots" --map mp_drillyard --bots 0 "$@"; }

# The field of a player's status line at the first line at or after `from`
# seconds: pos (x y z), yaw, clip or ads.
field() {
  awk -v player="$1" -v from="$2" -v what="$3" '
    match($0, /split test [0-9.]+: player [0-9]+ /) {
      split(substr($0, RSTART, RLENGTH), w, /[ :]+/)
      t = w[3] + 0; p = w[5] + 0
      if (p != player || t < from || done) next
      done = 1
      if (what == "pos") { match($0, /at \([^)]*\)/); print substr($0, RSTART + 4, RLENGTH - 5) }
      else if (what == "yaw") { match($0, /yaw -?[0-9]+/); print substr($0, RSTART + 4, RLENGTH - 4) }
      else if (what == "clip") { match($0, /clip [0-9]+/); print substr($0, RSTART + 5, RLENGTH - 5) }
      else if (what == "ads") { match($0, /ads [0-9.]+/); print substr($0, RSTART + 4, RLENGTH - 4) }
    }' tarnwick.log
}

# A player's menus in the order the status lines show them, each once where
# it changes ("none class none"). The menus answer a press after the line of
# its frame is written, so a long frame moves a change to a later line: the
# order of the lines is checked, not the time of any one line.
menus() {
  awk -v player="$1" '
    match($0, /split test [0-9.]+: player [0-9]+ /) {
      split(substr($0, RSTART, RLENGTH), w, /[ :]+/)
      if (w[5] + 0 != player) next
      m = match($0, / menu [a-z_]+/) ? substr($0, RSTART + 6, RLENGTH - 6) : "none"
      if (m != last) printf "%s%s", (last == "" ? "" : " "), m
      last = m
    }' tarnwick.log
}

run --splitscreen kbm,pad
grep -qF "match: splitscreen, 2 players:" tarnwick.log || fail "no two-player match"
grep -qF "gamepad: Xbox Controller connected (vendor 045e, product 0b12): Xbox buttons" tarnwick.log ||
  fail "the made-up pad was not announced"
grep -qF "splitscreen: player 2 plays with Xbox Controller" tarnwick.log || fail "player 2 got no pad"
grep -Eq "split test [0-9.]+: player 1 You|split test [0-9.]+: player 1 Player 1" tarnwick.log ||
  fail "no status line of player 1"
before=$(field 2 8 pos) after=$(field 2 12.5 pos)
[ -n "$before" ] && [ -n "$after" ] || fail "no status lines of player 2"
[ "$before" != "$after" ] || fail "player 2 did not move with the pad's stick ($before)"
[ "$(field 2 8 yaw)" != "$(field 2 12.5 yaw)" ] || fail "player 2 did not turn with the pad's look stick"
[ "$(field 1 8 pos)" = "$(field 1 12.5 pos)" ] || fail "player 1 moved with player 2's pad"
grep -qF "splitscreen: player 1 plays with" tarnwick.log && fail "the keyboard player was given a pad"
# Player 2's Start opens the pause menu in player 2's own menus only; the
# pad's bottom face button then picks its first item, which closes it.
read -r -a p2 <<<"$(menus 2)"
[ "${p2[0]:-}" = none ] || fail "player 2 had a menu open before pressing Start"
[ "${p2[1]:-}" = class ] || fail "player 2's Start did not open player 2's pause menu"
[ "$(menus 1)" = none ] || fail "player 2's Start opened a menu for player 1"
[ "${p2[2]:-}" = none ] && [ ${#p2[@]} -eq 3 ] || fail "player 2's pad did not work player 2's menu"

export TARNWICK_SPLITSCREEN=kbm,pad,pad
run
grep -qF "match: splitscreen, 3 players:" tarnwick.log || fail "no three-player match"
grep -qF "splitscreen: player 3 plays with DualSense Edge" tarnwick.log || fail "player 3 got no DualSense Edge"
[ "$(field 3 8 clip)" != "$(field 3 11.5 clip)" ] || fail "player 3's right trigger fired nothing"
awk -v a="$(field 3 13 ads)" 'BEGIN { exit !(a > 0) }' || fail "player 3's left trigger did not aim"
echo "split run: ok"
