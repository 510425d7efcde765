#!/usr/bin/env bash
# A plain start of the program in a virtual display (the window size given, no
# test switch, no menu opened by name): the UI driver's clicks on the labels
# the screens show lead from the home screen to create-a-class, the private
# match's lobby and the server browser, and back, and then into the campaign
# (the sample install has no campaign main menu: its first mission starts),
# whose loading card names no multiplayer mode or limit and gives a briefing. Every text drawn on the way is logged: none is a raw string
# key of the install's tables, the lobby's start button has its label, and
# while the match settles only its loading card is drawn.
set -u
. "${BASH_SOURCE[0]%/*}/../../../scripts/run-test-common.sh"
rt_need_display
rt_begin "$@"
trap '[ -n "${KEEP_SHOTS:-}" ] && cp -r "$dir/shots" "$dir/tarnwick.log" "$KEEP_SHOTS"; rm -rf "$dir"' EXIT
steps="#Create a Class,#Back,#Private Match,#Back,#Server Browser,#Back,#Campaign"
HARNAK_PATH=$install TARNWICK_PROFILEDIR=$dir/profile TARNWICK_UISHOT=$dir/shots TARNWICK_UIDUMP=1 \
  TARNWICK_RES=960x540 TARNWICK_TESTFEATURES=1 TARNWICK_UIMENUS="$steps" \
  "$with_display" "$rt_follow" ./tarnwick >out.txt 2>&1
rc=$?
rt_show_output=1 rt_log_lines=all
grep -Eq "ui: [0-9]+ menus, " tarnwick.log || fail "the menus were not loaded from the sample install"
grep -q "ui shot: nothing labelled" tarnwick.log && fail "a click found nothing with its label"
# The menus reached, in order: each click opened the next screen, each Back returned home.
opened=$(grep -oE "UIDUMP menu [^ ]+ \(window [^)]*\)" tarnwick.log | sed -E 's/UIDUMP menu ([^ ]+) \(window ([^)]*)\)/\1=\2/' | tr '\n' ' ')
want="main_text=main_modern pc_cac_popup=next_cac_select main_text=main_modern private_match=next_lobby main_text=main_modern next_join=next_join main_text=main_modern"
rest=" $opened"
for screen in $want; do
  case "$rest" in
    *" $screen"*) rest=${rest#*" $screen"} ;;
    *) fail "the walk did not reach $screen in order (menus opened: $opened)" ;;
  esac
done
grep -q "ui: no menu" tarnwick.log && fail "a menu the walk opened is missing"
grep -q "ui: starting sp_outpost" tarnwick.log || fail "the campaign's tile did not start its first mission"
# No raw key of the string tables is drawn, and the start button has its label.
raw=$(grep -oE "ui text: .*" tarnwick.log | grep -E "(^|[^A-Za-z0-9_@])@?(CLASS|WEAPON|MPUI)_[A-Za-z0-9_]+" | sort -u)
[ -z "$raw" ] || fail "raw string keys drawn: $raw"
grep -qiE "ui text: start match$" tarnwick.log || fail "the lobby's start button has no label"
# While the match settles its loading card alone is drawn: the card's progress, no class menu.
settling=$(sed -n '/ui text scope: match/,/settle: match shown/p' tarnwick.log)
[ -n "$settling" ] || fail "no text was drawn in the match"
grep -qE "ui text: (LOADING|READY)" <<<"$settling" || fail "the loading card was not drawn while the match settled"
grep -qiE "ui text: (assault|spec ops|choose class)$" <<<"$settling" && fail "the class menu was drawn over the loading card"
# The mission's card: its briefing, no multiplayer mode, no limit.
grep -qE "ui text: BRIEFING$" <<<"$settling" || fail "the mission's loading card has no briefing"
grep -qiE "ui text: .*(team deathmatch|4294967295|to win)" <<<"$settling" && fail "the mission's loading card names a multiplayer mode or limit"
for shot in 0_main 2__Create_a_Class 4__Private_Match 6__Server_Browser 8__Campaign 9_ingame; do
  [ -f "shots/$shot.png" ] || fail "no screenshot $shot.png (exit status $rc)"
done
echo "front-end walk: ok (exit status $rc)"
