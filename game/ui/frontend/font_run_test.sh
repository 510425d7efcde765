#!/usr/bin/env bash
# A headless match on the sample map whose Windows folder has no fonts: once
# the menus have loaded in the background, the front end's font reports the
# missing file (and falls back to the base game's fonts) exactly once, and
# the match goes on.
set -u
. "${BASH_SOURCE[0]%/*}/../../../scripts/run-test-common.sh"
exe=$1
install=$(cd "$2" && pwd)
rt_enter "$exe"
fail() { echo "$1"; echo "--- log:"; cat tarnwick.log 2>/dev/null; exit 1; }
mkdir -p "$dir/win"
env -u DISPLAY -u WAYLAND_DISPLAY -u LOCALAPPDATA XDG_DATA_HOME="$dir/data" WINDIR="$dir/win" HARNAK_PATH="$install" \
  ./tarnwick --map mp_drillyard --bots 1 >out.txt 2>&1 &
pid=$!
# The match goes on: it is shown, and the log has grown past the report.
past_report() {
  local n
  n=$(grep -n "new ui: no " tarnwick.log 2>/dev/null | head -n 1 | cut -d: -f1)
  [ -n "$n" ] && [ "$(wc -l <tarnwick.log)" -gt "$n" ] && grep -q "settle: match shown after " tarnwick.log
}
rt_until "$pid" past_report
alive=0
kill -0 "$pid" 2>/dev/null && alive=1
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
grep -Eq "ui: [0-9]+ menus, " tarnwick.log || fail "the menus were not loaded from the sample install"
want="new ui: no $dir/win/Fonts/bahnschrift.ttf (Harnak's fonts instead)"
grep -Fq "$want" tarnwick.log || fail "no line: $want"
[ "$(grep -c "new ui: no " tarnwick.log)" -eq 1 ] || fail "the missing font was reported more than once"
[ "$alive" -eq 1 ] || fail "the match did not go on"
echo "font run: ok"
