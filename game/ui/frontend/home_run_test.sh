#!/usr/bin/env bash
# Starts the program without --map in a virtual display with the sample
# install and the UI screenshot driver, opens the base game's main menu
# (shown as the front end's home screen) and the colour picker, and checks
# that both screenshots show a painted screen that differs from the classic
# main menu, with no menu reported missing.
set -u
. "${BASH_SOURCE[0]%/*}/../../../scripts/run-test-common.sh"
check=$(cd "$(dirname "$3")" && pwd)/$(basename "$3")
rt_need_display
rt_begin "$@"
trap '[ -n "${KEEP_SHOTS:-}" ] && cp -r "$dir/shots" "$KEEP_SHOTS"; rm -rf "$dir"' EXIT
HARNAK_PATH=$install TARNWICK_PROFILEDIR=$dir/profile TARNWICK_UISHOT=$dir/shots \
  TARNWICK_UIMENUS="main_text,next_camo_color@ccamo_pick_h=120" \
  "$with_display" "$rt_follow" ./tarnwick >out.txt 2>&1
rc=$?
rt_show_output=1 rt_log_lines=all
grep -Eq "ui: [0-9]+ menus, " tarnwick.log || fail "the menus were not loaded from the sample install"
grep -Eq "ui: no menu (main_text|next_camo_color)" tarnwick.log && fail "a front-end menu was missing"
for shot in 0_main 2_main_text 3_next_camo_color_ccamo_pick_h_120; do
  [ -f "shots/$shot.png" ] || fail "no screenshot $shot.png (exit status $rc)"
  read -r width height colours <<<"$("$check" "shots/$shot.png")"
  [ "${colours:-0}" -ge 50 ] || fail "the screenshot $shot.png is blank or uniform (${width:-?}x${height:-?}, ${colours:-0} colours)"
done
cmp -s shots/0_main.png shots/2_main_text.png && fail "the home screen did not change the picture"
cmp -s shots/2_main_text.png shots/3_next_camo_color_ccamo_pick_h_120.png && fail "the colour picker looks like the home screen"
echo "home run: ok (exit status $rc)"
