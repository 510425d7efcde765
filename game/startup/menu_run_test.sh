#!/usr/bin/env bash
# Starts the program without --map in a virtual display, with the sample
# install and the UI screenshot driver: the front end must load the menus,
# open the main menu, and the driver's screenshots of the main menu, the
# focused main menu and the menu steps must show them (not blank or uniform),
# the built-in panels included (lobby, camo picker, attachment check boxes),
# and the weapon list's picture shows the weapon under the pointer in 3-D
# (the sample's AK-47; its MP5 has no model, so the picture stays empty).
set -u
. "${BASH_SOURCE[0]%/*}/../../scripts/run-test-common.sh"
exe=$1
install=$(cd "$2" && pwd)
check=$(cd "$(dirname "$3")" && pwd)/$(basename "$3")
rt_need_display
rt_enter "$exe"
trap '[ -n "${KEEP_SHOTS:-}" ] && cp -r "$dir/shots" "$KEEP_SHOTS"; rm -rf "$dir"' EXIT
HARNAK_PATH=$install TARNWICK_PROFILEDIR=$dir/profile TARNWICK_UISHOT=$dir/shots \
  TARNWICK_UIMENUS="options#Invert Mouse@sensitivity=12,popmenu_quit,private_match,tarnwick_camo_picker,tarnwick_reticle,cac_attachments#Silencer,assault_popup_cac_assault@ui_primary_highlighted=ak47,@ui_primary_highlighted=mp5" \
  "$with_display" "$rt_follow" ./tarnwick >out.txt 2>&1
rc=$?
fail() { echo "$1"; echo "--- output:"; cat out.txt; echo "--- log:"; cat tarnwick.log 2>/dev/null; exit 1; }
grep -Eq "ui: [0-9]+ menus, 1 fonts, " tarnwick.log || fail "the menus were not loaded from the sample install"
if grep -q "can't load the menus" tarnwick.log; then fail "the menus did not load"; fi
for shot in 0_main 1_main_focus "2_options_Invert_Mouse_sensitivity_12" 3_popmenu_quit 4_private_match \
  5_tarnwick_camo_picker 6_tarnwick_reticle 7_cac_attachments_Silencer 8_assault_popup_cac_assault_ui_primary_highlighted_ak47 \
  9__ui_primary_highlighted_mp5; do
  [ -f "shots/$shot.png" ] || fail "no screenshot $shot.png (exit status $rc)"
  read -r width height colours <<<"$("$check" "shots/$shot.png")"
  [ "${colours:-0}" -ge 50 ] || fail "the screenshot $shot.png is blank or uniform (${width:-?}x${height:-?}, ${colours:-0} colours)"
done
cmp -s shots/0_main.png shots/3_popmenu_quit.png && fail "the pop-up did not change the picture"
cmp -s shots/4_private_match.png shots/5_tarnwick_camo_picker.png && fail "the lobby and camo panels look the same"
cmp -s shots/5_tarnwick_camo_picker.png shots/6_tarnwick_reticle.png && fail "the reticle page did not open"
grep -q "ui: no menu tarnwick_reticle" tarnwick.log && fail "the reticle page is not built"
cmp -s shots/8_assault_popup_cac_assault_ui_primary_highlighted_ak47.png shots/9__ui_primary_highlighted_mp5.png &&
  fail "the weapon list's picture did not follow the weapon under the pointer"
grep -q "ui: starting " tarnwick.log || fail "the driver did not start the match from the menus"
echo "menu run: ok (exit status $rc)"
