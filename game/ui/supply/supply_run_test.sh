#!/usr/bin/env bash
# The supply-drop screens built by the program, in a virtual display, on a
# sample install that carries the base game's create-a-class menu (the
# screens' template) and a main menu with its row at height 250. The player's
# settings hold the classic style, so the start opens the classic main menu;
# the new style's supply-drop page opens with the reveal test playing over
# it, then, in the classic style again, the main menu shows
# the Character and Supply Drops rows, the supply-drop screen is
# photographed with its three closed boxes, a drop is opened with its
# "Open Supply Drop" row and the screen photographed again once the three
# reward cards are turned, the main menu's row counts one drop less, then
# the character list and a class slot's variant list; no screen is missing and each picture is a painted screen.
set -u
. "${BASH_SOURCE[0]%/*}/../../../scripts/run-test-common.sh"
exe=$1 tool=$2
check=$(cd "$(dirname "$3")" && pwd)/$(basename "$3")
rt_need_display
rt_enter "$exe"
"$tool" "$dir/install" --supply-menus >/dev/null || fail "no sample install with the supply screens' template"
install="$dir/install"
mkdir -p "$dir/profile" && printf 'dvar ui_menustyle classic\n' >"$dir/profile/stats.txt" || fail "no profile folder"
HARNAK_PATH=$install TARNWICK_PROFILEDIR=$dir/profile TARNWICK_UISHOT=$dir/shots TARNWICK_SUPPLYDROPS=2 TARNWICK_UIDUMP=1 TARNWICK_REVEALTEST=1 \
  TARNWICK_UIMENUS="~@ui_menustyle=modern,supply_drops,supply_drops#Back@ui_menustyle=classic,main_text,supply_drops,supply_drops#Open Supply Drop,supply_drops,main_text,supply_character,~@ui_supply_slot=202,supply_variants" \
  "$with_display" "$rt_follow" ./tarnwick >out.txt 2>&1
rc=$?
rt_show_output=1 rt_log_lines=all
grep -Eq "ui: [0-9]+ menus, " tarnwick.log || fail "the menus were not loaded from the sample install"
grep -Eq "ui: no menu (main_text|supply_)" tarnwick.log && fail "a supply screen was missing"
grep -qF "UIDUMP menu supply_drops (window next_drops)" tarnwick.log || fail "the new style did not open the supply-drop page"
grep -qF "UIDUMP menu main_text (window " tarnwick.log || fail "the main menu was not shown"
grep -qF "UIDUMP menu main_text (window main_modern)" tarnwick.log && fail "the main menu was built in the new style"
cmp -s shots/3_supply_drops.png shots/6_supply_drops.png && fail "the supply-drop page looks like the classic screen"
grep -F "UIDUMP" tarnwick.log | grep -qF "Supply Drops (2)" || fail "the main menu has no Supply Drops row with the drop count"
grep -F "UIDUMP" tarnwick.log | grep -qF "Supply Drops (1)" || fail "opening a drop did not leave one drop on the main menu's row"
shots=(3_supply_drops 5_main_text 6_supply_drops 8_supply_drops 10_supply_character 12_supply_variants)
for shot in "${shots[@]}"; do
  [ -f "shots/$shot.png" ] || fail "the screen $shot was not photographed (exit status $rc)"
  read -r width height colours <<<"$("$check" "shots/$shot.png")"
  [ "${colours:-0}" -ge 50 ] || fail "the screenshot $shot is blank or uniform (${width:-?}x${height:-?}, ${colours:-0} colours)"
done
cmp -s shots/6_supply_drops.png shots/8_supply_drops.png && fail "the opened drop's cards were not drawn over the boxes"
cmp -s shots/10_supply_character.png shots/12_supply_variants.png && fail "the variant list looks like the character list"
echo "supply run: ok (exit status $rc)"
