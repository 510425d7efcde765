#!/usr/bin/env bash
# Name tags, the chat and the airstrike map in a headless match on the
# generated warren with one enemy bot, whose label (name, play style, gun, goal and behaviour) is
# switched on: the HUD log names the tags it shows; the chat test posts its
# lines, sends the open line and the panel's bottom row shows it; the streak
# harness earns and calls the airstrike, whose map comes up on the warren's
# minimap. The harness holds the player's health while it drives the
# script, so the bot cannot end the streak before the call (a death resets
# the count).
set -u
. "${BASH_SOURCE[0]%/*}/../../../scripts/run-test-common.sh"
exe=$1
install=$(cd "$2" && pwd)
rt_enter "$exe"
fail() { echo "$1"; echo "--- log:"; tail -80 tarnwick.log 2>/dev/null; exit 1; }

env -u DISPLAY -u WAYLAND_DISPLAY HARNAK_PATH="$install" TARNWICK_SIM=20 TARNWICK_STREAKTEST="$dir/shots" \
  TARNWICK_HUDLOG=1 TARNWICK_MOTIVES=1 TARNWICK_CHATTEST=1 TARNWICK_CHATLOG=1 \
  bash "$rt_follow" ./tarnwick --map mp_warren --bots 1 >out.txt 2>&1
rc=$?
[ "$rc" = 0 ] || fail "the run ended with status $rc"
rt_no_class_menu
grep -q "hud: mp_warren has no minimap" tarnwick.log && fail "the warren has no minimap"
# The label: the name, then the style, the gun and a figure, and after a bar
# the goal with the behaviour in brackets.
grep -Eq "hud: name tag shown: .+ - (quickscoper|sniper|camper|rusher|nade spammer|cautious|all-rounder|no persona) [^|]+ \| .+ \(.+\)$" \
  tarnwick.log || fail "no bot label with its play style was shown"
grep -q "chat test: .* says gg ez" tarnwick.log || fail "the chat test posted no line"
grep -q "chat test: sent on my way" tarnwick.log || fail "the chat test sent no line"
grep -Eq "chat: .+: on my way$" tarnwick.log || fail "the sent line did not reach the shared chat stream"
grep -Eq "chat test: row 5: .+: on my way$" tarnwick.log || fail "the panel's bottom row does not show the sent line"
[ "$(grep -c "chat test: row [0-4]: .*on my way" tarnwick.log)" = 0 ] || fail "the sent line is shown twice"
if ! grep -q "hud: airstrike map shown" tarnwick.log; then
  grep -Eq "feed: .+\]  You$" tarnwick.log && fail "the airstrike map never came up: the player was killed while the harness held its health"
  fail "the airstrike map never came up"
fi
echo "hud social run: ok"
