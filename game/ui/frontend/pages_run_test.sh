#!/usr/bin/env bash
# Starts the program without --map in a virtual display with a sample
# install (written with the supply screens' template) and the UI
# screenshot driver (made-up lobbies switched on), and opens Find Match,
# the class list, the class editor, a choice popup over it, the character
# list, the camo editor and the supply variants of a class slot: each opens
# in the new style (the choice popup as a choice screen) and is
# photographed as a painted screen unlike the one before it.
set -u
. "${BASH_SOURCE[0]%/*}/../../../scripts/run-test-common.sh"
check=$(cd "$(dirname "$3")" && pwd)/$(basename "$3")
writer=$(cd "$(dirname "$4")" && pwd)/$(basename "$4")
rt_need_display
rt_begin "$@"
trap '[ -n "${KEEP_SHOTS:-}" ] && cp -r "$dir/shots" "$KEEP_SHOTS"; rm -rf "$dir"' EXIT
# The character list is built on the base game's create-a-class menu, which
# the install written with the supply screens' template carries.
"$writer" "$dir/install" --supply-menus >/dev/null || fail "no sample install with the supply screens' template"
install=$dir/install
HARNAK_PATH=$install TARNWICK_PROFILEDIR=$dir/profile TARNWICK_UISHOT=$dir/shots TARNWICK_UIDUMP=1 \
  TARNWICK_MOCKLOBBIES=1 TARNWICK_UIMENUS="main_text,next_join,pc_cac_popup,menu_cac_specops,specops_popup_cac_primary,supply_character,tarnwick_camo_editor,~@ui_supply_slot=201,supply_variants" \
  "$with_display" "$rt_follow" ./tarnwick >out.txt 2>&1
rc=$?
rt_show_output=1 rt_log_lines=all
grep -Eq "ui: no menu (next_join|pc_cac_popup|menu_cac_specops|specops_popup_cac_primary|supply_character|tarnwick_camo_editor|supply_variants)" tarnwick.log &&
  fail "a menu the pages are made from was missing"
dumped() { grep -F "UIDUMP" tarnwick.log | grep -qF "$1" || fail "the menu $1 was never open"; }
for menu in next_join next_cac_select next_cac_edit "next_pick|" next_character next_camo_edit next_variants; do
  dumped "$menu"
done
shots=(2_main_text 3_next_join 4_pc_cac_popup 5_menu_cac_specops 6_specops_popup_cac_primary 7_supply_character
  8_tarnwick_camo_editor 10_supply_variants)
for shot in "${shots[@]}"; do
  [ -f "shots/$shot.png" ] || fail "no screenshot $shot.png (exit status $rc)"
  read -r width height colours <<<"$("$check" "shots/$shot.png")"
  [ "${colours:-0}" -ge 50 ] || fail "the screenshot $shot.png is blank or uniform (${width:-?}x${height:-?}, ${colours:-0} colours)"
done
for i in 1 2 3 4 5 6 7; do
  cmp -s "shots/${shots[i-1]}.png" "shots/${shots[i]}.png" && fail "${shots[i]} looks like ${shots[i-1]}"
done
echo "pages run: ok (exit status $rc)"
