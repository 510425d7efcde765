#!/usr/bin/env bash
# Starts the program without --map in a virtual display on the sample
# install with its single-player menus (the test features) and walks with
# the UI screenshot driver through the campaign's main screen, its acts, the
# first act's missions and the hub's pause menu, then into the match the
# menus start: the class menu that opens at the spawn is answered, and
# Escape opens the pause menu. Each screen is photographed unlike the one
# before it; the pause menus' rows are read from the menu dump: the match's
# without the vote and mute rows, the hub's with its own buttons.
set -u
. "${BASH_SOURCE[0]%/*}/../../../scripts/run-test-common.sh"
check=$(cd "$(dirname "$3")" && pwd)/$(basename "$3")
rt_need_display
rt_begin "$@"
trap '[ -n "${KEEP_SHOTS:-}" ] && cp -r "$dir/shots" "$KEEP_SHOTS"; rm -rf "$dir"' EXIT
HARNAK_PATH=$install TARNWICK_PROFILEDIR=$dir/profile TARNWICK_UISHOT=$dir/shots TARNWICK_UIDUMP=1 \
  TARNWICK_TESTFEATURES=1 TARNWICK_UIMENUS="sp:main_text,sp:levels,sp:popmenu_act_1,hq_pause" \
  TARNWICK_UIGAME="#ASSAULT,key:Escape" \
  "$with_display" "$rt_follow" ./tarnwick >out.txt 2>&1
rc=$?
rt_show_output=1 rt_log_lines=all
grep -Eq "ui: no menu (sp:main_text|sp:levels|sp:popmenu_act_1|hq_pause|class)" tarnwick.log && fail "a menu was missing"

# The dump of the menu whose window is $1, the first time it reached the top.
block() {
  awk -v want="(window $1)" '
    /UIDUMP menu / { if (on) exit; on = index($0, want) > 0; next }
    on && /UIDUMP/ { print }' tarnwick.log
}
for menu in sp_modern next_acts "next_missions|sp:popmenu_act_1" "next_match|hq_pause" "next_match|class"; do
  [ -n "$(block "$menu")" ] || fail "the menu $menu was never open"
done
hq=$(block "next_match|hq_pause")
for text in "Create a Class" "Supply Drops" "Leave Headquarters"; do
  grep -qF "\"$text\"" <<<"$hq" || fail "the hub's pause menu has no \"$text\""
done
pause=$(block "next_match|class")
grep -qF '"Leave Game"' <<<"$pause" || fail "the match's pause menu has no \"Leave Game\""
for text in "Call Vote" "Mute Players" "@MPUI_CALL_VOTE" "@MPUI_MUTE_PLAYERS"; do
  grep -qF "\"$text\"" <<<"$pause$hq" && fail "a pause menu kept \"$text\""
done
grep -q "ui: picked assault_mp" tarnwick.log || fail "the class menu at the spawn was not answered"

shots=(2_sp_main_text 3_sp_levels 4_sp_popmenu_act_1 5_hq_pause g1_key_Escape)
for shot in "${shots[@]}"; do
  [ -f "shots/$shot.png" ] || fail "no screenshot $shot.png (exit status $rc)"
  read -r width height colours <<<"$("$check" "shots/$shot.png")"
  [ "${colours:-0}" -ge 50 ] || fail "the screenshot $shot.png is blank or uniform (${width:-?}x${height:-?}, ${colours:-0} colours)"
done
for i in 1 2 3 4; do
  cmp -s "shots/${shots[i-1]}.png" "shots/${shots[i]}.png" && fail "${shots[i]} looks like ${shots[i-1]}"
done
echo "pause walk run: ok (exit status $rc)"
