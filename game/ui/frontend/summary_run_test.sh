#!/usr/bin/env bash
# Starts the program without --map in a virtual display with the sample
# install. First with the summary's test record: the match summary opens
# over the home screen, is photographed after 3 s and the program quits by
# itself 1.5 s later. Then with the UI screenshot driver opening two settings pages:
# both are photographed, differing from the home screen and from each other.
set -u
. "${BASH_SOURCE[0]%/*}/../../../scripts/run-test-common.sh"
check=$(cd "$(dirname "$3")" && pwd)/$(basename "$3")
rt_need_display
rt_begin "$@"
trap '[ -n "${KEEP_SHOTS:-}" ] && cp -r "$dir/shots" "$dir/summary.png" "$KEEP_SHOTS"; rm -rf "$dir"' EXIT
rt_show_output=1 rt_log_lines=all
picture() {
  [ -f "$1" ] || fail "no screenshot $1"
  read -r width height colours <<<"$("$check" "$1")"
  [ "${colours:-0}" -ge 50 ] || fail "the screenshot $1 is blank or uniform (${width:-?}x${height:-?}, ${colours:-0} colours)"
}

# The UI screenshot driver opens the home screen; "~" steps only wait.
XDG_DATA_HOME=$dir/data HARNAK_PATH=$install TARNWICK_SUMMARYTEST=1 TARNWICK_SUMMARYSHOT=$dir/summary.png \
  TARNWICK_UISHOT=$dir/summary_shots TARNWICK_UIMENUS="main_text,~,~,~,~,~" \
  "$with_display" "$rt_follow" ./tarnwick >out.txt 2>&1
rc=$?
grep -q "ui: match summary shown" tarnwick.log || fail "the match summary was not shown"
grep -q "ui: match summary screenshot" tarnwick.log || fail "the match summary was not photographed"
grep -q "ui: match summary closed" tarnwick.log && fail "the match summary closed before the program ended"
[ "$rc" -eq 0 ] || fail "the summary run did not end by itself (exit status $rc)"
[ -f summary_shots/9_ingame.png ] && fail "the summary run went on to a match instead of ending"
picture summary.png

rm -f tarnwick.log
HARNAK_PATH=$install TARNWICK_PROFILEDIR=$dir/profile TARNWICK_UISHOT=$dir/shots \
  TARNWICK_UIMENUS="main_text,options_graphics,options_move" \
  "$with_display" "$rt_follow" ./tarnwick >out.txt 2>&1
rc=$?
grep -Eq "ui: no menu (options_graphics|options_move)" tarnwick.log && fail "a settings page's menu was missing"
for shot in 2_main_text 3_options_graphics 4_options_move; do picture "shots/$shot.png"; done
cmp -s shots/2_main_text.png shots/3_options_graphics.png && fail "the graphics page looks like the home screen"
cmp -s shots/3_options_graphics.png shots/4_options_move.png && fail "the two settings pages look alike"
echo "summary run: ok (exit status $rc)"
