#!/usr/bin/env bash
# The in-match class menu in a headless split-screen match on a sample
# install that carries the base game's in-match class and team menus: each
# local player's class menu opens at the spawn in that player's own menus;
# player 2's pad answers its own (the stick pulled back takes the focus down
# from the team button to a class, Start reaches the menu's escape, which
# keeps a menu that must be answered, and the bottom face button picks the
# class) while player 1's stays open.
set -u
. "${BASH_SOURCE[0]%/*}/../../scripts/run-test-common.sh"
exe=$1 tool=$2
rt_enter "$exe"
"$tool" "$dir/install" --match-menus >/dev/null || fail "no sample install with the in-match menus"
install="$dir/install"

# The top menu of a player at the first status line at or after `from` seconds.
menu_at() {
  awk -v player="$1" -v from="$2" '
    match($0, /split test [0-9.]+: player [0-9]+ /) {
      split(substr($0, RSTART, RLENGTH), w, /[ :]+/)
      if (w[5] + 0 != player || w[3] + 0 < from || done) next
      done = 1
      if (match($0, / menu [a-z_]+/)) print substr($0, RSTART + 6, RLENGTH - 6); else print "none"
    }' tarnwick.log
}

rt_run TARNWICK_SPLITTEST="$dir/shots" --map mp_drillyard --bots 0 --splitscreen kbm,pad
grep -qF "match: splitscreen, 2 players:" tarnwick.log || fail "no two-player match"
[ "$(menu_at 1 8)" = changeclass ] || fail "player 1's class menu did not open at the spawn"
[ "$(menu_at 2 8)" = changeclass ] || fail "player 2's class menu did not open at the spawn"
# Until the pick (and so through player 2's Start at 13.6 s) player 2's
# class menu stays open: Escape does not close a menu that must be answered.
awk '/ui: picked .* for player 2/ { exit }
     match($0, /split test [0-9.]+: player 2 /) {
       split(substr($0, RSTART, RLENGTH), w, /[ :]+/)
       if (w[3] + 0 >= 8 && $0 !~ / menu changeclass/) { bad = 1; exit }
     }
     END { exit bad }' tarnwick.log || fail "player 2's class menu closed before a class was picked"
grep -Eq "ui: picked (assault|specops)_mp for player 2" tarnwick.log || fail "player 2's pad picked no class"
grep -q "ui: picked .* for player 1" tarnwick.log && fail "player 2's pad picked a class for player 1"
# The pick closes player 2's menu: a status line after it shows none, and
# the menu does not come back (the frames between the pick and its close
# can be long on a busy machine, so no time is set for it).
awk '/ui: picked .* for player 2/ { picked = 1; next }
     picked && match($0, /split test [0-9.]+: player 2 /) {
       if ($0 ~ / menu changeclass/) { if (closed) { bad = 1; exit } } else closed = 1
     }
     END { exit bad || !closed }' tarnwick.log || fail "player 2's class menu stayed open after the pick"
[ "$(menu_at 1 14.6)" = changeclass ] || fail "player 1's class menu closed with player 2's pick"
echo "ingame menus run: ok"
