#!/usr/bin/env bash
# A match started with --map (no menus before it; they arrive a few frames
# into the match): while its world settles the loading card alone is drawn,
# the class menu only once the match is shown, as for a match started
# from the menus. A free-for-all's class menu names no team and offers no
# team change. An install whose menus cannot be read plays on and says so.
set -u
. "${BASH_SOURCE[0]%/*}/../../../scripts/run-test-common.sh"
rt_begin "$@"
rt_headless TARNWICK_UIDUMP=1 TARNWICK_SIM=3 --map mp_drillyard --bots 0
rt_show_output=1
[ "$rc" = 0 ] || fail "the run ended with status $rc"
grep -qF "settle: match shown" tarnwick.log || fail "the match was never shown"
settling=$(sed -n '/ui text scope: match/,/settle: match shown/p' tarnwick.log)
shown=$(sed -n '/settle: match shown/,$p' tarnwick.log)
grep -qE "ui text: LOADING" <<<"$settling" || fail "the loading card was not drawn while the match settled"
grep -qE "ui text: DRILL YARD$" <<<"$settling" || fail "the loading card does not name the map"
grep -qiE "ui text: (choose class|assault|spec ops)$" <<<"$settling" && fail "the class menu was drawn over the loading card"
grep -qiE "ui text: choose class$" <<<"$shown" || fail "the class menu did not open once the match was shown"
grep -qE "ui text: MARINES$" <<<"$shown" || fail "the team match's class menu does not name the player's team"

rt_headless TARNWICK_UIDUMP=1 TARNWICK_SIM=3 --map mp_drillyard --mode dm --bots 0
[ "$rc" = 0 ] || fail "the free-for-all run ended with status $rc"
shown=$(sed -n '/settle: match shown/,$p' tarnwick.log)
grep -qiE "ui text: choose class$" <<<"$shown" || fail "the free-for-all's class menu did not open"
grep -qE "ui text: (MARINES|OPFOR|Change Team)$" <<<"$shown" && fail "the free-for-all's class menu names a team or offers a team change"
# An install whose menus zone cannot be read: the match goes on without
# menus and says why.
broken=$dir/broken
cp -r "$install" "$broken" && printf 'not a zone' >"$broken/zone/english/ui_mp.ff" || fail "no copy of the install"
install=$broken rt_headless TARNWICK_SIM=3 --map mp_drillyard --bots 0
[ "$rc" = 0 ] || fail "the run without readable menus ended with status $rc"
grep -qF "hud: can't load the HUD's fonts and materials: " tarnwick.log ||
  fail "the match did not say its menus could not be read"
echo "map start card run: ok"
