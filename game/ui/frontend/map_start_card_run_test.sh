#!/usr/bin/env bash
# A match started with --map (no menus before it; they arrive a few frames
# into the match): while its world settles the loading card alone is drawn,
# the class menu only once the match is shown, as for a match started
# from the menus. A free-for-all's class menu names no team and offers no
# team change.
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
echo "map start card run: ok"
