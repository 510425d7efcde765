#!/usr/bin/env bash
# The optional games' create-a-class popups in a headless run, on a sample
# install that carries the assault class's create-a-class popups and beside
# the sample Grenmark install: the class menu's primary-weapon popup opens as
# the game chooser, its Grenmark row leads to Grenmark's SMG group and its
# carbine, choosing the carbine writes the class's primary stat and opens
# the carbine's attachment list, and the profile's stats file keeps the choice.
# A second run beside the sample Ostvald install: its row leads to Ostvald's
# rifle group (titled by the text its rows registered) and to its rifle,
# shown because the rows gave the rifle its unlock stat, and choosing the
# rifle writes the class's primary stat and opens the rifle's attachment list.
# Then a match beside it builds the Ostvald rifle's grenade from the base
# game's rifle grenade.
set -u
. "${BASH_SOURCE[0]%/*}/../../../scripts/run-test-common.sh"
exe=$1 tool=$2
grenmark=$(cd "$3" && pwd) || exit 1
rt_enter "$exe"
"$tool" "$dir/install" --cac-menus --ostvald "$dir/ostvald" >/dev/null ||
  fail "no sample install with the create-a-class popups"
install="$dir/install"
rt_show_output=1 rt_log_lines=all
rt_headless GRENMARK_PATH="$grenmark" TARNWICK_PROFILEDIR="$dir/profile" TARNWICK_UISHOT="$dir/shots" \
  TARNWICK_UIDUMP=1 TARNWICK_UNLOCKS=all \
  TARNWICK_UIMENUS="~@ui_menustyle=classic,menu_cac_assault,assault_popup_cac_primary,#Grenmark,#MPUI_SUB_MACHINE_GUNS,#Sample Carbine,menu_cac_assault"
grep -Eq "ui: [0-9]+ menus, " tarnwick.log || fail "the menus were not loaded from the sample install"
for menu in "peskar|game|assault|201|primary" "peskar|groups|assault|201|" "peskar|list|assault|201|smg" \
  "peskar|attachment_popup|assault|201|"; do
  grep -F "UIDUMP menu $menu " tarnwick.log >/dev/null || fail "the popup $menu was not opened (exit status $rc)"
done
grep -F "ui: no menu peskar|" tarnwick.log && fail "a Grenmark popup was not built"
grep -qx "201 403" "$dir/profile/stats.txt" || fail "the class's primary weapon is not the Grenmark carbine in the stats file"

rt_headless OSTVALD_PATH="$dir/ostvald" TARNWICK_PROFILEDIR="$dir/profile_ostvald" TARNWICK_UISHOT="$dir/shots_ostvald" \
  TARNWICK_UIDUMP=1 TARNWICK_UNLOCKS=all \
  TARNWICK_UIMENUS="~@ui_menustyle=classic,menu_cac_assault,assault_popup_cac_primary,#Ostvald,#MPUI_RIFLES,#Sample Rifle,menu_cac_assault"
for menu in "peskar|game|assault|201|primary" "ulkor|groups|assault|201|" "ulkor|list|assault|201|rifle" \
  "ulkor|attachment_popup|assault|201|"; do
  grep -F "UIDUMP menu $menu " tarnwick.log >/dev/null || fail "the popup $menu was not opened (exit status $rc)"
done
grep -F "ui: no menu ulkor|" tarnwick.log && fail "an Ostvald popup was not built"
grep -qx "201 610" "$dir/profile_ostvald/stats.txt" || fail "the class's primary weapon is not the Ostvald rifle in the stats file"

# A match beside the Ostvald install: its rifle's launcher variant names its
# grenade, which takes the base game's rifle grenade as its template.
rm -f tarnwick.log
env -u DISPLAY -u WAYLAND_DISPLAY HARNAK_PATH="$install" OSTVALD_PATH="$dir/ostvald" \
  TARNWICK_PROFILEDIR="$dir/profile_match" ./tarnwick --map mp_warren --bots 0 >out.txt 2>&1 &
rt_wait_for $! tarnwick.log "ostvald: [0-9]+ rifle grenades" ||
  fail "the match beside the Ostvald install did not build its rifle grenades"
grep -qF "ostvald: 1 rifle grenades" tarnwick.log ||
  fail "not one rifle grenade built: $(grep -F "rifle grenades" tarnwick.log)"
echo "cac run: ok (exit status $rc)"
