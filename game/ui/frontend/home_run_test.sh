#!/usr/bin/env bash
# Starts the program without --map in a virtual display with the sample
# install and the UI screenshot driver: the start opens the main menu, which
# opens the base game's button list over itself, shown as the front end's
# home screen. The driver opens it again and the colour picker; the test
# checks that the screenshots show painted screens, the home screen the
# first of them, with no menu reported missing. With the test features on,
# the home screen shows the campaign's first mission (the sample's Outpost).
set -u
. "${BASH_SOURCE[0]%/*}/../../../scripts/run-test-common.sh"
check=$(cd "$(dirname "$3")" && pwd)/$(basename "$3")
rt_need_display
rt_begin "$@"
trap '[ -n "${KEEP_SHOTS:-}" ] && cp -r "$dir/shots" "$KEEP_SHOTS"; rm -rf "$dir"' EXIT
HARNAK_PATH=$install TARNWICK_PROFILEDIR=$dir/profile TARNWICK_UISHOT=$dir/shots TARNWICK_UIDUMP=1 TARNWICK_TESTFEATURES=1 \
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
first=$(grep -oE "UIDUMP menu [^ ]+ \(window [^)]*\)" tarnwick.log | head -1)
[ "$first" = "UIDUMP menu main_text (window main_modern)" ] || fail "the start did not open the home screen (first menu: $first)"
grep -qiE "ui text: outpost$" tarnwick.log || fail "the home screen shows no first-mission tile"
cmp -s shots/2_main_text.png shots/3_next_camo_color_ccamo_pick_h_120.png && fail "the colour picker looks like the home screen"
echo "home run: ok (exit status $rc)"
