#!/usr/bin/env bash
# Starts the program without --map in a virtual display with the sample
# install, its single-player menus (the test features) and the UI
# screenshot driver, and opens the campaign's acts, the first act's
# missions and the quit popup: in the new style each opens restyled
# ("next_acts", "next_missions|...", "next_popup|...") and is photographed
# as a painted screen unlike the one before it.
set -u
. "${BASH_SOURCE[0]%/*}/../../../scripts/run-test-common.sh"
check=$(cd "$(dirname "$3")" && pwd)/$(basename "$3")
rt_need_display
rt_begin "$@"
trap '[ -n "${KEEP_SHOTS:-}" ] && cp -r "$dir/shots" "$KEEP_SHOTS"; rm -rf "$dir"' EXIT
HARNAK_PATH=$install TARNWICK_PROFILEDIR=$dir/profile TARNWICK_UISHOT=$dir/shots TARNWICK_UIDUMP=1 \
  TARNWICK_TESTFEATURES=1 TARNWICK_UIMENUS="sp:levels,sp:popmenu_act_1,popmenu_quit" \
  "$with_display" bash "$rt_follow" ./tarnwick >out.txt 2>&1
rc=$?
rt_show_output=1 rt_log_lines=all
grep -Eq "ui: no menu (sp:levels|sp:popmenu_act_1|popmenu_quit)" tarnwick.log && fail "a menu was missing"
dumped() { grep -F "UIDUMP menu" tarnwick.log | grep -qF "(window $1" || fail "the menu $1 was never open"; }
for menu in next_acts "next_missions|sp:popmenu_act_1" "next_popup|popmenu_quit"; do dumped "$menu"; done
shots=(2_sp_levels 3_sp_popmenu_act_1 4_popmenu_quit)
for shot in "${shots[@]}"; do
  [ -f "shots/$shot.png" ] || fail "no screenshot $shot.png (exit status $rc)"
  read -r width height colours <<<"$("$check" "shots/$shot.png")"
  [ "${colours:-0}" -ge 50 ] || fail "the screenshot $shot.png is blank or uniform (${width:-?}x${height:-?}, ${colours:-0} colours)"
done
for i in 1 2; do
  cmp -s "shots/${shots[i-1]}.png" "shots/${shots[i]}.png" && fail "${shots[i]} looks like ${shots[i-1]}"
done
echo "campaign menus run: ok (exit status $rc)"
